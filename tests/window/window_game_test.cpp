// The game itself in a real window: from launch to the main menu, a click on the play
// button through the X server, the selection map; the window shows what the software
// renderer drew. Sound plays through the mixer on the dummy driver.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/GameApplication.h"
#include "bridge/NDKHelper.h"
#include "engine/assets/FileUtils.h"
#include "engine/audio/AudioEngine.h"
#include "engine/backend/sdl/PlayProgram.h"
#include "engine/core/Engine.h"
#include "engine/core/Ref.h"
#include "engine/scene/Scene.h"
#include "engine/store/SettingsStore.h"
#include "platform/desktop/DesktopPlatform.h"
#include "screens/MainMenu.h"
#include "tests/window/window_fixture.h"

namespace fs = std::filesystem;
using eng::Director;

namespace {

class WindowGame : public wintest::GameWindowFixture {
protected:
    void SetUp() override {
        GameWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        dataDir_ = dir_ / "data";
        platform::DesktopPlatformSettings settings;
        settings.picturesFolder = (dataDir_ / "Pictures").string();  // never the tester's home
        freshInstall("data", settings);
    }

    MainMenu* mainMenu() const {
        eng::Scene* s = Director::get().getRunningScene();
        if (!s) return nullptr;
        for (eng::Node* c : s->getChildren())
            if (auto* m = dynamic_cast<MainMenu*>(c)) return m;
        return nullptr;
    }

    fs::path dataDir_;
};

TEST_F(WindowGame, ClickOnPlayReachesTheSelectionMap) {
    eng::SdlFrontend::Options o;
    o.sound = true;
    openWindow(o);
    GameApplication app;
    ASSERT_TRUE(app.onLaunched());
    // Found through the search paths the launch set.
    if (eng::FileUtils::get().findFile("main/MainScene.csb.json").empty())
        GTEST_SKIP() << "the asset pack has no main menu scene yet, so there is no play button";

    // Policy, the splash, then the menu; play answers 2 s after the menu is built.
    ASSERT_TRUE(stepUntil([&] { return mainMenu() && mainMenu()->isPlayEnabled(); }, 600)) << activeScreen();
    EXPECT_TRUE(eng::AudioEngine::shared().isBackgroundMusicPlaying());  // the menu's tune, mixed

    eng::HeadlessRunner finder;  // only its node lookup
    eng::Node* play = finder.find("playBtn");
    ASSERT_NE(play, nullptr);
    moveTo(eng::HeadlessRunner::centreOf(play));
    xdotool({"click", "1"});
    ASSERT_TRUE(stepUntil([&] { return activeScreen() == "GamePlaySceneSelection"; }, 300)) << activeScreen();
    ASSERT_TRUE(stepUntil([&] { return !Director::get().isInTransition(); }, 100));

    // Hold the game still, so the window and the renderer show the same frame.
    Director::get().stopAnimation();
    wintest::FrameDiff d = windowAgainstRenderer();
    ASSERT_TRUE(d.sameSize);
    EXPECT_EQ(d.overTolerance, 0u) << "largest channel difference " << d.maxDiff;
}

// Closing the window before the game's first frame (within Policy's 0.4 s) leaves
// nothing of the game behind: the first screen and the actions it started are freed
// when the play program ends (they used to wait in the release pool for a frame that
// never came, and leaked).
TEST_F(WindowGame, ClosingBeforeTheFirstFrameLeavesNothingOfTheGameBehind) {
    class ClosesAtOnce : public GameApplication {
    public:
        bool onLaunched() override {
            bool ok = GameApplication::onLaunched();
            firstScreen = Director::get().getRunningScene();
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);  // seen by the loop before its first frame
            return ok;
        }
        eng::WeakRef<eng::Scene> firstScreen;
    } app;
    std::ostringstream out, err;
    int status = eng::runPlay({"--play", "--data-dir", dataDir_.string()}, app, out, err);
    EXPECT_EQ(status, 0) << err.str();
    // The window's event log goes to its file in the data folder.
    std::ifstream logFile(dataDir_ / "events.log");
    std::stringstream events;
    events << logFile.rdbuf();
    EXPECT_NE(events.str().find(" scene Policy\n"), std::string::npos) << events.str();
    EXPECT_NE(events.str().find(" quit 0\n"), std::string::npos) << events.str();
    EXPECT_TRUE(app.firstScreen.expired()) << "the first screen outlived the program's run";
    EXPECT_EQ(eng::AutoreleasePool::instance().size(), 0u) << "objects wait for a release that never comes";
    EXPECT_EQ(Director::get().getRunningScene(), nullptr);
}

}  // namespace
