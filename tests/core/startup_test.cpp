// Start-up: the launch values of the settings store, the splash and the screen order.
#include <filesystem>
#include <fstream>
#include <string>

#include "app/Keys.h"
#include "app/Policy.h"
#include "app/Splash.h"
#include "app/Store.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "engine/store/SettingsStore.h"
#include "tests/support/GameHarness.h"
#include "toolkit/Animations.h"

using eng::SettingsStore;

namespace {

void expectLaunchValues() {
    auto& s = SettingsStore::shared();
    EXPECT_FALSE(s.getBool("scaleY", true));
    EXPECT_EQ(s.getInteger("adData", -1), 0);
    EXPECT_EQ(s.getInteger("totalCoins", -1), 20);
    EXPECT_EQ(s.getInteger("currentLevel", -1), 0);
    EXPECT_TRUE(s.getBool("soundState", false));
    EXPECT_TRUE(s.getBool("effectState", false));
    EXPECT_TRUE(s.getBool("touchState", false));
    EXPECT_FALSE(s.getBool("bannerAllowed", true));
    EXPECT_TRUE(s.getBool("scene_0", false));
    for (int i = 1; i <= 9; ++i) EXPECT_FALSE(s.getBool("scene_" + std::to_string(i), true)) << i;
    EXPECT_EQ(s.getInteger("useCase", -1), 2);
    EXPECT_EQ(s.getInteger("load", -1), 5);
    EXPECT_EQ(s.getInteger("show", -1), 1);
}

}  // namespace

class StartupTest : public GameHarness {};

TEST_F(StartupTest, LaunchValuesAreWrittenOnEveryStartWhateverTheStoreHeld) {
    launch();
    advance(0.2);
    expectLaunchValues();

    // A previous run that changed everything, then two starts in a row.
    auto& s = SettingsStore::shared();
    s.setInteger("totalCoins", 999);
    s.setInteger("currentLevel", 7);
    s.setBool("soundState", false);
    s.setBool("touchState", false);
    for (int i = 0; i <= 9; ++i) s.setBool("scene_" + std::to_string(i), i % 2 == 1);
    s.setInteger("useCase", 3);
    s.setString("scaleY", "not a bool");
    for (int start = 0; start < 2; ++start) {
        launch();
        advance(0.2);
        expectLaunchValues();
    }
}

// A device whose store file was damaged (here: garbage in its place) starts as a fresh
// install: the launch values reach the disk again, and the damaged file is kept aside.
TEST_F(StartupTest, ADamagedStoreIsReplacedByAFreshOneAtLaunch) {
    const std::string file = (dataDir() / "settings.sqlite").string();
    std::ofstream(file, std::ios::binary) << std::string(6000, '\x13');
    launch();
    advance(0.2);
    expectLaunchValues();
    EXPECT_TRUE(SettingsStore::shared().isPersistent());
    SettingsStore::shared().close();
    ASSERT_TRUE(SettingsStore::shared().open(file)) << "what the launch wrote is on disk";
    expectLaunchValues();
    int aside = 0;
    for (const auto& e : std::filesystem::directory_iterator(dataDir()))
        aside += e.path().filename().string().rfind("settings.sqlite.damaged-", 0) == 0;
    EXPECT_EQ(aside, 1);
}

TEST_F(StartupTest, GateReadsOpenWhenTheStoreHasNoTouchState) {
    launch();
    // A fresh file without the key: the gate is open by default.
    SettingsStore::shared().close();
    SettingsStore::shared().open((dataDir() / "empty.sqlite").string());
    ASSERT_FALSE(SettingsStore::shared().contains("touchState"));
    EXPECT_TRUE(Animations::isSceneTouchEnable());
    Animations::disableSceneTouch();
    EXPECT_FALSE(Animations::isSceneTouchEnable());
    Animations::enableSceneTouch();
    EXPECT_TRUE(Animations::isSceneTouchEnable());
}

TEST_F(StartupTest, ScreenOrderAndTimesFromLaunchToMainMenu) {
    launch();
    advance(8.0);
    EXPECT_EQ(events("scene"), (std::vector<std::string>{"Policy", "Splash", "MainMenu"}));
    // Policy waits 0.4 s, then each switch fades for 0.4 s.
    EXPECT_NEAR(timeOf("scene", "Splash"), 0.8, 1e-6);
    // The splash asks for the menu 5.0 s after it went on stage (at 0.4 s), then waits 1 s.
    EXPECT_NEAR(timeOf("log", "load next scene crash"), 5.4, 1e-6);
    EXPECT_NEAR(timeOf("scene", "MainMenu"), 6.8, 1e-6);
    // The logo tune plays 1.0 s after the splash's entry transition finished.
    EXPECT_NEAR(timeOf("sound", "play allPubSounds/wick-tunes.mp3 loop=0"), 1.8, 1e-6);
    EXPECT_EQ(count("log", "load next scene crash"), 1);
    // The splash wrote the promotion values; offline both feeds failed at once.
    EXPECT_EQ(SettingsStore::shared().getString("rulesMetaResponce"), "NULL");
    EXPECT_FALSE(SettingsStore::shared().getBool("laodingImages", true));
    EXPECT_FALSE(SettingsStore::shared().getBool("downloadAdImageComplete", true));
}

TEST_F(StartupTest, LoadNextSceneSwitchesOnceOneSecondAfterTheFirstCall) {
    Splash* splash = nullptr;
    startWith([&] {
        eng::Scene* scene = eng::Scene::create();
        splash = Splash::create();
        scene->addChild(splash);
        return scene;
    });
    advance(1.0);
    ASSERT_NE(splash, nullptr);
    double first = now();
    splash->loadNextScene();
    advance(0.5);
    splash->loadNextScene();
    splash->loadNextScene();
    advance(3.0);  // past the splash's own 5 s request, which must not switch again
    advance(3.0);
    EXPECT_EQ(count("log", "load next scene crash"), 1);
    EXPECT_EQ(count("scene", "MainMenu"), 1);
    // The fade starts 1.0 s after the first call and lasts 0.4 s.
    EXPECT_NEAR(timeOf("scene", "MainMenu"), first + 1.0 + 0.4, 1e-6);
}

TEST_F(StartupTest, BackgroundStopsFramesAndForegroundResumesThem) {
    launch();
    advance(0.1);
    run().background();
    advance(5.0);  // paused: Policy's 0.4 s wait does not run out
    EXPECT_EQ(events("scene"), std::vector<std::string>{"Policy"});
    run().foreground();
    advance(0.8);
    EXPECT_EQ(events("scene"), (std::vector<std::string>{"Policy", "Splash"}));
}
