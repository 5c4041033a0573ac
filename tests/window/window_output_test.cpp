// How the front-end puts frames up: which SDL path it takes on a machine whose only
// OpenGL is a software rasteriser (this X server's), that every path shows the
// renderer's frame exactly, also after motion (a box the dirty-box upload forgot would
// stay behind as a trail), and that the paced loop runs the game at its own step
// whatever the display's rate.
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/action/IntervalActions.h"
#include "engine/core/Log.h"
#include "tests/window/window_fixture.h"

using eng::Director;
using wintest::ButtonScreen;
using wintest::FrameDiff;

namespace {

// The gradient screen with an orange box that slides across it for 0.5 s and stops.
eng::Scene* slidingBoxScene() {
    eng::Scene* s = ButtonScreen::createScene();
    auto* box = wintest::Box::create({80, 60}, {0.9f, 0.3f, 0.1f, 1.f});
    box->setPosition(100, 400);
    box->runAction(eng::MoveTo::create(0.5f, {700, 150}));
    s->addChild(box, 5);
    return s;
}

class WindowOutput : public wintest::WindowFixture {
protected:
    void open(const std::string& driver, double fps = 0) {
        eng::SdlFrontend::Options o;
        o.sound = false;
        o.renderDriver = driver;
        o.fps = fps;
        front_ = std::make_unique<eng::SdlFrontend>(o);
        eng::Log::setSink([this](const std::string& line) { log_.push_back(line); });
        bool opened = front_->open();
        eng::Log::setSink(nullptr);
        ASSERT_TRUE(opened) << front_->openError();
    }
    bool logged(const std::string& text) const {
        for (const auto& l : log_)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> log_;
};

// The sanitizer builds set SDL_RENDER_DRIVER for every program they run (Mesa's GL
// driver leaks where no suppression can reach it): OpenGL is then never tried, and the
// front-end's own choice is not what runs.
bool driverSetByTheEnvironment() { return std::getenv("SDL_RENDER_DRIVER") != nullptr; }

// A driver name the machine has: SDL's accelerated renderers open on Mesa's software
// OpenGL too when asked for by name.
bool haveOpenGl() {
    if (driverSetByTheEnvironment()) return false;
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info{};
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::string(info.name) == "opengl") return true;
    }
    return false;
}

TEST_F(WindowOutput, WithOnlyASoftwareRasteriserTheWindowTakesSDLsSoftwarePath) {
    if (driverSetByTheEnvironment()) GTEST_SKIP() << "SDL_RENDER_DRIVER is set: the front-end does not choose";
    open("");
    EXPECT_EQ(front_->renderDriverName(), "software");
    // This server's OpenGL is Mesa's CPU one; without GLX at all there is no accelerated
    // driver to try.
    const std::string& why = front_->renderDriverReason();
    EXPECT_TRUE(why.find("is a software rasteriser") != std::string::npos || why == "no accelerated one") << why;
    EXPECT_FALSE(front_->vsync());
    EXPECT_DOUBLE_EQ(front_->displayRate(), 60.0);
    EXPECT_TRUE(logged("window: open 960x640 on x11: software renderer (" + why + "), 60 frames a second by timer"))
        << (log_.empty() ? std::string("no log line") : log_.back());
}

