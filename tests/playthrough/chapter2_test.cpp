// Chapter 2 played by a scripted child, with every asset found: eight ingredients into
// the basket (one dropped on the way home first), poured into the bowl one by one, the
// dough stirred, the cookies baked and sold, then the card and the level-up popup.
#include <functional>
#include <string>

#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "story/GamePlayScenceCookiesMaking.h"
#include "tests/support/GameHarness.h"

using namespace eng;

namespace {
constexpr Vec2 kBasket{518.82f, 115.75f};  // the middle of the drop zone
constexpr Vec2 kMixture{309.97f, 232.42f};  // the middle of the mixture rectangle
}  // namespace

class Chapter2Test : public GameHarness {
protected:
    void enter() {
        startWith([] { return GamePlayScenceCookiesMaking::createScene(); });
        chapter = runningLayer<GamePlayScenceCookiesMaking>();
        ASSERT_NE(chapter, nullptr);
        entered = now();
    }
    void shop(int i) { run().drag(centre("item" + std::to_string(i)), kBasket, 0.4); }

    GamePlayScenceCookiesMaking* chapter = nullptr;
    double entered = 0;
};

TEST_F(Chapter2Test, AChildShopsBakesAndSellsAndReachesTheLevelUpPopup) {
    enter();
    // The shelves open 5.13 s after entering.
    advance(3.0);
    run().tap(centre("item0"));
    EXPECT_FALSE(chapter->isDraggingItem());
    waitFor([&] { return chapter->isItemReady(0); }, 3.0, "the shop");
    EXPECT_NEAR(now() - entered, 5.13, 2.0 / 30);

    // One item let go outside the basket flies home and can be bought again.
    run().drag(centre("item3"), Vec2{300, 500}, 0.3);
    EXPECT_FALSE(chapter->isItemReady(3));
    advance(0.6);
    EXPECT_TRUE(chapter->isItemReady(3));
    EXPECT_FALSE(chapter->isDraggingItem());

    for (int i : {3, 0, 7, 1, 6, 2, 5, 4}) {
        SCOPED_TRACE(i);
        shop(i);
        EXPECT_FALSE(chapter->isItemReady(i));  // it fell in on the way, finger still moving
        advance(1.0);
        EXPECT_TRUE(chapter->isInBasket(i));
    }
    // The shopping is over: the shelves are closed for good.
    EXPECT_TRUE(chapter->isDraggingItem());

    waitFor([&] { return chapter->isIngredientReady(0); }, 8.0, "the kitchen");
    advance(0.6);  // the kitchen opens as it starts growing; a child waits for it
    for (int i : {5, 2, 7, 0, 3, 6, 1, 4}) {
        SCOPED_TRACE(i);
        run().tap(centre("cooKingBg/mixingItem" + std::to_string(i)));
        EXPECT_TRUE(chapter->isPouringIngredient());
        EXPECT_FALSE(chapter->isIngredientReady(i));
        waitFor([&] { return !chapter->isPouringIngredient(); }, 4.0, "the pour");
    }
    ASSERT_TRUE(chapter->isMixtureReady());
    // The oven does nothing before the arrow points at it.
    run().tap(centre("cooKingBg/oven"));
    EXPECT_FALSE(chapter->isTrayReady());

    run().tap(kMixture);
    waitFor([&] { return chapter->isBowlReady(); }, 8.0, "the bowl");
    run().tap(centre("cooKingBg/mixingAnim"));
    waitFor([&] { return chapter->isOvenOpenReady(); }, 8.0, "the oven");
    run().tap(centre("cooKingBg/oven"));
    waitFor([&] { return chapter->isTrayReady(); }, 3.0, "the tray");
    run().tap(centre("cooKingBg/plate"));
    waitFor([&] { return chapter->isOvenReopenReady(); }, 7.0, "the baked cookies");
    run().tap(centre("cooKingBg/oven"));
    waitFor([&] { return chapter->isBakedReady(); }, 3.0, "the open oven");
    run().tap(centre("cooKingBg/oven"));
    waitFor([&] { return chapter->isCustomerReady(); }, 25.0, "the customer");

    double paid = now();
    run().tap(centre("girlGivingMoney"));
    EXPECT_FALSE(chapter->isCustomerReady());
    advance(12.0);
    double shown = timeOf("sound", "play congratulation.mp3 loop=0", paid);
    ASSERT_GT(shown, 0);
    // The notes fly (2.6 s), the girl speaks, the ending starts 5.8 s after the touch and
    // the card takes 4.93 s; showLevel's first sound comes a frame later.
    EXPECT_GE(shown - paid, 5.8 + 4.93 - 1e-3);
    EXPECT_LE(shown - paid, 5.8 + 4.93 + 3.0 / 30 + 1e-3);
    EXPECT_EQ(count("sound", "play popups2/making-cookies/girl-last-popup.mp3 loop=0"), 1);
    expectNoMissingAssets();
}

TEST_F(Chapter2Test, WhileOneIngredientPoursTheOthersWait) {
    enter();
    waitFor([&] { return chapter->isItemReady(0); }, 7.0, "the shop");
    for (int i = 0; i < 8; ++i) {
        shop(i);
        advance(1.0);
    }
    waitFor([&] { return chapter->isIngredientReady(0); }, 8.0, "the kitchen");
    advance(0.6);
    double touched = now();
    run().tap(centre("cooKingBg/mixingItem2"));
    run().tap(centre("cooKingBg/mixingItem4"));
    EXPECT_TRUE(chapter->isIngredientReady(4));
    waitFor([&] { return !chapter->isPouringIngredient(); }, 5.0, "the pour");
    // 0.5 s there, the pour delay (2 s for the flour), 0.5 s back and 0.2 s.
    EXPECT_NEAR(now() - touched, 1.2 + 2.0, 2.0 / 30);
    // Flour is poured from the tipped bag.
    EXPECT_EQ(count("sound", "play cooking-cookies/cream-pour.mp3 loop=1"), 1);
    expectNoMissingAssets();
}
