// The game's window, against what a naive front-end costs: the game process's own CPU
// (user + system of every thread, getrusage) per display frame at 60 frames a second,
// on the main menu left alone and on chapter 1 while its wish bubbles play. The peer is
// SDL's software renderer fed the plain way: the same game run headless in the same
// rhythm (a 1/30 s step every other display frame), drawn by the same renderer, and its
// whole 960 x 640 frame streamed to a texture, cleared, copied and presented every
// display frame; so the ratio is the front-end's doing. streamOnlyMs is that front-end
// alone (the scene's frames drawn beforehand and only streamed). Each is a child of this
// program on the same X display, one after the other: none counts another's work, nor
// the X server's.
//   project = the game's CPU ms per display frame, peer = the naive front-end's;
//   goal: the ratio at most 1, and the game under 2.7 ms (goalMs).
// Needs a display: `make bench` runs the program under xvfb-run when there is none; run
// by hand without one, the rows say so and are skipped.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/GameApplication.h"
#include "app/ScreenRegistry.h"
#include "bench/Support.h"
#include "engine/assets/FileUtils.h"
#include "engine/backend/headless/EventLog.h"
#include "engine/backend/headless/HeadlessRunner.h"
#include "engine/backend/headless/RunnerOptions.h"
#include "engine/backend/sdl/SdlFrontend.h"
#include "engine/core/Ref.h"
#include "engine/director/Director.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "platform/desktop/DesktopPlatform.h"

using namespace eng;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kFrames = 600;  // 10 s at 60 frames a second
constexpr double kRate = 60;
constexpr const char* kChapterScene = "GamePlayScenceCookiesTaste";

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::string activeScene() { return HeadlessRunner::sceneName(Director::get().getActiveScene()); }

bool haveDisplay() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

// The measure of one child: CPU ms and wall ms per display frame, and what it did.
struct WindowMeasure {
    bool ok = false;
    double cpuMs = 0, wallMs = 0;
    double presented = 0, steps = 0;  // per display frame
    std::string driver;
};

WindowMeasure parse(const std::string& out) {
    WindowMeasure m;
    std::istringstream in(out);
    m.ok = bool(in >> m.cpuMs >> m.wallMs >> m.presented >> m.steps >> m.driver);
    return m;
}

void print(double cpu0, Clock::time_point t0, double presented, double steps, const std::string& driver) {
    double cpu = (cpuSeconds() - cpu0) * 1000 / kFrames;
    double wall = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / kFrames;
    std::printf("%.4f %.4f %.3f %.3f %s\n", cpu, wall, presented / kFrames, steps / kFrames, driver.c_str());
}

void BM_WindowCpuPerFrame(benchmark::State& state, const char* scene) {
    if (!haveDisplay()) {
        state.SkipWithError("no display (DISPLAY is not set): run it under xvfb-run, as `make bench` does");
        return;
    }
    WindowMeasure game, peer, stream;
    for (auto _ : state) {
        game = parse(bench::runChild({"--child-window-game", scene}));
        peer = parse(bench::runChild({"--child-window-naive", scene}));
        stream = parse(bench::runChild({"--child-window-peer", scene}));
        if (!game.ok || !peer.ok || !stream.ok) {
            state.SkipWithError("a window child failed (run bench_pelora --child-window-game MainMenu to see why)");
            return;
        }
        state.SetIterationTime(game.cpuMs / 1000);
    }
    bench::report(state, game.cpuMs, peer.cpuMs, 1.0);
    state.counters["goalMs"] = 2.7;
    state.counters["streamOnlyMs"] = stream.cpuMs;
    state.counters["projectFps"] = game.wallMs > 0 ? 1000 / game.wallMs : 0;
    state.counters["peerFps"] = peer.wallMs > 0 ? 1000 / peer.wallMs : 0;
    state.counters["presentsPerFrame"] = game.presented;
    state.counters["gameStepsPerFrame"] = game.steps;
    std::ifstream load("/proc/loadavg");
    double one = 0;
    load >> one;
    state.counters["load1"] = one;
    state.SetLabel(game.driver + " path");
}

