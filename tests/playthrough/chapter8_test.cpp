// Chapter 8 played by a scripted child, with every asset found: the vase, two flowers
// petal by petal, three buttons, five apples into the basket, the basket to Pelora, the
// card and the level-up popup.
#include <string>

#include "story/GamePlayScenceCastleDecoration.h"
#include "tests/support/GameHarness.h"

using namespace eng;

class Chapter8Test : public GameHarness {
protected:
    Vec2 petal(const char* panel, int i) {
        Node* n = find(std::string(panel) + "/pattle" + std::to_string(i));
        EXPECT_NE(n, nullptr);
        return n ? n->getBoundingBox().center() : Vec2{};
    }

    // From the start of the scene through the vase, both flowers, the buttons and the
    // five apples, to the moment the basket is armed.
    void playToTheBasket(GamePlayScenceCastleDecoration* chapter) {
        advance(0.5);
        run().tap(centre("btns/btn0"));  // out of turn: nothing
        EXPECT_FALSE(chapter->isButtonActive(1));
        ASSERT_TRUE(chapter->isVaseActive());
        run().tap(centre("almirah/vase"));
        EXPECT_FALSE(chapter->isVaseActive());
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            waitFor([&] { return chapter->firstFlower().isReady(i); }, 3.0, "the petal");
            run().tap(petal("flower1Making", i));
        }
        for (int i = 0; i < 10; ++i) {
            SCOPED_TRACE(i);
            waitFor([&] { return chapter->secondFlower().isReady(i); }, 3.0, "the petal");
            run().tap(petal("flower2Making", i));
        }
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            waitFor([&] { return chapter->isButtonActive(i); }, 2.0, "the button");
            run().tap(centre("btns/btn" + std::to_string(i)));
            EXPECT_FALSE(chapter->isButtonActive(i));
        }
        for (int k = 0; k < 5; ++k) {
            SCOPED_TRACE(k);
            waitFor([&] { return chapter->isAppleReady(k); }, 2.0, "the apple");
            run().tap(centre("a" + std::to_string(k)));
            EXPECT_FALSE(chapter->isAppleReady(k));
        }
        waitFor([&] { return chapter->isBasketActive(); }, 2.0, "the basket");
    }
};

TEST_F(Chapter8Test, AChildDecoratesTheCastleAndReachesTheLevelUpPopup) {
    startWith([] { return GamePlayScenceCastleDecoration::createScene(); });
    auto* chapter = runningLayer<GamePlayScenceCastleDecoration>();
    ASSERT_NE(chapter, nullptr);
    EXPECT_EQ(count("log", "crruption"), 17);
    playToTheBasket(chapter);
    waitFor([&] { return chapter->isBasketActive(); }, 2.0, "the basket");
    double given = now();
    run().tap(centre("baskteFront"));
    EXPECT_FALSE(chapter->isBasketActive());
    advance(7.0);
    double shown = timeOf("sound", "play congratulation.mp3 loop=0", given);
    ASSERT_GT(shown, 0);
    // 0.5 s to the ending, then the card's 4.9 s.
    EXPECT_GE(shown - given, 0.5 + 4.9 - 1e-3);
    EXPECT_LE(shown - given, 0.5 + 4.9 + 3.0 / 30 + 1e-3);
    expectNoMissingAssets();
}

// The basket is armed twice (by the customer, then 5 s later by Pelora): once it is in
// Pelora's hand, neither a tap before the second arming nor one after it ends the chapter
// again.
TEST_F(Chapter8Test, TheBasketGivenEndsTheChapterOnce) {
    startWith([] { return GamePlayScenceCastleDecoration::createScene(); });
    auto* chapter = runningLayer<GamePlayScenceCastleDecoration>();
    ASSERT_NE(chapter, nullptr);
    playToTheBasket(chapter);
    double armed = now();
    run().tap(centre("baskteFront"));
    advance(1.0);
    const Vec2 inHand{361.55f, 150.99f};  // where the floor basket went, into Pelora's hand
    run().tap(inHand);
    EXPECT_FALSE(chapter->isBasketActive());
    advance(armed + 5.0 + 0.5 - now());  // past the second arming
    EXPECT_FALSE(chapter->isBasketActive());
    run().tap(inHand);
    run().tap(centre("baskteFront"));
    advance(8.0);
    EXPECT_EQ(count("sound", "play congratulation.mp3 loop=0"), 1);
    int voices = 0;
    for (const auto& e : events("sound")) voices += e.rfind("play sounds/success_", 0) == 0;
    EXPECT_EQ(voices, 1);
    expectNoMissingAssets();
}
