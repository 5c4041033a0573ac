// The desktop front-end in a real window on a private X server: what the user does
// (clicks, drags, keys, resizing, fullscreen, focus, closing, minimising) arrives through
// the X server, and what the window shows is read back from it.
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include <SDL_mixer.h>

#include "engine/audio/AudioEngine.h"
#include "engine/backend/sdl/MixerBackend.h"
#include "engine/director/Application.h"
#include "tests/window/window_fixture.h"

namespace fs = std::filesystem;
using eng::Director;
using eng::Vec2;
using wintest::ButtonScreen;

namespace {

using wintest::compareWithRenderer;
using wintest::FrameDiff;

class WindowFrontend : public wintest::WindowFixture {
protected:
    // Runs the program with its terminal in `terminal` until its window is up and `ready`
    // holds (at most 20 s), then closes the window: the program's exit status, or -1 when
    // no single window came (the terminal says why).
    int playUntil(const std::vector<std::string>& argv, const fs::path& terminal,
                  const std::function<bool()>& ready) {
        pid_t pid = wintest::startProgram(argv, terminal.string());
        if (pid <= 0) return -1;
        std::vector<unsigned long> wins;
        for (int i = 0; i < 400 && (wins.empty() || !ready()); ++i) {
            wins = x_->windowsNamed("Pelora");
            usleep(50 * 1000);
        }
        if (wins.size() != 1u) {
            kill(pid, SIGKILL);
            wintest::waitProgram(pid);
            return -1;
        }
        x_->sendDeleteWindow(wins[0]);
        return wintest::waitProgram(pid);
    }
};

TEST_F(WindowFrontend, OpensAtTheDesignSizeWithTheDirectorsFrameFromTheWindow) {
    openWithButtonScreen();
    ASSERT_NE(front_->x11Window(), 0u);
    EXPECT_EQ(front_->frameSize(), eng::Size(960, 640));
    EXPECT_EQ(Director::get().getFrameSize(), eng::Size(960, 640));
    EXPECT_FLOAT_EQ(Director::get().getScaleX(), 1.f);
    EXPECT_TRUE(Director::get().hasView());
    EXPECT_GT(front_->presentedFrames(), 0u);
}

TEST_F(WindowFrontend, ClickOnTheButtonReachesTheNextScreen) {
    openWithButtonScreen();
    recordTouches();
    ASSERT_EQ(activeScreen(), "ButtonScreen");
    moveTo({ButtonScreen::kButtonX, ButtonScreen::kButtonY});
    xdotool({"click", "1"});
    ASSERT_TRUE(stepUntil([&] { return activeScreen() == "NextScreen"; }));
    ASSERT_GE(touches_.size(), 2u);
    EXPECT_EQ(touches_.front().phase, eng::TouchPhase::Began);
    EXPECT_EQ(touches_.back().phase, eng::TouchPhase::Ended);
    // Design coordinates, within the pixel the pointer sits on.
    EXPECT_NEAR(touches_.front().location.x, ButtonScreen::kButtonX, 1.0);
    EXPECT_NEAR(touches_.front().location.y, ButtonScreen::kButtonY, 1.0);
}

TEST_F(WindowFrontend, ClickBesideTheButtonStaysOnTheScreen) {
    openWithButtonScreen();
    recordTouches();
    moveTo({ButtonScreen::kButtonX + 110, ButtonScreen::kButtonY});  // just right of its box
    xdotool({"click", "1"});
    ASSERT_TRUE(stepUntil([&] { return sawPhase(eng::TouchPhase::Ended); }));
    for (int i = 0; i < 5; ++i) front_->step();
    EXPECT_EQ(activeScreen(), "ButtonScreen");
}

TEST_F(WindowFrontend, WindowShowsTheRenderersFrame) {
    openWithButtonScreen();
    FrameDiff d = windowAgainstRenderer();
    ASSERT_TRUE(d.sameSize);
    EXPECT_EQ(d.overTolerance, 0u) << "largest channel difference " << d.maxDiff;
    // The frame is not trivially uniform: the gradient's corners differ.
    const uint8_t* a = front_->renderer().pixelAt(2, 2);
    const uint8_t* b = front_->renderer().pixelAt(957, 637);
    EXPECT_GT(std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]), 200);
}

