// The fixture of the window tests: a private X server per test, the front-end on it,
// and the helpers a user's hands and eyes would be: xdotool for the pointer and keys,
// an Xlib grab of the window for what it shows.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bridge/NDKHelper.h"
#include "engine/assets/FileUtils.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/Engine.h"
#include "engine/core/EventLog.h"
#include "engine/backend/headless/HeadlessRunner.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/store/SettingsStore.h"
#include "platform/desktop/DesktopPlatform.h"
#include "engine/backend/sdl/SdlFrontend.h"
#include "engine/director/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "tests/window/test_screens.h"
#include "tests/window/x_server.h"

namespace wintest {

using eng::Director;
using eng::Vec2;

struct TouchRecord {
    eng::TouchPhase phase;
    Vec2 location;  // design coordinates
};

struct FrameDiff {
    bool sameSize = false;
    int maxDiff = 255;
    size_t overTolerance = 0;  // pixels with a channel more than 2 off
    size_t litBarPixels = 0;   // pixels outside the picture that are not black
};

// The window's grab against the renderer's frame, which the window shows at `viewport`
// (pixels from the top left); everything around it must be black.
inline FrameDiff compareWithRenderer(const std::vector<Rgb>& shot, int w, int h, const eng::Renderer& r,
                                     eng::Rect viewport) {
    FrameDiff d;
    int vx = int(viewport.origin.x), vy = int(viewport.origin.y);
    d.sameSize = !shot.empty() && r.width() == int(viewport.size.width) && r.height() == int(viewport.size.height) &&
                 vx >= 0 && vy >= 0 && vx + r.width() <= w && vy + r.height() <= h;
    if (!d.sameSize) return d;
    d.maxDiff = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb& s = shot[size_t(y) * w + x];
            bool inside = x >= vx && y >= vy && x < vx + r.width() && y < vy + r.height();
            if (!inside) {
                if (s.r > 2 || s.g > 2 || s.b > 2) ++d.litBarPixels;
                continue;
            }
            const uint8_t* p = r.pixelAt(x - vx, y - vy);  // opaque: premultiplied = straight
            int m = std::max({std::abs(p[0] - s.r), std::abs(p[1] - s.g), std::abs(p[2] - s.b)});
            d.maxDiff = std::max(d.maxDiff, m);
            if (m > 2) ++d.overTolerance;
        }
    return d;
}

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(xvfb_.start(error)) << error;
        setenv("DISPLAY", xvfb_.display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // No session bus: without one, SDL's D-Bus client would fork a launcher for it,
        // and a fork from a process whose picture and band threads already run can hang
        // in the child (seen under AddressSanitizer).
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/pelora-test-bus", 1);
        eng::Engine::reset();
        x_ = std::make_unique<XClient>(xvfb_.display());
        ASSERT_TRUE(x_->ok());
    }

    void TearDown() override {
        front_.reset();
        eng::Engine::reset();
        x_.reset();
        xvfb_.stop();
    }

    void openWindow(eng::SdlFrontend::Options o) {
        front_ = std::make_unique<eng::SdlFrontend>(o);
        ASSERT_TRUE(front_->open());
    }

    void openWithButtonScreen() {
        eng::SdlFrontend::Options o;
        o.sound = false;
        openWindow(o);
        Director::get().runWithScene(ButtonScreen::createScene());
        for (int i = 0; i < 3; ++i) front_->step();
    }

    // Steps frames until `done` holds; the pause lets the X server's events arrive.
    bool stepUntil(const std::function<bool()>& done, int maxFrames = 400) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            if (!front_->step()) return done();
            SDL_Delay(5);
        }
        return done();
    }

    void xdotool(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        ASSERT_EQ(runProgram(argv), 0) << "xdotool " << args[0];
    }

    std::string win() const { return std::to_string(front_->x11Window()); }

    // A design point as window pixels (window points are pixels on X11): the frame is
    // the picture inside the window's letterbox.
    std::pair<int, int> windowPixel(Vec2 design) const {
        Vec2 p = Director::get().convertToUI(design) + front_->viewport().origin;
        return {int(std::floor(p.x)), int(std::floor(p.y))};
    }

    void moveTo(Vec2 design) {
        auto [px, py] = windowPixel(design);
        xdotool({"mousemove", "--window", win(), std::to_string(px), std::to_string(py)});
    }

    std::string activeScreen() const { return eng::HeadlessRunner::sceneName(Director::get().getActiveScene()); }

    // Records every touch before the scene's own listeners see it, swallowing nothing.
    void recordTouches() {
        auto* l = eng::EventListenerTouchOneByOne::create();
        auto rec = [this](eng::TouchPhase ph) {
            return [this, ph](eng::Touch* t, eng::Event*) { touches_.push_back({ph, t->getLocation()}); };
        };
        l->onTouchBegan = [this](eng::Touch* t, eng::Event*) {
            touches_.push_back({eng::TouchPhase::Began, t->getLocation()});
            return true;
        };
        l->onTouchMoved = rec(eng::TouchPhase::Moved);
        l->onTouchEnded = rec(eng::TouchPhase::Ended);
        l->onTouchCancelled = rec(eng::TouchPhase::Cancelled);
        Director::get().eventDispatcher().addEventListenerWithFixedPriority(l, -1);
    }

    bool sawPhase(eng::TouchPhase ph) const {
        for (const auto& t : touches_)
            if (t.phase == ph) return true;
        return false;
    }

    // Grabs the window until it shows the last presented frame (the X server draws it
    // a little later) and returns the comparison.
    FrameDiff windowAgainstRenderer() {
        FrameDiff d;
        for (int attempt = 0; attempt < 50; ++attempt) {
            front_->step();
            x_->sync();
            int w = 0, h = 0;
            auto shot = x_->grab(front_->x11Window(), w, h);
            d = compareWithRenderer(shot, w, h, front_->renderer(), front_->viewport());
            if (d.sameSize && d.overTolerance == 0 && d.litBarPixels == 0) break;
            SDL_Delay(10);
        }
        return d;
    }

    Xvfb xvfb_;
    std::unique_ptr<XClient> x_;
    std::unique_ptr<eng::SdlFrontend> front_;
    std::vector<TouchRecord> touches_;
};

