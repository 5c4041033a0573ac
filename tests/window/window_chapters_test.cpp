// Every chapter finished with the mouse in the real window: each chapter's storyboard
// script is played by a pointer typed through the X server (press, drag and release where
// the child sees the picture, Escape for the back key) and the window's game must go
// through the same screens and reach the same ending as the headless runner playing the
// same script.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/GameApplication.h"
#include "bridge/NDKHelper.h"
#include "engine/assets/FileUtils.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/EventLog.h"
#include "engine/backend/headless/Script.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/scene/Scene.h"
#include "engine/store/SettingsStore.h"
#include "platform/desktop/DesktopPlatform.h"
#include "tests/window/window_fixture.h"

namespace fs = std::filesystem;
using eng::Director;
using eng::EventLog;
using eng::ScriptCommand;
using eng::Vec2;

namespace {

// What a run went through: its screens in order and how many endings it reached.
struct Outcome {
    std::vector<std::string> scenes;
    int congratulations = 0;  // level-up popups
    int photos = 0;           // pictures saved to the gallery

    bool operator==(const Outcome&) const = default;
};

Outcome outcomeOf(const std::vector<std::string>& lines) {
    Outcome o;
    for (const std::string& l : lines) {
        // "t=1.234 scene NAME"
        if (size_t at = l.find(' '); at != std::string::npos && l.compare(at, 7, " scene ") == 0)
            o.scenes.push_back(l.substr(at + 7));
        if (l.find(" sound play congratulation.mp3") != std::string::npos) ++o.congratulations;
        if (l.find(" bridge gallery saved ") != std::string::npos) ++o.photos;
    }
    return o;
}

std::string describe(const Outcome& o) {
    std::string s;
    for (const auto& n : o.scenes) s += n + " ";
    return s + "| popups " + std::to_string(o.congratulations) + ", photos " + std::to_string(o.photos);
}

std::string readText(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// After a script's last command: time for the ending it started (a card, a popup, a photo).
constexpr double kTail = 10.0;

}  // namespace

class WindowChapters : public wintest::GameWindowFixture, public ::testing::WithParamInterface<int> {
protected:
    // Where the child sees a script point in the window.
    Vec2 resolve(const eng::ScriptPoint& p) { return p.path.empty() ? p.xy : centreOf(p.path); }
    bool onScreen(Vec2 design) const { return design.x >= 0 && design.y >= 0 && design.x < 960 && design.y < 640; }
    void pointer(const char* what, Vec2 design) {
        ASSERT_TRUE(onScreen(design)) << "a point the mouse cannot reach in the window: " << design.x << ","
                                      << design.y;
        moveTo(design);
        if (*what) xdotool({what, "1"});
    }

    // Plays one script command with the X server's pointer and keyboard.
    void play(const ScriptCommand& c) {
        using K = ScriptCommand::Kind;
        const int frame = 1;
        switch (c.kind) {
            case K::Wait: steps(int(std::lround(c.seconds * 30))); break;
            case K::Tap:
                pointer("mousedown", resolve(c.from));
                steps(frame);
                xdotool({"mouseup", "1"});
                break;
            case K::Down: pointer("mousedown", resolve(c.from)); break;
            case K::Move: pointer("", resolve(c.from)); break;
            case K::Up:
                pointer("", resolve(c.from));
                xdotool({"mouseup", "1"});
                break;
            case K::Drag: {
                Vec2 a = resolve(c.from), b = resolve(c.to);
                int n = std::max(1, int(std::lround(c.seconds * 30)));
                // A drag that starts off the picture is out of a child's reach: a mistake
                // in the script, which would play differently with a hand than headless.
                if (!onScreen(a)) {
                    ADD_FAILURE() << "a drag from (" << a.x << ", " << a.y << "), off the picture";
                    steps(n);
                    break;
                }
                pointer("mousedown", a);
                for (int i = 1; i <= n; ++i) {
                    steps(frame);
                    pointer("", a.lerp(b, float(i) / float(n)));
                }
                xdotool({"mouseup", "1"});
                break;
            }
            case K::Key: xdotool({"key", "Escape"}); break;
            case K::Cancel:
            case K::Background:
            case K::Foreground:
            case K::Shot: break;  // not a child's hand; the chapter scripts do not use them
        }
    }
};

TEST_P(WindowChapters, TheChapterIsFinishedWithTheMouseAsTheScriptFinishesItHeadless) {
    const fs::path script = fs::path(PELORA_SOURCE_DIR) / "tests/playthrough/scripts" /
                            ("chapter" + std::to_string(GetParam()) + ".txt");
    std::vector<ScriptCommand> commands;
    std::string error;
    ASSERT_TRUE(eng::parseScript(readText(script), script.filename().string(), commands, error)) << error;
    double seconds = 0;
    for (const auto& c : commands)  // waits, drags and the frame of each tap
        seconds += c.kind == ScriptCommand::Kind::Wait || c.kind == ScriptCommand::Kind::Drag ? c.seconds
                   : c.kind == ScriptCommand::Kind::Tap                                       ? 1.0 / 30
                                                                                              : 0.0;

    // Headless, the reference.
    platform::DesktopPlatformSettings settings;
    settings.picturesFolder = (dir_ / "pictures-h").string();
    freshInstall("headless", settings);
    GameApplication reference;
    std::ostringstream out, err;
    ASSERT_EQ(eng::runProgram({"--headless", "--script", script.string(), "--seconds", std::to_string(seconds + kTail),
                               "--data-dir", (dir_ / "headless").string(), "--pictures-dir",
                               (dir_ / "pictures-h").string()},
                              reference, out, err),
              0)
        << err.str();
    std::vector<std::string> headlessLines;
    {
        std::istringstream in(out.str());
        for (std::string l; std::getline(in, l);) headlessLines.push_back(l);
    }
    const Outcome expected = outcomeOf(headlessLines);
    platform_.reset();
    Director::reset();

    // The window, by hand.
    settings.picturesFolder = (dir_ / "pictures-w").string();
    freshInstall("window", settings);
    openGameWindow();
    eng::Random::shared().seed(1);
    GameApplication app;
    ASSERT_TRUE(app.onLaunched());
    steps(2);
    xdotool({"windowfocus", "--sync", win()});
    for (const auto& c : commands) {
        SCOPED_TRACE(script.filename().string() + ":" + std::to_string(c.line));
        play(c);
        if (HasFatalFailure()) return;
    }
    steps(int(kTail * 30));
    const Outcome got = outcomeOf(EventLog::shared().lines());
    EXPECT_EQ(got, expected) << "window:   " << describe(got) << "\nheadless: " << describe(expected);
    EXPECT_TRUE(expected.congratulations + expected.photos > 0 || GetParam() == 7) << "the script ends nowhere";
}

INSTANTIATE_TEST_SUITE_P(Story, WindowChapters, ::testing::Range(1, 11),
                         [](const ::testing::TestParamInfo<int>& i) { return "Chapter" + std::to_string(i.param); });