// The design area's place in a window of any size: the largest 3:2 rectangle that fits,
// in whole pixels, centred.
TEST(Letterbox, TheDesignAreaKeepsItsShapeCentredInAnyWindow) {
    struct Case {
        eng::Size output;
        eng::Rect expected;
    };
    const Case cases[] = {
        {{960, 640}, {0, 0, 960, 640}},       // the design size: no bars
        {{1920, 1280}, {0, 0, 1920, 1280}},   // twice as large
        {{1200, 500}, {225, 0, 750, 500}},    // wide: bars left and right
        {{1280, 800}, {40, 0, 1200, 800}},    // a 16:10 screen
        {{800, 1000}, {0, 233, 800, 533}},    // tall: bars above and below
        {{961, 640}, {0, 0, 960, 640}},       // one pixel too wide: a 1-pixel bar
        {{0, 0}, {0, 0, 0, 0}},               // minimised to nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.output.width)) + "x" + std::to_string(int(c.output.height)));
        eng::Rect r = eng::SdlFrontend::letterbox(c.output, {960, 640});
        EXPECT_EQ(r, c.expected) << r.origin.x << "," << r.origin.y << " " << r.size.width << "x" << r.size.height;
    }
}

TEST_F(WindowFrontend, ResizedWindowLetterboxesTheDesignAreaAndMapsTheMouseThroughIt) {
    openWithButtonScreen();
    recordTouches();
    SDL_SetWindowPosition(front_->window(), 0, 0);  // all of it on the 1280 x 800 screen
    SDL_SetWindowSize(front_->window(), 1200, 500);
    ASSERT_TRUE(stepUntil([&] { return Director::get().getFrameSize() == eng::Size(750, 500); }));
    EXPECT_EQ(front_->viewport(), eng::Rect(225, 0, 750, 500));
    EXPECT_FLOAT_EQ(Director::get().getScaleX(), 500.f / 640.f);
    EXPECT_FLOAT_EQ(Director::get().getScaleY(), 500.f / 640.f);  // not stretched
    EXPECT_EQ(Director::get().getDesignResolution(), eng::Size(960, 640));

    FrameDiff d = windowAgainstRenderer();
    ASSERT_TRUE(d.sameSize);
    EXPECT_EQ(d.overTolerance, 0u) << "largest channel difference " << d.maxDiff;
    EXPECT_EQ(d.litBarPixels, 0u) << "the bars beside the picture are not black";

    // A press on a bar is no touch at all.
    xdotool({"mousemove", "--window", win(), "100", "250"});
    xdotool({"click", "1"});
    for (int i = 0; i < 10; ++i) {
        front_->step();
        SDL_Delay(5);
    }
    EXPECT_TRUE(touches_.empty());
    // The button's corner in the letterboxed picture still hits it.
    Vec2 nearCorner{ButtonScreen::kButtonX - 95, ButtonScreen::kButtonY + 45};
    moveTo(nearCorner);
    xdotool({"click", "1"});
    ASSERT_TRUE(stepUntil([&] { return activeScreen() == "NextScreen"; }));
    ASSERT_FALSE(touches_.empty());
    EXPECT_NEAR(touches_.front().location.x, nearCorner.x, 1.5);
    EXPECT_NEAR(touches_.front().location.y, nearCorner.y, 1.5);
}

// F11 and Alt+Enter belong to the window: they switch fullscreen and the game hears no
// key. The picture follows the new size, letterboxed.
TEST_F(WindowFrontend, F11AndAltEnterSwitchFullscreenAndTheGameHearsNoKey) {
    openWithButtonScreen();
    std::vector<eng::KeyCode> keys;
    auto* l = eng::EventListenerKeyboard::create();
    l->onKeyPressed = [&](eng::KeyCode k, eng::Event*) { keys.push_back(k); };
    Director::get().eventDispatcher().addEventListenerWithFixedPriority(l, 1);
    moveTo({480, 320});
    xdotool({"windowfocus", "--sync", win()});
    ASSERT_FALSE(front_->isFullscreen());
    xdotool({"key", "F11"});
    ASSERT_TRUE(stepUntil([&] { return front_->isFullscreen(); }));
    // The desktop's 1280 x 800: a 1200 x 800 picture between two 40-pixel bars.
    ASSERT_TRUE(stepUntil([&] { return Director::get().getFrameSize() == eng::Size(1200, 800); }))
        << front_->outputSize().width << "x" << front_->outputSize().height;
    EXPECT_EQ(front_->viewport(), eng::Rect(40, 0, 1200, 800));
    // What a window manager does for a fullscreen window (this server has none).
    x_->moveResize(front_->x11Window(), 0, 0, 1280, 800);
    FrameDiff d = windowAgainstRenderer();
    ASSERT_TRUE(d.sameSize);
    EXPECT_EQ(d.overTolerance, 0u);
    EXPECT_EQ(d.litBarPixels, 0u);

    xdotool({"key", "alt+Return"});
    ASSERT_TRUE(stepUntil([&] { return !front_->isFullscreen(); }));
    x_->moveResize(front_->x11Window(), 160, 80, 960, 640);  // the manager gives the old place back
    ASSERT_TRUE(stepUntil([&] { return Director::get().getFrameSize() == eng::Size(960, 640); }));
    xdotool({"key", "Return"});  // a plain Enter is the game's
    ASSERT_TRUE(stepUntil([&] { return !keys.empty(); }));
    EXPECT_EQ(keys, (std::vector<eng::KeyCode>{eng::KeyCode::ENTER}));
}

