// Chapter 4 played by a scripted child, with every asset found: nine goods into the seed
// shop's basket, then in the garden three holes dug, three seeds sown and fed, and nine
// waterings over three days, then the card and the level-up popup.
#include <functional>
#include <string>

#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "story/GamePlayScenceItemPurchasing.h"
#include "story/GamePlayScenePlanting.h"
#include "tests/support/GameHarness.h"

using namespace eng;

namespace {
constexpr Vec2 kBasket{518.82f, 115.75f};
}

class Chapter4Test : public GameHarness {
protected:
    void tapTool(const char* name) { run().tap(centre(std::string("trowelWorking/") + name)); }
};

TEST_F(Chapter4Test, TheSeedShopLeadsToTheGardenWhereThePlantsGrowToTheLevelUpPopup) {
    startWith([] { return GamePlayScenceItemPurchasing::createScene(); });
    auto* shop = runningLayer<GamePlayScenceItemPurchasing>();
    ASSERT_NE(shop, nullptr);
    advance(2.0);
    run().tap(centre("item0"));  // before the shop opens: nothing
    EXPECT_FALSE(shop->isDraggingItem());
    waitFor([&] { return shop->isItemReady(0); }, 5.0, "the seed shop");
    double lastDrop = 0;
    for (int i : {8, 0, 4, 2, 6, 1, 7, 3, 5}) {
        SCOPED_TRACE(i);
        lastDrop = now();
        run().drag(centre("item" + std::to_string(i)), kBasket, 0.4);
        advance(1.0);
        EXPECT_TRUE(shop->isInBasket(i));
    }
    EXPECT_TRUE(shop->isDraggingItem());
    advance(7.0);
    ASSERT_EQ(sceneName(), "GamePlayScenePlanting");
    // The switch comes 6.53 s after the last drop began (its fall sounds 0.2 s in), then
    // the fade; callbacks that start new sequences add a frame each.
    double dropBegan = timeOf("sound", "play cooking-cookies/put-items-in-basket.mp3 loop=0", lastDrop) - 0.2;
    double switched = timeOf("scene", "GamePlayScenePlanting");
    EXPECT_GE(switched - dropBegan, 6.53 + 0.4 - 1e-3);
    EXPECT_LE(switched - dropBegan, 6.53 + 0.4 + 4.0 / 30 + 1e-3);

    auto* garden = runningLayer<GamePlayScenePlanting>();
    ASSERT_NE(garden, nullptr);
    advance(3.0);
    tapTool("trowel");  // during the introduction: only the eyes and the sparkle
    EXPECT_FALSE(garden->isDigReady(0));
    waitFor([&] { return garden->isDigReady(0); }, 10.0, "the trowel");
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        tapTool("shower");  // not the current tool
        tapTool("trowel");
        EXPECT_FALSE(garden->isDigReady(k));
        tapTool("trowel");  // the second tap finds the flag already down
        if (k < 2) waitFor([&] { return garden->isDigReady(k + 1); }, 5.0, "the next hole");
    }
    for (int k = 0; k < 3; ++k) {
        waitFor([&] { return garden->isSeedReady(k); }, 5.0, "the seed bag");
        EXPECT_EQ(garden->getSowIndex(), k);
        tapTool("seedbag");
    }
    for (int k = 0; k < 3; ++k) {
        waitFor([&] { return garden->isFertilizerReady(k); }, 5.0, "the fertilizer");
        EXPECT_EQ(garden->getSowIndex(), k);
        tapTool("fertilizer");
    }
    EXPECT_EQ(garden->getSowIndex(), 2);
    double lastWater = 0;
    for (int k = 0; k < 9; ++k) {
        SCOPED_TRACE(k);
        waitFor([&] { return garden->isWaterReady(k); }, 25.0, "the watering can");
        lastWater = now();
        tapTool("shower");
        EXPECT_FALSE(garden->isWaterReady(k));
    }
    advance(9.0);
    double shown = timeOf("sound", "play congratulation.mp3 loop=0", lastWater);
    ASSERT_GT(shown, 0);
    // 2.66 s to the finish, then the card's 4.9 s; a frame or two of callbacks between.
    EXPECT_GE(shown - lastWater, 2.66 + 4.9 - 1e-3);
    EXPECT_LE(shown - lastWater, 2.66 + 4.9 + 3.0 / 30 + 1e-3);
    expectNoMissingAssets();
}
