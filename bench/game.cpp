// Budgets of the game as a whole: a headless chapter 1 from launch (at least 1000 times
// faster than real time, without rendering) and the creation of each screen (under one
// frame interval, 33 ms, scene files and textures included).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <unistd.h>

#include "app/GameApplication.h"
#include "app/ScreenRegistry.h"
#include "toolkit/Animations.h"
#include "engine/assets/FileUtils.h"
#include "engine/backend/headless/EventLog.h"
#include "engine/backend/headless/HeadlessRunner.h"
#include "engine/core/Ref.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "engine/store/SettingsStore.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

std::string dataDir() {
    static std::string dir = [] {
        fs::path p = fs::temp_directory_path() / "pelora-bench";
        fs::create_directories(p);
        return p.string() + "/";
    }();
    return dir;
}

std::string chapterOneScript() {
    std::ifstream in(std::string(PELORA_SOURCE_DIR) + "/tests/playthrough/scripts/chapter1.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A runner with the game launched in it, printing nothing.
std::unique_ptr<HeadlessRunner> launchGame(GameApplication& app) {
    RunnerOptions options;
    options.headless = true;
    options.dataDir = dataDir();
    auto runner = std::make_unique<HeadlessRunner>(options);
    EventLog::shared().setOutput(nullptr);
    runner->start(app);
    return runner;
}

void BM_ChapterOneHeadless(benchmark::State& state) {
    const std::string script = chapterOneScript();
    double virtualSeconds = 0;
    for (auto _ : state) {
        GameApplication app;
        auto runner = launchGame(app);
        std::string error;
        if (!runner->runScript(script, error)) state.SkipWithError(error.c_str());
        virtualSeconds += runner->time();
    }
    // Virtual seconds played per wall second: the budget is 1000.
    state.counters["x_real_time"] = benchmark::Counter(virtualSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChapterOneHeadless)->Unit(benchmark::kMillisecond);

void BM_CreateScreen(benchmark::State& state, const char* name) {
    GameApplication app;
    auto runner = launchGame(app);
    for (auto _ : state) {
        Scene* scene = screens::createScene(name);
        benchmark::DoNotOptimize(scene);
        // Never run: stop what its creation started, or the action manager keeps it.
        scene->cleanup();
        AutoreleasePool::instance().drain();
    }
}
BENCHMARK_CAPTURE(BM_CreateScreen, MainMenu, "MainMenu")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CreateScreen, Selection, "GamePlaySceneSelection")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CreateScreen, CookiesTaste, "GamePlayScenceCookiesTaste")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CreateScreen, ShopDecoration, "GamePlaySceneShopDecoration")->Unit(benchmark::kMillisecond);

// Resident memory now, in MiB (from /proc; 0 where there is none).
double residentMiB() {
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The memory budget: no growth across 100 scene switches (menu, map, chapter 1, ...).
void BM_HundredSceneSwitches(benchmark::State& state) {
    const char* order[] = {"MainMenu", "GamePlaySceneSelection", "GamePlayScenceCookiesTaste"};
    for (auto _ : state) {
        GameApplication app;
        auto runner = launchGame(app);
        runner->advance(8.0);
        double before = 0;
        for (int i = 0; i < 100; ++i) {
            Animations::runScene(screens::createScene(order[i % 3]));
            runner->advance(1.0);
            if (i == 9) before = residentMiB();  // after every screen has been seen a few times
        }
        double after = residentMiB();
        state.counters["rss_MiB"] = after;
        state.counters["growth_MiB_after_10"] = after - before;
    }
}
BENCHMARK(BM_HundredSceneSwitches)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