// Another window taking the focus is the background, as the home button is on a phone:
// the touch under way is cancelled, the frame loop stops, the music holds; all go on
// when the focus comes back.
TEST_F(WindowFrontend, FocusLossIsTheBackgroundAndTheMusicPausesWithTheGame) {
    eng::SdlFrontend::Options o;  // with sound: the mixer on the dummy driver
    openWindow(o);
    Director::get().runWithScene(ButtonScreen::createScene());
    for (int i = 0; i < 3; ++i) front_->step();
    auto* mixer = dynamic_cast<eng::MixerBackend*>(&eng::AudioEngine::shared().backend());
    ASSERT_NE(mixer, nullptr) << "no mixer on the dummy driver";
    std::string tune = (fs::path(PELORA_BINARY_DIR) / "pack" / "sounds" / "bg.mp3").string();
    ASSERT_TRUE(fs::exists(tune));
    mixer->playMusic("bg.mp3", tune, true);
    ASSERT_TRUE(mixer->isMusicPlaying());
    front_->onEnterBackground = [] { Director::get().stopAnimation(); };
    front_->onEnterForeground = [] { Director::get().startAnimation(); };
    recordTouches();
    xdotool({"windowfocus", "--sync", win()});
    ASSERT_TRUE(stepUntil([&] { return !front_->isInBackground(); }));
    moveTo({ButtonScreen::kButtonX, ButtonScreen::kButtonY});
    xdotool({"mousedown", "1"});
    ASSERT_TRUE(stepUntil([&] { return sawPhase(eng::TouchPhase::Began); }));

    x_->focusElsewhere();
    ASSERT_TRUE(stepUntil([&] { return front_->isInBackground(); }));
    EXPECT_TRUE(sawPhase(eng::TouchPhase::Cancelled));
    EXPECT_TRUE(mixer->isPaused());
    EXPECT_EQ(Mix_PausedMusic(), 1);
    uint64_t frames = Director::get().getTotalFrames();
    for (int i = 0; i < 5; ++i) front_->step();
    EXPECT_EQ(Director::get().getTotalFrames(), frames);
    xdotool({"mouseup", "1"});

    x_->focus(front_->x11Window());
    ASSERT_TRUE(stepUntil([&] { return !front_->isInBackground(); }));
    EXPECT_FALSE(mixer->isPaused());
    EXPECT_EQ(Mix_PausedMusic(), 0);
    front_->step();
    EXPECT_GT(Director::get().getTotalFrames(), frames);
    EXPECT_EQ(activeScreen(), "ButtonScreen");  // the cancelled press pressed nothing
}

TEST_F(WindowFrontend, DragOutOfTheWindowCancelsTheTouch) {
    openWithButtonScreen();
    recordTouches();
    moveTo({ButtonScreen::kButtonX, ButtonScreen::kButtonY});
    xdotool({"mousedown", "1"});
    ASSERT_TRUE(stepUntil([&] { return sawPhase(eng::TouchPhase::Began); }));
    moveTo({ButtonScreen::kButtonX + 20, ButtonScreen::kButtonY + 10});
    ASSERT_TRUE(stepUntil([&] { return sawPhase(eng::TouchPhase::Moved); }));
    // Off the window's left edge (screen coordinates; the window starts at x = 160),
    // then let go out there.
    SDL_SetWindowPosition(front_->window(), 160, 80);
    xdotool({"mousemove", "20", "300"});
    ASSERT_TRUE(stepUntil([&] { return sawPhase(eng::TouchPhase::Cancelled); }));
    xdotool({"mouseup", "1"});
    for (int i = 0; i < 10; ++i) {
        front_->step();
        SDL_Delay(5);
    }
    EXPECT_FALSE(sawPhase(eng::TouchPhase::Ended));
    EXPECT_EQ(activeScreen(), "ButtonScreen");  // a cancelled press activates nothing

    // The next press is a fresh touch that works.
    touches_.clear();
    moveTo({ButtonScreen::kButtonX, ButtonScreen::kButtonY});
    xdotool({"click", "1"});
    ASSERT_TRUE(stepUntil([&] { return activeScreen() == "NextScreen"; }));
    EXPECT_EQ(touches_.front().phase, eng::TouchPhase::Began);
}

