// The shell as a child meets it: the splash, the main menu (play works only after 2 s),
// the map, a house, the chapter, and home back to the map.
#include "app/ScreenRegistry.h"
#include "engine/store/SettingsStore.h"
#include "tests/support/GameHarness.h"

using namespace eng;

namespace {
const char* const kHouseScenes[10] = {
    "GamePlayScenceCookiesTaste",   "GamePlayScenceCookiesMaking",   "GamePlayScenceConstruction",
    "GamePlayScenceItemPurchasing", "GamePlayScenceFlowerTreatment", "GamePlaySceneShopDecoration",
    "GamePlayScenceMotherDay",      "GamePlayScenceCastleDecoration", "GamePlayScenceCompetition",
    "GamePlayScenceEating",
};
}  // namespace

class ShellTest : public GameHarness {};

TEST_F(ShellTest, FromLaunchThroughTheMenuAndTheMapIntoChapterOneAndBack) {
    launch();
    advance(7.0);
    ASSERT_EQ(sceneName(), "MainMenu");
    double menuAt = timeOf("scene", "MainMenu");
    EXPECT_TRUE(SettingsStore::shared().getBool("isOnMain", false));
    EXPECT_EQ(count("bridge", R"(out {"calling_method_name":"hideAd"})"), 1);

    // Too early: the eyes move, nothing starts.
    tap("playBtn");
    advance(1.0);
    EXPECT_EQ(sceneName(), "MainMenu");
    advance(menuAt + 2.1 - now());
    tap("playBtn");
    advance(1.2);  // 0.55 s squash, then the 0.4 s fade
    ASSERT_EQ(sceneName(), "GamePlaySceneSelection");
    EXPECT_FALSE(SettingsStore::shared().getBool("isOnMain", true));
    // The play button's, then the banner step of the map's exit popup.
    EXPECT_EQ(count("bridge", R"(out {"calling_method_name":"showAd"})"), 2);

    // House 0, and a second house at once: the first choice wins.
    advance(0.5);
    double chosen = now();
    tap("bg_1/btn0");
    tap("bg_1/btn5");
    advance(2.2);
    ASSERT_EQ(sceneName(), "GamePlayScenceCookiesTaste");
    EXPECT_NEAR(timeOf("scene", "GamePlayScenceCookiesTaste") - chosen, 1.5 + 0.4, 2.0 / 30 + 1e-3);
    EXPECT_EQ(count("scene", "GamePlaySceneSelection"), 1);

    // Home leads back to the map, never to the menu.
    advance(1.0);
    run().tap(Vec2{60, 580});
    advance(0.6);
    EXPECT_EQ(sceneName(), "GamePlaySceneSelection");
    EXPECT_TRUE(SettingsStore::shared().getBool("touchState", false));  // the map opened the gate
    expectNoMissingAssets();
}

TEST_F(ShellTest, TheMapReadsNoProgressAndEveryBuiltHouseCanBeChosen) {
    for (int house = 0; house < 10; ++house) {
        SCOPED_TRACE(house);
        launch();  // registers the screens this build has
        bool built = screens::hasScreen(kHouseScenes[house]);
        advance(9.5);
        tap("playBtn");
        advance(1.5);
        ASSERT_EQ(sceneName(), "GamePlaySceneSelection");
        auto& s = SettingsStore::shared();
        s.setInteger("currentLevel", 3);  // whatever progress says, the map ignores it
        mark();
        tap("bg_1/btn" + std::to_string(house));
        advance(2.0);
        EXPECT_EQ(sceneName(), built ? kHouseScenes[house] : "GamePlaySceneSelection");
        EXPECT_EQ(s.getInteger("totalCoins"), 20);
        EXPECT_EQ(s.getInteger("currentLevel"), 3);
        if (!built) {
            // A house whose chapter is not in this build stays quiet and the map keeps working.
            EXPECT_TRUE(eventsSinceMark("sound").empty());
            run().tap(Vec2{80, 60});
            advance(0.6);
            EXPECT_EQ(sceneName(), "MainMenu");
        }
    }
}