// A window test that plays the game itself: a folder of its own for data and pictures, a
// fresh store, sound and bridge, the desktop stand-in, the event log kept as the window
// program keeps it (the director's time, engine log and scene lines), all torn down after.
class GameWindowFixture : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        if (HasFatalFailure()) return;
        char tmpl[] = "/tmp/pelora-window-game-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        front_.reset();
        eng::Engine::reset();
        platform_.reset();
        NDKHelper::ClearSelectors();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        WindowFixture::TearDown();
    }

    // A fresh install in `folder` (under the test's own), with the stand-in answering.
    void freshInstall(const std::string& folder, platform::DesktopPlatformSettings settings = {}) {
        std::filesystem::create_directories(dir_ / folder);
        eng::SettingsStore::shared().close();
        eng::FileUtils::get().setWritablePath((dir_ / folder).string() + "/");
        eng::AudioEngine::reset();
        NDKHelper::ClearSelectors();
        platform_.reset();
        platform_ = std::make_unique<platform::DesktopPlatform>(settings);
        platform_->install();
    }
    // Opens the window (no sound) and keeps the event log as the window program does.
    void openGameWindow() {
        eng::SdlFrontend::Options o;
        o.sound = false;
        openWindow(o);
        eng::EventLog& log = eng::EventLog::shared();
        log.clear();
        log.setClock(nullptr);
        eng::Log::setSink([](const std::string& line) { eng::EventLog::shared().write("log", line); });
        Director::get().setSceneObserver(
            [](eng::Scene* s) { eng::EventLog::shared().write("scene", eng::HeadlessRunner::sceneName(s)); });
    }

    void steps(int frames) {
        for (int i = 0; i < frames && front_; ++i) front_->step();
    }
    // Where the node at a script path is drawn, in design points.
    Vec2 centreOf(const std::string& path) {
        eng::HeadlessRunner finder;  // never started: only its lookup
        eng::Node* n = finder.find(path);
        EXPECT_NE(n, nullptr) << path << " in " << activeScreen();
        return n ? eng::HeadlessRunner::centreOf(n) : Vec2{};
    }

    std::filesystem::path dir_;
    std::unique_ptr<platform::DesktopPlatform> platform_;
};

}  // namespace wintest
