// Drawing every frame of chapter 1 (the script of the playthrough test, from launch, and
// the storyboard's 2 s after it) at 960 x 640: the desktop's side of the web page's frame
// time, with the default band helpers (helpers:-1) and on the calling thread alone
// (helpers:0, as the page without threads draws). The browser test prints the page's
// figures for the same frames ("chapter 1 frames"); tools/web/frames.py runs both and
// prints them side by side.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "engine/core/EventLog.h"
#include "engine/backend/headless/HeadlessRunner.h"
#include "engine/backend/headless/RunnerOptions.h"
#include "engine/render/Renderer.h"
#include "platform/desktop/DesktopPlatform.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

void BM_ChapterOneEveryFrameDrawn(benchmark::State& state) {
    std::ifstream in(std::string(PELORA_SOURCE_DIR) + "/tests/playthrough/scripts/chapter1.txt");
    std::stringstream script;
    script << in.rdbuf();
    fs::path data = fs::temp_directory_path() / "pelora-bench-frames";
    std::vector<double> ms;
    for (auto _ : state) {
        fs::remove_all(data);
        fs::create_directories(data);
        platform::DesktopPlatform platformSide;
        platformSide.install();
        GameApplication app;
        RunnerOptions options;
        options.headless = true;
        options.dataDir = data.string();
        Renderer renderer(960, 640);
        if (state.range(0) >= 0) renderer.setWorkerThreads(int(state.range(0)));
        auto& hooks = RunnerHooks::shared().afterFrame;
        hooks.push_back([&] {
            auto t0 = std::chrono::steady_clock::now();
            renderer.renderRunningScene();
            benchmark::DoNotOptimize(renderer.pixels());
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        });
        {
            HeadlessRunner runner(options);
            EventLog::shared().setOutput(nullptr);
            runner.start(app);
            std::string error;
            if (!runner.runScript(script.str(), error)) state.SkipWithError(error.c_str());
            runner.advance(2.0);
        }
        hooks.pop_back();
    }
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double m : ms) sum += m;
    state.counters["frames"] = double(ms.size()) / double(state.iterations());
    state.counters["drawMeanMs"] = ms.empty() ? 0 : sum / double(ms.size());
    state.counters["drawMedianMs"] = ms.empty() ? 0 : ms[ms.size() / 2];
    state.counters["drawP95Ms"] = ms.empty() ? 0 : ms[ms.size() * 95 / 100];
}
BENCHMARK(BM_ChapterOneEveryFrameDrawn)->ArgName("helpers")->Arg(-1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace


