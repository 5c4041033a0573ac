// Upright pictures drawn one texel to one pixel are straight copies of texture rows, and
// the renderer finds each row by counting from the first. Pictures placed a hair off whole
// pixels, or scaled a hair off one, must still come out as the reference rasterizer draws
// them, row by row: copied where a row is whole, sampled where it is not.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <vector>

#include "engine/assets/Texture.h"
#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "tests/support/ReferenceRaster.h"

using namespace eng;

namespace {

// 24 x 400, every row its own colour (a wrong row shows), see-through at the sides.
Texture* rows(bool opaque) {
    const int w = 24, h = 400;
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * w + x) * 4];
            uint8_t a = opaque || (x > 2 && x < w - 4) ? 255 : x < 2 ? 0 : 140;
            p[0] = uint8_t(y * 5);
            p[1] = uint8_t(y >> 1);
            p[2] = uint8_t(x * 9);
            p[3] = a;
        }
    return Texture::createFromRGBA(w, h, px.data());
}

float up(float v, int steps) {
    for (int i = 0; i < steps; ++i) v = std::nextafter(v, 1e9f);
    return v;
}

struct Placement {
    const char* name;
    float y;
    float scaleY;
};
void PrintTo(const Placement& p, std::ostream* os) { *os << "y " << p.y << ", scale " << p.scaleY; }

class RenderCopiesTest : public ::testing::TestWithParam<Placement> {
protected:
    void SetUp() override { Engine::reset(); }
    void TearDown() override { Engine::reset(); }
};

TEST_P(RenderCopiesTest, RowsFoundByCountingAreTheRowsOfTheReference) {
    const Placement& p = GetParam();
    for (bool opaque : {false, true}) {
        SCOPED_TRACE(opaque ? "opaque picture" : "see-through picture");
        Node* root = Node::create();
        root->retain();
        Sprite* s = Sprite::createWithTexture(rows(opaque));
        s->setAnchorPoint({0, 0});
        s->setPosition(100, p.y);
        s->setScaleY(p.scaleY);
        root->addChild(s);
        for (int helpers : {0, 3}) {
            SCOPED_TRACE(helpers);
            Renderer r(960, 640);
            r.setWorkerThreads(helpers);
            r.render(root);
            reference::Raster ref(960, 640);
            ref.render(r.lastDrawList());
            const uint8_t* a = r.pixels();
            const uint8_t* b = reinterpret_cast<const uint8_t*>(ref.pixels());
            int wrong = 0, firstWrong = -1;
            for (int i = 0; i < 960 * 640; ++i)
                if (std::memcmp(a + 4 * i, b + 4 * i, 4) != 0 && wrong++ == 0) firstWrong = i;
            EXPECT_EQ(wrong, 0) << "first at (" << firstWrong % 960 << ", " << firstWrong / 960 << ")";
        }
        root->release();
    }
}

INSTANTIATE_TEST_SUITE_P(
    NearWholeRows, RenderCopiesTest,
    ::testing::Values(Placement{"whole_rows", 100.f, 1.f},
                      Placement{"one_float_step_off_at_300", up(300.f, 1), 1.f},
                      Placement{"three_float_steps_off_at_20", up(20.f, 3), 1.f},
                      Placement{"half_a_pixel_off", 100.5f, 1.f},
                      Placement{"scaled_one_float_step_above_one", 100.f, up(1.f, 1)},
                      Placement{"scaled_four_float_steps_above_one", 100.f, up(1.f, 4)},
                      Placement{"drifting_a_tenth_of_a_row", 100.f, 1.00025f},
                      Placement{"drifting_one_whole_row", 100.f, 1.0025f},
                      // Whole rows at the first and the last row drawn, but every other row
                      // between (or two texture rows a frame row).
                      Placement{"twice_as_tall_on_half_pixels", 100.5f, 2.f},
                      Placement{"half_as_tall_on_quarter_pixels", 100.25f, 0.5f},
                      Placement{"upside_down", 500.f, -1.f},
                      Placement{"partly_off_the_frame", -150.f, 1.f}),
    [](const ::testing::TestParamInfo<Placement>& info) { return std::string(info.param.name); });

}  // namespace
