// The renderer's side of bench_pelora's BM_ChapterOneEveryFrameDrawn, built for node
// (`cmake --build build-wasm --target chapter_frames`, then `node --no-experimental-fetch
// build-wasm/platform/web/chapter_frames.js PACK SCRIPT [ROUNDS [HELPERS]]`): the chapter's
// playthrough script and 2 s more, every frame drawn at 960 x 640 on the calling thread
// (as the page draws; HELPERS band helpers where threads exist), each renderRunningScene
// timed. The same wasm code as the page's, without a browser, so that it can be profiled
// (`node --cpu-prof`; built with --profiling-funcs) and compared with the native bench row
// by row. Prints the median, mean and p95 of the frames, and the frame checksum, which
// must match the native build's for the same frames.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "engine/assets/FileUtils.h"
#include "engine/backend/headless/HeadlessRunner.h"
#include "engine/backend/headless/RunnerOptions.h"
#include "engine/core/AppIdentity.h"
#include "engine/core/EventLog.h"
#include "engine/render/Renderer.h"
#include "platform/desktop/DesktopPlatform.h"

namespace fs = std::filesystem;
using namespace eng;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: chapter_frames PACK SCRIPT [ROUNDS [HELPERS]]\n");
        return 2;
    }
    AppIdentity::setName("pelora");
    FileUtils::get().setResourceRoot(argv[1]);
    std::ifstream in(argv[2]);
    std::stringstream script;
    script << in.rdbuf();
    int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    // As the page draws by default (band helpers as the machine offers; none without
    // threads) unless a number is given (0: the calling thread alone, the bench's row).
    int helpers = argc > 4 ? std::atoi(argv[4]) : -1;
    fs::path data = fs::temp_directory_path() / "pelora-wasm-frames";
    for (int round = 0; round < rounds; ++round) {
        std::vector<double> ms;
        uint64_t sum = 0;
        fs::remove_all(data);
        fs::create_directories(data);
        platform::DesktopPlatform platformSide;
        platformSide.install();
        GameApplication app;
        RunnerOptions options;
        options.headless = true;
        options.dataDir = data.string();
        Renderer renderer(960, 640);
        if (helpers >= 0) renderer.setWorkerThreads(helpers);
        auto& hooks = RunnerHooks::shared().afterFrame;
        hooks.push_back([&] {
            auto t0 = std::chrono::steady_clock::now();
            renderer.renderRunningScene();
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            const uint32_t* p = reinterpret_cast<const uint32_t*>(renderer.pixels());
            for (int i = 0; i < 960 * 640; i += 97) sum = sum * 31 + p[i];
        });
        {
            HeadlessRunner runner(options);
            EventLog::shared().setOutput(nullptr);
            runner.start(app);
            std::string error;
            if (!runner.runScript(script.str(), error)) {
                std::fprintf(stderr, "script failed: %s\n", error.c_str());
                return 1;
            }
            runner.advance(2.0);
        }
        hooks.pop_back();
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        double total = 0;
        for (double m : sorted) total += m;
        std::printf("round %d: %zu frames, draw median %.3f ms, mean %.3f ms, p95 %.3f ms, checksum %016llx\n",
                    round + 1, sorted.size(), sorted.empty() ? 0 : sorted[sorted.size() / 2],
                    sorted.empty() ? 0 : total / double(sorted.size()),
                    sorted.empty() ? 0 : sorted[sorted.size() * 95 / 100], (unsigned long long)sum);
    }
    return 0;
}