void registerRows() {
    for (const char* scene : {"MainMenu", kChapterScene}) {
        std::string name = std::string("window CPU per frame: project / SDL software/") +
                           (std::string(scene) == "MainMenu" ? "main menu idle" : "chapter 1 in motion");
        benchmark::RegisterBenchmark(name.c_str(), BM_WindowCpuPerFrame, scene)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
}
const bool registered = (registerRows(), true);

// The main menu 2 s after it came in (its buttons and characters at rest, the stars
// twinkling), or chapter 1's first scene 2 s in (the wish bubbles). `step` advances the
// game one frame.
template <class Step>
bool reach(const std::string& scene, Step step) {
    for (int i = 0; i < 900 && activeScene() != "MainMenu"; ++i) step();
    if (activeScene() != "MainMenu") return false;
    if (scene != "MainMenu") {
        Scene* s = screens::createScene(scene);
        if (!s) return false;
        Director::get().replaceScene(s);
    }
    for (int i = 0; i < 60; ++i) step();
    return activeScene() == scene;
}

std::string freshData(const std::string& who) {
    std::string dir = bench::dataDir() + who + "/";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace

namespace bench {

// The children of the rows above; each prints "cpuMs wallMs presents steps driver".
bool runWindowChild(const std::string& mode, const std::string& scene) {
    if (mode == "--child-window-game") {
        FileUtils::get().setWritablePath(freshData("window-game"));
        platform::DesktopPlatform platformSide;
        platformSide.install();
        GameApplication app;
        SdlFrontend::Options o;
        o.sound = false;  // the peer plays none either
        o.fps = kRate;
        SdlFrontend front(o);
        if (!front.open()) {
            std::fprintf(stderr, "%s\n", front.openError().c_str());
            return false;
        }
        bool launched = app.onLaunched();
        AutoreleasePool::instance().drain();
        if (!launched || !reach(scene, [&] { front.step(); })) return false;
        front.runFrames(30);  // into the paced loop's rhythm
        uint64_t presented = front.presentedFrames(), loops = Director::get().getLoopCount();
        double cpu0 = cpuSeconds();
        auto t0 = Clock::now();
        front.runFrames(kFrames);
        print(cpu0, t0, double(front.presentedFrames() - presented), double(Director::get().getLoopCount() - loops),
              front.renderDriverName());
        Director::reset();
        return true;
    }
    // The peers: SDL's software renderer fed the plain way. "peer" streams the scene's
    // frames drawn beforehand (the front-end's cost alone); "naive" runs the same game
    // headless and draws it live, as the game's own child does, and streams every frame
    // whole (the same work as the game but for the front-end).
    const bool live = mode == "--child-window-naive";
    if (!live && mode != "--child-window-peer") return false;
    platform::DesktopPlatform platformSide;
    platformSide.install();
    GameApplication app;
    RunnerOptions options;  // a fresh install, as the game's child has
    options.headless = true;
    options.dataDir = freshData("window-peer");
    auto runner = std::make_unique<HeadlessRunner>(options);
    EventLog::shared().setOutput(nullptr);
    if (!runner->start(app) || !reach(scene, [&] { runner->step(1); })) return false;
    Renderer r(960, 640);
    std::vector<std::vector<uint8_t>> frames;  // a second of the scene, drawn beforehand
    if (!live)
        for (int i = 0; i < 30; ++i) {
            runner->step(1);
            r.renderRunningScene();
            frames.emplace_back(r.pixels(), r.pixels() + size_t(960) * 640 * 4);
        }
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    SDL_Window* window = SDL_CreateWindow("peer", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 640, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    SDL_Texture* texture =
        renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, 960, 640)
                 : nullptr;
    if (!texture) return false;
    uint64_t steps = 0;
    auto frame = [&](int i) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        // The game's frames change every other display frame, as its 1/30 s step does.
        const uint8_t* pixels = nullptr;
        if (live) {
            if (i % 2 == 0) {
                runner->step(1);
                r.renderRunningScene();
                ++steps;
            }
            pixels = r.pixels();
        } else {
            pixels = frames[size_t(i / 2) % frames.size()].data();
        }
        SDL_UpdateTexture(texture, nullptr, pixels, 960 * 4);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    };
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1 / kRate));
    auto pace = [&](int n) {
        auto next = Clock::now();
        for (int i = 0; i < n; ++i) {
            frame(i);
            next += period;
            if (next > Clock::now()) std::this_thread::sleep_until(next);
        }
    };
    pace(30);  // into the rhythm
    steps = 0;
    double cpu0 = cpuSeconds();
    auto t0 = Clock::now();
    pace(kFrames);
    print(cpu0, t0, kFrames, double(steps), live ? "naive" : "stream");
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    runner.reset();
    Director::reset();
    return true;
}

}  // namespace bench