TEST_F(WindowFrontend, EscapeAndBackspaceAreTheBackKey) {
    openWithButtonScreen();
    std::vector<std::pair<eng::KeyCode, bool>> keys;
    auto* l = eng::EventListenerKeyboard::create();
    l->onKeyPressed = [&](eng::KeyCode k, eng::Event*) { keys.push_back({k, true}); };
    l->onKeyReleased = [&](eng::KeyCode k, eng::Event*) { keys.push_back({k, false}); };
    Director::get().eventDispatcher().addEventListenerWithFixedPriority(l, 1);
    moveTo({480, 320});
    xdotool({"windowfocus", "--sync", win()});
    xdotool({"key", "Escape"});
    ASSERT_TRUE(stepUntil([&] { return keys.size() >= 2; }));
    xdotool({"key", "BackSpace"});
    ASSERT_TRUE(stepUntil([&] { return keys.size() >= 4; }));
    using K = eng::KeyCode;
    std::vector<std::pair<K, bool>> expected = {{K::BACK, true}, {K::BACK, false}, {K::BACK, true}, {K::BACK, false}};
    EXPECT_EQ(keys, expected);
}

TEST_F(WindowFrontend, ClosingTheWindowQuits) {
    openWithButtonScreen();
    x_->sendDeleteWindow(front_->x11Window());
    ASSERT_TRUE(stepUntil([&] { return front_->isQuitting(); }));
    // Once closed, the game is not stepped again.
    uint64_t atQuit = Director::get().getTotalFrames();
    EXPECT_FALSE(front_->step());
    EXPECT_EQ(Director::get().getTotalFrames(), atQuit);
}

TEST_F(WindowFrontend, DirectorEndStopsTheLoop) {
    openWithButtonScreen();
    EXPECT_TRUE(front_->step());
    Director::get().end(3);
    EXPECT_FALSE(front_->step());
    EXPECT_TRUE(front_->isQuitting());
}

// A window manager marks a minimised window hidden; the game goes to the background
// (its frame loop stops) and comes back when the mark goes.
TEST_F(WindowFrontend, MinimiseAndRestoreAreBackgroundAndForeground) {
    openWithButtonScreen();
    std::vector<std::string> calls;
    front_->onEnterBackground = [&] {
        calls.push_back("background");
        Director::get().stopAnimation();
    };
    front_->onEnterForeground = [&] {
        calls.push_back("foreground");
        Director::get().startAnimation();
    };
    x_->setHidden(front_->x11Window(), true);
    ASSERT_TRUE(stepUntil([&] { return front_->isInBackground(); }));
    uint64_t frames = Director::get().getTotalFrames();
    uint64_t shown = front_->presentedFrames();
    for (int i = 0; i < 5; ++i) front_->step();
    EXPECT_EQ(Director::get().getTotalFrames(), frames);  // the game is paused
    EXPECT_EQ(front_->presentedFrames(), shown);          // and nothing is drawn
    x_->setHidden(front_->x11Window(), false);
    ASSERT_TRUE(stepUntil([&] { return !front_->isInBackground(); }));
    front_->step();
    EXPECT_GT(Director::get().getTotalFrames(), frames);
    EXPECT_EQ(calls, (std::vector<std::string>{"background", "foreground"}));
}

// --- the program --------------------------------------------------------------------------

class ProbeApplication : public eng::Application {
public:
    bool launched = false;
    bool onLaunched() override {
        launched = true;
        Director::get().runWithScene(ButtonScreen::createScene());
        return true;
    }
};

TEST_F(WindowFrontend, RunLaunchesTheGameAndEndsWhenTheWindowCloses) {
    ProbeApplication app;
    eng::SdlFrontend::Options o;
    o.sound = false;
    front_ = std::make_unique<eng::SdlFrontend>(o);
    ASSERT_TRUE(front_->open());
    x_->sendDeleteWindow(front_->x11Window());  // waiting for the loop's first look
    EXPECT_EQ(front_->run(app), 0);
    EXPECT_TRUE(app.launched);
    EXPECT_EQ(activeScreen(), "ButtonScreen");
    EXPECT_TRUE(front_->isQuitting());
}

