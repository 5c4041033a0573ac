// A child's session in the real window, recorded: the mouse and the keys typed through the
// X server reach the game through the input queue, the recorder writes them as a script,
// and the headless runner plays that script back to the same game (the same scene
// switches and sounds at the same times). A bug seen in the window becomes a test.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/GameApplication.h"
#include "bridge/NDKHelper.h"
#include "engine/assets/FileUtils.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/EventLog.h"
#include "engine/backend/headless/InputRecorder.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/scene/Scene.h"
#include "engine/store/SettingsStore.h"
#include "platform/desktop/DesktopPlatform.h"
#include "tests/window/window_fixture.h"

namespace fs = std::filesystem;
using eng::Director;
using eng::EventLog;
using eng::Vec2;

namespace {

// The scene and sound lines of a log, up to and including time `until`.
std::vector<std::string> sceneAndSound(const std::vector<std::string>& lines, double until) {
    std::vector<std::string> out;
    for (const std::string& l : lines) {
        if (l.rfind("t=", 0) != 0) continue;
        if (std::strtod(l.c_str() + 2, nullptr) > until + 1e-6) break;
        if (l.find(" scene ") != std::string::npos || l.find(" sound ") != std::string::npos) out.push_back(l);
    }
    return out;
}

std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

}  // namespace

class WindowRecord : public wintest::GameWindowFixture {
protected:
    // A click where the child sees `design`, then frames until the game has it.
    void click(Vec2 design) {
        moveTo(design);
        xdotool({"click", "1"});
        steps(4);
    }
};

TEST_F(WindowRecord, ASessionRecordedInTheWindowReplaysHeadlessToTheSameGame) {
    const fs::path script = dir_ / "session.txt";
    freshInstall("window");
    openGameWindow();
    EventLog& log = EventLog::shared();
    eng::InputRecorder recorder;
    ASSERT_TRUE(recorder.start(script.string(), 1));
    eng::Random::shared().seed(1);
    GameApplication app;
    ASSERT_TRUE(app.onLaunched());

    ASSERT_TRUE(stepUntil([&] { return activeScreen() == "MainMenu"; }, 400));
    steps(70);  // the play button answers 2 s after the menu came in
    xdotool({"windowfocus", "--sync", win()});
    click(centreOf("playBtn"));
    ASSERT_TRUE(stepUntil([&] { return activeScreen() == "GamePlaySceneSelection"; }, 100));
    steps(20);
    click(centreOf("bg_1/btn0"));
    ASSERT_TRUE(stepUntil([&] { return activeScreen() == "GamePlayScenceCookiesTaste"; }, 100));
    steps(60);
    click({480, 300});                                   // nothing there: the sparkle
    xdotool({"key", "Escape"});                          // the quit dialog ...
    steps(20);
    xdotool({"key", "Escape"});                          // ... and away again
    steps(30);
    click({60, 580});                                    // home
    ASSERT_TRUE(stepUntil([&] { return activeScreen() == "GamePlaySceneSelection"; }, 100));
    steps(30);
    const double end = Director::get().getTotalTime();
    recorder.stop();
    const std::vector<std::string> window = log.lines();
    front_.reset();
    Director::reset();

    // The script has the clicks and the keys, nothing else.
    std::ifstream in(script);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("\ndown "), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("\nkey back\n"), std::string::npos) << text.str();  // Escape is the back key

    // Played back headless, from a fresh install.
    eng::SettingsStore::shared().close();
    fs::create_directories(dir_ / "replay");
    GameApplication again;
    std::ostringstream out, err;
    int status = eng::runProgram({"--headless", "--seed", "1", "--script", script.string(), "--seconds",
                                  std::to_string(end + 1.0), "--data-dir", (dir_ / "replay").string()},
                                 again, out, err);
    ASSERT_EQ(status, 0) << err.str();
    const auto recorded = sceneAndSound(window, end), replayed = sceneAndSound(split(out.str()), end);
    EXPECT_GT(recorded.size(), 10u);
    EXPECT_EQ(replayed, recorded);
}
