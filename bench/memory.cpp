// Memory over a long run: one process playing 24 virtual hours of constant dragging on
// the main menu (whose eyes follow the finger and log where they look: hundreds of lines
// a second), as the command-line game does it (every event-log line written to an
// output), with the resident set sampled along the way. The budget: flat once the game has seen its
// screens (the logs keep a bounded tail; nothing else may grow with time).
//
//   build/bench/bench_memory      (about a minute)
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/GameApplication.h"
#include "engine/core/EventLog.h"
#include "engine/backend/headless/HeadlessRunner.h"
#include "engine/core/Random.h"
#include "engine/scene/Node.h"
#include "engine/store/SettingsStore.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

double residentMiB() {
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_DayOfDragging(benchmark::State& state) {
    fs::path data = fs::temp_directory_path() / ("pelora-bench-memory-" + std::to_string(getpid()));
    fs::create_directories(data);
    for (auto _ : state) {
        GameApplication app;
        RunnerOptions options;
        options.headless = true;
        options.dataDir = data.string() + "/";
        uint64_t lines = 0;
        std::ofstream sink("/dev/null");
        {
            HeadlessRunner run(options);
            EventLog::shared().setOutput([&](const std::string& line) {
                ++lines;
                sink << line << '\n' << std::flush;
            });
            run.start(app);
            run.advance(10.0);  // to the main menu
            Random drags(7);  // a source of its own: the game's draws stay the game's
            auto point = [&] { return Vec2{drags.range(0.f, 960.f), drags.range(0.f, 640.f)}; };
            // The main menu acts on the touch that lands on play or more-fun.
            auto onAButton = [&](Vec2 p) {
                for (const char* name : {"playBtn", "moreFun"})
                    if (Node* n = run.find(name)) {
                        Size sz = n->getContentSize();
                        if (n->getNodeToWorldTransform().apply(Rect{0, 0, sz.width, sz.height}).containsPoint(p))
                            return true;
                    }
                return false;
            };
            double hour1 = 0, hour6 = 0;
            for (int hour = 1; hour <= 24; ++hour) {
                while (run.time() < hour * 3600.0) {
                    // A finger held down and moved about for half a minute, then taken
                    // off the glass sideways (cancelled), so it never presses a button
                    // and the game stays on the main menu, whose eyes follow it.
                    Vec2 at = point();
                    while (onAButton(at)) at = point();
                    run.touchDown(at);
                    for (int i = 0; i < 900; ++i) {
                        run.step();
                        at.x = std::clamp(at.x + drags.range(-20.f, 20.f), 0.f, 960.f);
                        at.y = std::clamp(at.y + drags.range(-20.f, 20.f), 0.f, 640.f);
                        run.touchMove(at);
                    }
                    run.touchCancel(at);
                    run.advance(0.5);
                }
                if (hour == 1) hour1 = residentMiB();
                if (hour == 6) hour6 = residentMiB();
            }
            double hour24 = residentMiB();
            state.counters["rss_1h_MiB"] = hour1;
            state.counters["rss_6h_MiB"] = hour6;
            state.counters["rss_24h_MiB"] = hour24;
            state.counters["growth_1h_to_24h_MiB"] = hour24 - hour1;
            state.counters["log_lines"] = double(lines);
            state.counters["kept_lines"] = double(EventLog::shared().lines().size());
        }
        SettingsStore::shared().close();
    }
    std::error_code ec;
    fs::remove_all(data, ec);
}
BENCHMARK(BM_DayOfDragging)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