// Sets an environment variable for the life of the object (unset when `value` is null).
// A file's whole text ("" when it is not there yet).
std::string read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_) setenv(name_.c_str(), old_.c_str(), 1);
        else unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    bool had_ = false;
};

// `pelora` with a display, with no options as a launcher runs it or with --play: the
// game in a window, its event log in a file in the user's data folder (where --data-dir,
// $XDG_DATA_HOME or the home folder put it) and not on the terminal, and a clean exit
// when the window is closed.
TEST_F(WindowFrontend, TheProgramOpensTheGameInAWindowLogsToItsDataFolderAndQuitsOnClose) {
    std::string bin = std::string(PELORA_BINARY_DIR) + "/pelora";
    ASSERT_TRUE(fs::exists(bin)) << bin;
    char tmpl[] = "/tmp/pelora-window-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    fs::path tmp = tmpl;
    struct Case {
        std::vector<std::string> args;
        std::string xdg;   // $XDG_DATA_HOME, "" = unset
        fs::path dataDir;  // where the settings store and the log must end up
    };
    const Case cases[] = {
        {{"--play", "--data-dir", (tmp / "given").string()}, (tmp / "xdg").string(), tmp / "given"},
        {{}, (tmp / "xdg").string(), tmp / "xdg" / "pelora"},
        {{"--play"}, "", tmp / "home" / ".local" / "share" / "pelora"},
    };
    ScopedEnv home("HOME", (tmp / "home").string().c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataDir.string());
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg.empty() ? nullptr : c.xdg.c_str());
        fs::path outPath = tmp / "out.txt";
        std::vector<std::string> argv = {bin};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        fs::path log = c.dataDir / "events.log";
        // Up to the offline feeds' answer, which is no problem to report on the terminal.
        EXPECT_EQ(playUntil(argv, outPath, [&] { return read(log).find("rules feed failed") != std::string::npos; }), 0)
            << read(outPath);
        std::string out = read(outPath), events = read(log);
        EXPECT_NE(out.find("user data in " + c.dataDir.string() + "/"), std::string::npos) << out;
        EXPECT_NE(out.find("event log in " + log.string()), std::string::npos) << out;
        EXPECT_EQ(out.find(" scene Policy"), std::string::npos) << "the log floods the terminal:\n" << out;
        EXPECT_EQ(out.find("feed failed"), std::string::npos) << "offline is not a problem:\n" << out;
        EXPECT_NE(events.find(" scene Policy"), std::string::npos) << events;
        EXPECT_NE(events.find(" quit 0"), std::string::npos) << events;
        EXPECT_TRUE(fs::exists(c.dataDir / "settings.sqlite"));
    }
    std::error_code ec;
    fs::remove_all(tmp, ec);
}

// A machine with no sound card (ALSA's default card is one that does not exist): the
// sound library's own complaints stay off the terminal, which says once, after the line
// that the game is playing, that there is no sound.
TEST_F(WindowFrontend, WithoutASoundDeviceTheTerminalSaysSoOnceAfterThePlayingLine) {
    std::string bin = std::string(PELORA_BINARY_DIR) + "/pelora";
    char tmpl[] = "/tmp/pelora-nosound-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    fs::path tmp = tmpl;
    ScopedEnv driver("SDL_AUDIODRIVER", "alsa");
    ScopedEnv card("ALSA_CARD", "nosuchcard");
    fs::path outPath = tmp / "out.txt";
    EXPECT_EQ(playUntil({bin, "--data-dir", (tmp / "data").string()}, outPath,
                        [&] { return read(outPath).find("audio: ") != std::string::npos; }),
              0)
        << read(outPath);
    std::string out = read(outPath);
    size_t playing = out.find("pelora: playing in a window");
    size_t sound = out.find("pelora: audio: cannot open the audio device");
    ASSERT_NE(playing, std::string::npos) << out;
    ASSERT_NE(sound, std::string::npos) << out;
    EXPECT_LT(playing, sound) << out;
    EXPECT_EQ(out.find("audio: cannot open", out.find('\n', sound)), std::string::npos) << "said once:\n" << out;
    EXPECT_EQ(out.find("ALSA lib"), std::string::npos) << "the sound library's own lines:\n" << out;
    std::error_code ec;
    fs::remove_all(tmp, ec);
}

}  // namespace
