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
// The children are bench_window (bench/window_child.cpp). Needs a display: `make bench`
// runs the program under xvfb-run when there is none; run by hand without one, the rows
// say so and are skipped.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/Support.h"

namespace {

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

// The children are bench_window beside this program: it links the window's front-end
// and SDL, which this one does not load (its own children measure their memory).
WindowMeasure measure(const std::string& mode, const std::string& scene) {
    WindowMeasure m;
    std::istringstream in(bench::runProgram({bench::besideSelf("bench_window"), mode, scene}));
    m.ok = bool(in >> m.cpuMs >> m.wallMs >> m.presented >> m.steps >> m.driver);
    return m;
}

void BM_WindowCpuPerFrame(benchmark::State& state, const char* scene) {
    if (!haveDisplay()) {
        state.SkipWithError("no display (DISPLAY is not set): run it under xvfb-run, as `make bench` does");
        return;
    }
    if (!std::filesystem::exists(bench::besideSelf("bench_window"))) {
        state.SkipWithError("no bench_window beside this program (built only with SDL)");
        return;
    }
    WindowMeasure game, peer, stream;
    for (auto _ : state) {
        game = measure("game", scene);
        peer = measure("naive", scene);
        stream = measure("stream", scene);
        if (!game.ok || !peer.ok || !stream.ok) {
            state.SkipWithError("a window child failed (run bench_window game MainMenu to see why)");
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
    const std::pair<const char*, const char*> rows[] = {{"MainMenu", "main menu idle"},
                                                        {"GamePlayScenceCookiesTaste", "chapter 1 in motion"}};
    for (const auto& [scene, what] : rows)
        benchmark::RegisterBenchmark((std::string("window CPU per frame: project / SDL software/") + what).c_str(),
                                     BM_WindowCpuPerFrame, scene)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
}
const bool registered = (registerRows(), true);

}  // namespace
