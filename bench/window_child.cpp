// The children of the window rows of bench_pelora (bench/Window.cpp), a program of its own
// because it links the window's front-end and SDL:
//   bench_window game SCENE     the game in its window (SdlFrontend) at 60 frames a second
//   bench_window naive SCENE    the same game headless, drawn live, streamed whole through
//                               SDL's software renderer every display frame
//   bench_window stream SCENE   the scene's frames drawn beforehand, only streamed
// Each gets to SCENE (MainMenu, or a screen's class shown from the main menu), runs 10 s
// of display frames and prints "cpuMs wallMs presents steps driver" per display frame:
// the process's own CPU (getrusage, every thread).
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

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::string activeScene() { return HeadlessRunner::sceneName(Director::get().getActiveScene()); }

void print(double cpu0, Clock::time_point t0, double presented, double steps, const std::string& driver) {
    double cpu = (cpuSeconds() - cpu0) * 1000 / kFrames;
    double wall = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / kFrames;
    std::printf("%.4f %.4f %.3f %.3f %s\n", cpu, wall, presented / kFrames, steps / kFrames, driver.c_str());
}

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

bool run(const std::string& mode, const std::string& scene) {
    if (mode == "game") {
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
    const bool live = mode == "naive";
    if (!live && mode != "stream") return false;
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s game|naive|stream SCENE\n", argv[0]);
        return 2;
    }
    bool ok = run(argv[1], argv[2]);
    std::error_code ec;
    std::filesystem::remove_all(bench::dataDir(), ec);  // this process's own
    return ok ? 0 : 1;
}
