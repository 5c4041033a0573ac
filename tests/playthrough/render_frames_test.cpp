// Every storyboard script played with the renderer drawing every frame as a window
// would (dirty regions, row bands on worker threads), each tenth frame compared with the
// same primitives replayed through the rasterizer as it stood before those (kept in
// tests/support/ReferenceRaster): the mean difference stays within half a level per
// channel, and pixels that nothing scaled or turned covers are equal. A frame whose
// primitives did not change is left exactly as it was, with no pixel written.
#include <cctype>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/backend/headless/RunnerOptions.h"
#include "engine/render/Renderer.h"
#include "tests/support/GameHarness.h"
#include "tests/support/ReferenceRaster.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

// True for a primitive that samples between texels: turned, or scaled.
bool resamples(const DrawCmd& c) {
    if (c.kind == DrawCmd::Kind::Dot) return false;
    if (c.world.b != 0.f || c.world.c != 0.f) return true;
    if (c.kind == DrawCmd::Kind::Fill) return false;
    float sx = std::abs(c.world.a) * c.dst.size.width, sy = std::abs(c.world.d) * c.dst.size.height;
    return std::abs(sx - c.src.size.width) > 1e-3f || std::abs(sy - c.src.size.height) > 1e-3f;
}

struct Comparison {
    double meanDiff = 0;     // per channel, over the whole frame
    size_t strictWrong = 0;  // differing pixels outside every resampling primitive
    size_t wrong = 0;
};

Comparison compare(const Renderer& r, const reference::Raster& ref) {
    const int w = r.width(), h = r.height();
    std::vector<uint8_t> loose(size_t(w) * h, 0);
    for (const DrawCmd& c : r.lastDrawList().commands()) {
        if (!resamples(c)) continue;
        for (int y = c.box.y0; y < c.box.y1; ++y)
            std::fill(loose.begin() + y * w + c.box.x0, loose.begin() + y * w + c.box.x1, 1);
    }
    Comparison out;
    uint64_t sum = 0;
    const uint8_t* a = r.pixels();
    const uint8_t* b = reinterpret_cast<const uint8_t*>(ref.pixels());
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        if (std::memcmp(a + 4 * i, b + 4 * i, 4) == 0) continue;
        ++out.wrong;
        if (!loose[i]) ++out.strictWrong;
        for (int k = 0; k < 4; ++k) sum += uint64_t(std::abs(int(a[4 * i + k]) - int(b[4 * i + k])));
    }
    out.meanDiff = double(sum) / (double(w) * h * 4);
    return out;
}

std::vector<fs::path> storyboardScripts() {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(fs::path(PELORA_SOURCE_DIR) / "tests/playthrough/scripts"))
        if (e.path().extension() == ".txt") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

class RenderFramesTest : public GameHarness, public ::testing::WithParamInterface<fs::path> {
protected:
    void TearDown() override {
        if (hooked_) RunnerHooks::shared().afterFrame.pop_back();
        GameHarness::TearDown();
    }

    // Draws every frame from now on; `check` runs after each.
    void drawEveryFrame(Renderer& r, std::function<void()> check) {
        RunnerHooks::shared().afterFrame.push_back([&r, check = std::move(check)] {
            r.renderRunningScene();
            check();
        });
        hooked_ = true;
    }

    bool hooked_ = false;
};

TEST_P(RenderFramesTest, DrawsTheFramesOfTheReferenceRasterizer) {
    const fs::path script = GetParam();
    {
        launch();
        Renderer r(960, 640);
        r.setWorkerThreads(3);
        reference::Raster ref(960, 640);
        std::vector<uint8_t> before;
        int frames = 0, compared = 0, unchanged = 0, failures = 0;
        double worst = 0;
        uint64_t repainted = 0;
        drawEveryFrame(r, [&] {
            ++frames;
            if (!r.frameChanged()) {
                ++unchanged;
                EXPECT_EQ(r.pixelsTouched(), 0u);
                if (before.size() == size_t(r.width()) * r.height() * 4 &&
                    std::memcmp(before.data(), r.pixels(), before.size()) != 0 && ++failures <= 3)
                    ADD_FAILURE() << "frame " << frames << " drew the same primitives but changed";
            }
            for (const PixelBox& b : r.changedBoxes()) repainted += uint64_t(b.area());
            before.assign(r.pixels(), r.pixels() + size_t(r.width()) * r.height() * 4);
            if (frames % 10 != 0) return;
            ++compared;
            ref.render(r.lastDrawList());
            Comparison c = compare(r, ref);
            worst = std::max(worst, c.meanDiff);
            if ((c.meanDiff > 0.5 || c.strictWrong > 0) && ++failures <= 3)
                ADD_FAILURE() << "frame " << frames << " (t=" << now() << ", " << sceneName()
                              << "): mean difference " << c.meanDiff << ", " << c.wrong << " pixels differ, "
                              << c.strictWrong << " of them where nothing is scaled or turned";
        });
        std::ifstream in(script);
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        ASSERT_TRUE(run().runScript(text.str(), error, script.filename().string())) << error;
        RunnerHooks::shared().afterFrame.pop_back();
        hooked_ = false;
        EXPECT_GE(compared, frames / 10 - 1) << "every tenth frame is compared";
        std::printf("%s: %d frames, %d compared, %d unchanged, %.1f%% of the pixels repainted, worst mean difference %.3f\n",
                    script.stem().c_str(), frames, compared, unchanged, 100.0 * double(repainted) / (double(frames) * 960 * 640), worst);
        RecordProperty("worst_mean_difference", std::to_string(worst));
    }
}

INSTANTIATE_TEST_SUITE_P(Storyboard, RenderFramesTest, ::testing::ValuesIn(storyboardScripts()),
                         [](const ::testing::TestParamInfo<fs::path>& info) {
                             std::string name = info.param.stem().string();  // "back-key" -> "back_key"
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
