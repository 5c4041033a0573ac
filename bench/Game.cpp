// The game as a whole, against its budgets (the "peer" column holds the budget):
// - each chapter's script played by the game program, as a whole process, at least 2000
//   times faster than real time: project = wall ms, peer = the script's virtual length / 2000;
// - every chapter's script in one process at least 5000 times faster;
// - a screen created and its first frame drawn, the first time in a process, within one
//   60 Hz frame: project = ms, peer = 16.7;
// - peak memory over 1000 screen switches, every frame drawn, under 150 MB, and flat: no
//   more after 1000 switches than after 100 (peak_after_100).
// The measures that need a fresh process run this program again (see Child below).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "app/ScreenRegistry.h"
#include "engine/core/Allocator.h"
#include "engine/backend/headless/RunnerOptions.h"
#include "bench/Support.h"
#include "engine/assets/Texture.h"
#include "engine/assets/TextureCache.h"
#include "engine/core/Ref.h"
#include "engine/director/Director.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "toolkit/Animations.h"

using namespace eng;
using Clock = std::chrono::steady_clock;

namespace {

const char* const kScreens[] = {
    "MainMenu", "GamePlaySceneSelection", "GamePlayScenceCookiesTaste", "GamePlayScenceCookiesMaking",
    "GamePlayScenceConstruction", "GamePlayScenceItemPurchasing", "GamePlayScenePlanting",
    "GamePlayScenceFlowerTreatment", "GamePlaySceneShopDecoration", "GamePlayScenceMotherDay",
    "GamePlayScenceCastleDecoration", "GamePlayScenceCompetition", "GamePlayScenceEating",
};

// Virtual seconds a chapter's script lasts, played once in this process (not timed).
double scriptSeconds(int chapter) {
    static std::map<int, double> known;
    if (auto it = known.find(chapter); it != known.end()) return it->second;
    GameApplication app;
    auto runner = bench::launchGame(app);
    std::string error;
    runner->runScript(bench::readFile(bench::chapterScript(chapter)), error);
    return known[chapter] = runner->time();
}

void BM_Headless_ChapterProcess(benchmark::State& state) {
    int chapter = int(state.range(0));
    double seconds = scriptSeconds(chapter);
    char secs[32];
    std::snprintf(secs, sizeof secs, "%.3f", seconds);
    std::string program = std::string(PELORA_BINARY_DIR) + "/pelora";
    std::vector<double> wall;
    for (auto _ : state) {
        // Photos go to the run's own folder: the user's pictures folder would fill up with
        // them, and its growing number of files would be looked through at every save.
        double t = bench::timeProgram({program, "--headless", "--seconds", secs, "--script",
                                       bench::chapterScript(chapter), "--data-dir", bench::dataDir(),
                                       "--pictures-dir", bench::dataDir() + "Pictures"});
        if (t < 0) {
            state.SkipWithError("the game program failed");
            return;
        }
        wall.push_back(t * 1000);
        state.SetIterationTime(t);
    }
    bench::report(state, bench::median(wall), seconds * 1000 / 2000, 1);
    state.counters["x_real_time"] = seconds * 1000 / bench::median(wall);
}

// Whole process; the peer column is the budget's wall time.
void BM_Headless_StoryOneProcess(benchmark::State& state) {
    std::vector<double> wall;
    double virt = 0;
    for (auto _ : state) {
        std::istringstream out(bench::runChild({"--child-story"}));
        double v = 0, w = 0;
        out >> v >> w;
        if (!(w > 0)) {
            state.SkipWithError("the story child failed");
            return;
        }
        virt = v;
        wall.push_back(w * 1000);
        state.SetIterationTime(w);
    }
    bench::report(state, bench::median(wall), virt * 1000 / 5000, 1);
    state.counters["x_real_time"] = virt * 1000 / bench::median(wall);
}

void BM_FirstFrame(benchmark::State& state, const char* screen) {
    std::vector<double> took;
    for (auto _ : state) {
        std::istringstream out(bench::runChild({"--child-first-frame", screen}));
        double ms = -1;
        out >> ms;
        if (!(ms >= 0)) {
            state.SkipWithError("the first-frame child failed");
            return;
        }
        took.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
    bench::report(state, bench::median(took), 1000.0 / 60, 1);
}

void BM_Memory_1000Switches(benchmark::State& state) {
    double at100 = 0, at1000 = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        std::istringstream out(bench::runChild({"--child-switches", "1000"}));
        out >> at100 >> at1000;
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    if (!(at1000 > 0)) {
        state.SkipWithError("the switching child failed");
        return;
    }
    bench::report(state, at1000, 150, 1);
    state.counters["peak_after_100"] = at100;
}

}  // namespace

// A whole process takes 15-25 ms, and the machine's other work moves one run by as much
// as a fifth: the median of 15 runs, not of a handful, is the row's figure.
BENCHMARK(BM_Headless_ChapterProcess)->DenseRange(1, 10)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_Headless_StoryOneProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_FirstFrame, MainMenu, "MainMenu")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_FirstFrame, GamePlaySceneSelection, "GamePlaySceneSelection")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_FirstFrame, GamePlayScenceCookiesTaste, "GamePlayScenceCookiesTaste")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_FirstFrame, GamePlayScenceCookiesMaking, "GamePlayScenceCookiesMaking")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_FirstFrame, GamePlayScenceConstruction, "GamePlayScenceConstruction")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_FirstFrame, GamePlayScenceItemPurchasing, "GamePlayScenceItemPurchasing")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_FirstFrame, GamePlayScenePlanting, "GamePlayScenePlanting")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_FirstFrame, GamePlayScenceFlowerTreatment, "GamePlayScenceFlowerTreatment")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_FirstFrame, GamePlaySceneShopDecoration, "GamePlaySceneShopDecoration")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_FirstFrame, GamePlayScenceMotherDay, "GamePlayScenceMotherDay")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_FirstFrame, GamePlayScenceEating, "GamePlayScenceEating")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_FirstFrame, GamePlayScenceCastleDecoration, "GamePlayScenceCastleDecoration")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_FirstFrame, GamePlayScenceCompetition, "GamePlayScenceCompetition")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Memory_1000Switches)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// --- the children ---------------------------------------------------------------------------