// Every path, chosen or asked for, shows the renderer's frame, and after a box slid
// across the picture and stopped, nothing of it is left where it passed.
TEST_F(WindowOutput, EveryPathShowsTheFrameAndLeavesNoTrailAfterMotion) {
    struct Case {
        std::string asked, used;
    };
    std::vector<Case> cases = {{"", "software"}, {"software", "software"}, {"no-such-driver", "software"}};
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    if (haveOpenGl()) cases.push_back({"opengl", "opengl"});
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    for (const Case& c : cases) {
        SCOPED_TRACE("asked for '" + c.asked + "'");
        log_.clear();
        open(c.asked);
        EXPECT_EQ(front_->renderDriverName(), c.used);
        if (c.asked == "no-such-driver") {
            EXPECT_TRUE(logged("window: no render driver 'no-such-driver'"));
        }
        Director::get().runWithScene(slidingBoxScene());
        FrameDiff first = windowAgainstRenderer();
        ASSERT_TRUE(first.sameSize);
        EXPECT_EQ(first.overTolerance, 0u) << "largest channel difference " << first.maxDiff;
        // The slide (15 steps), each frame put up as it comes, then still frames.
        for (int i = 0; i < 20; ++i) front_->step();
        FrameDiff after = windowAgainstRenderer();
        ASSERT_TRUE(after.sameSize);
        EXPECT_EQ(after.overTolerance, 0u) << "a trail: largest channel difference " << after.maxDiff;
        EXPECT_EQ(after.litBarPixels, 0u);
        front_.reset();
        Director::reset();
    }
}

// After a resize the software path has a new framebuffer: the picture is whole in its
// letterbox and the bars are black, and motion afterwards still lands where it should.
TEST_F(WindowOutput, TheSoftwarePathFollowsAResize) {
    open("software");
    Director::get().runWithScene(slidingBoxScene());
    front_->step();
    SDL_SetWindowPosition(front_->window(), 0, 0);
    SDL_SetWindowSize(front_->window(), 1200, 500);
    ASSERT_TRUE(stepUntil([&] { return Director::get().getFrameSize() == eng::Size(750, 500); }));
    for (int i = 0; i < 20; ++i) front_->step();
    FrameDiff d = windowAgainstRenderer();
    ASSERT_TRUE(d.sameSize);
    EXPECT_EQ(d.overTolerance, 0u) << "largest channel difference " << d.maxDiff;
    EXPECT_EQ(d.litBarPixels, 0u) << "the bars beside the picture are not black";
}

// The paced loop runs display frames at its rate and the game at its own 1/30 s step:
// at 60 frames a second every other frame steps it, at 30 every frame, at 20 one frame
// in two steps it twice. The timer keeps the loop from racing (a lower bound on its
// time only: an upper bound would measure the machine).
TEST_F(WindowOutput, ThePacedLoopStepsTheGameAtItsOwnIntervalWhateverTheRate) {
    struct Case {
        double fps;
        uint64_t frames, steps;
        std::string driver;
    };
    std::vector<Case> cases = {{60, 30, 15, ""}, {30, 15, 15, ""}, {20, 10, 15, ""}};
    // With an accelerated driver, whose presents may wait for a blank, the same.
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    if (haveOpenGl()) cases.push_back({60, 30, 15, "opengl"});
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.fps)) + " frames a second " + c.driver);
        open(c.driver, c.fps);
        EXPECT_DOUBLE_EQ(front_->displayRate(), c.fps);
        Director::get().runWithScene(ButtonScreen::createScene());
        front_->step();  // the first frame, which may put the whole window up
        uint64_t loops = Director::get().getLoopCount();
        auto t0 = std::chrono::steady_clock::now();
        ASSERT_TRUE(front_->runFrames(c.frames));
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        EXPECT_EQ(front_->displayFrames(), c.frames);
        uint64_t steps = Director::get().getLoopCount() - loops;
        EXPECT_GE(steps + 1, c.steps);
        EXPECT_LE(steps, c.steps + 1);
        EXPECT_GE(seconds, (double(c.frames) - 1.5) / c.fps);
        front_.reset();
        Director::reset();
    }
}

TEST_F(WindowOutput, ClosingTheWindowEndsThePacedLoop) {
    open("");
    Director::get().runWithScene(ButtonScreen::createScene());
    x_->sendDeleteWindow(front_->x11Window());
    x_->sync();
    EXPECT_FALSE(front_->runFrames(600));  // ends long before ten seconds
    EXPECT_TRUE(front_->isQuitting());
    EXPECT_LT(front_->displayFrames(), 600u);
}

}  // namespace