namespace bench {

// Peak resident memory of this process so far, in MB (10^6 bytes).
double peakMB() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) * 1024 / 1e6;
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) * 1024 / 1e6;
}

// Runs one child measure and prints its figures; false when `mode` is none of them.
bool runChildMode(const std::string& mode, const std::string& arg) {
    // As the program does: the children stand for it.
    eng::keepFreedBlocksForReuse();
    if (mode == "--child-story") {
        auto t0 = Clock::now();
        double virt = 0;
        for (int chapter : storyChapters()) {
            GameApplication app;
            auto runner = launchGame(app);
            std::string error;
            if (!runner->runScript(readFile(chapterScript(chapter)), error)) return true;
            virt += runner->time();
        }
        std::printf("%.3f %.6f\n", virt, std::chrono::duration<double>(Clock::now() - t0).count());
        return true;
    }
    if (mode == "--child-first-frame") {
        GameApplication app;
        auto runner = launchGame(app);
        Renderer r(960, 640);
        rusage u0{};
        getrusage(RUSAGE_SELF, &u0);
        auto t0 = Clock::now();
        Scene* scene = screens::createScene(arg);
        if (!scene) return true;
        // Shown at once (no transition): its first frame runs its set-up and draws it.
        auto t1 = Clock::now();
        Director::get().replaceScene(scene);
        runner->step(1);
        auto t2 = Clock::now();
        r.renderRunningScene();
        auto t3 = Clock::now();
        double took = std::chrono::duration<double, std::milli>(t3 - t0).count();
        std::printf("%.4f\n", took);
        if (std::getenv("PELORA_BENCH_DETAIL")) {
            rusage u1{};
            getrusage(RUSAGE_SELF, &u1);
            auto cpu = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
            std::printf("process cpu %.2f ms (user %.2f, system %.2f), %ld page faults\n",
                        cpu(u1.ru_utime) + cpu(u1.ru_stime) - cpu(u0.ru_utime) - cpu(u0.ru_stime),
                        cpu(u1.ru_utime) - cpu(u0.ru_utime), cpu(u1.ru_stime) - cpu(u0.ru_stime),
                        u1.ru_minflt - u0.ru_minflt);
            auto m = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
            std::set<const Texture*> drawn;
            double px = 0;
            for (const DrawCmd& c : r.lastDrawList().commands())
                if (c.texture && drawn.insert(c.texture).second) px += double(c.texture->width()) * c.texture->height();
            std::printf("create %.2f ms, first step %.2f ms, first render %.2f ms, %zu draws, %zu pictures of "
                        "%.2f Mpx drawn, %zu pictures loaded\n",
                        m(t1 - t0), m(t2 - t1), m(t3 - t2), r.lastDrawList().size(), drawn.size(), px / 1e6,
                        TextureCache::get().size());
        }
        return true;
    }
    if (mode == "--child-switches") {
        int n = std::atoi(arg.c_str());
        GameApplication app;
        // Drawn every frame, as in the window: decoded pictures are most of the memory.
        Renderer r(960, 640);
        RunnerHooks::shared().afterFrame.push_back([&r] { r.renderRunningScene(); });
        auto runner = launchGame(app);
        runner->advance(8.0);
        double at100 = 0;
        for (int i = 0; i < n; ++i) {
            Animations::runScene(screens::createScene(kScreens[size_t(i) % std::size(kScreens)]));
            runner->advance(0.5);
            if (i == 99) at100 = peakMB();
        }
        std::printf("%.2f %.2f\n", at100, peakMB());
        return true;
    }
    return false;
}

}  // namespace bench
