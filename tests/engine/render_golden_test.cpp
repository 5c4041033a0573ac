// The renderer against pictures worked out by hand from the geometry of each scene: for
// every pixel wholly inside or wholly outside an expected shape the colour must match;
// pixels an edge passes through are not judged.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

#include "engine/assets/Texture.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/assets_test_support.h"

using namespace eng;

namespace {

// Channels are ints, so they can be compared with frame bytes by signed difference. There is no
// alpha here: check() asks for an alpha of 255 at each pixel it judges, so an expected colour is
// the one left after blending onto an opaque frame.
struct Rgb {
    int r, g, b;
};
constexpr Rgb kBlack{0, 0, 0}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255},
    kWhite{255, 255, 255};

// Expected colour at a frame point (x right, y down, in pixels).
using Expected = std::function<Rgb(float x, float y)>;

// Closed on all four sides. The points check() passes lie 0.02, 0.5 and 0.98 into a pixel, so a
// box side on a whole number is never hit exactly; a side on a half, such as 29.5, is hit and
// counts as inside.
bool inBox(float x, float y, float x0, float y0, float x1, float y1) {
    return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

Texture* solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    auto img = asset_test::solidImage(w, h, r, g, b);
    return Texture::createFromRGBA(w, h, img.rgba.data());
}

// 16 x 16: top-left red, top-right green, bottom-left blue, bottom-right white.
Texture* quadrants() {
    // Only the three colour bytes are overwritten below, so alpha stays as solidImage() left it.
    Image img = asset_test::solidImage(16, 16, 0, 0, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            Rgb c = y < 8 ? (x < 8 ? kRed : kGreen) : (x < 8 ? kBlue : kWhite);
            uint8_t* p = &img.rgba[(y * 16 + x) * 4];
            p[0] = uint8_t(c.r); p[1] = uint8_t(c.g); p[2] = uint8_t(c.b);
        }
    return Texture::createFromRGBA(16, 16, img.rgba.data());
}

// Positions are in design units with y counted up from the bottom, while Expected counts y down
// from the top. In a 64 high frame, a 16 x 8 sprite with its bottom-left corner at {10, 20} covers
// rows 64 - 20 - 8 = 36 to 44.
Sprite* sprite(Texture* t, Vec2 pos, Vec2 anchor = {0.5f, 0.5f}) {
    Sprite* s = Sprite::createWithTexture(t);
    s->setPosition(pos);
    s->setAnchorPoint(anchor);
    return s;
}

// One scene and its expected picture. The fields are filled in order by brace initialisation, and
// the trailing ones may be left out, so a new field belongs at the end with a default or the
// existing case tables shift.
struct Golden {
    const char* name;
    std::function<void(Node* root)> build;
    Expected expected;
    // The frame may have another shape than the design area, which is then stretched to fit. A
    // frame of 128 x 32 over the 64 x 64 design doubles x and halves y: a square from 16 to 48
    // lands at 32 to 96 across and 8 to 24 down.
    int frameW = 64, frameH = 64;
    Size design{64, 64};
    // Largest difference allowed in each colour channel, to absorb rounding in blending; alpha
    // gets no such allowance.
    int tolerance = 2;
};

class RenderGoldenTest : public asset_test::EngineStateTest {
protected:
    // Renders the case and compares; answers how many pixels were judged non-black.
    void check(const Golden& g) {
        SCOPED_TRACE(g.name);
        Node* root = Node::create();
        g.build(root);
        Renderer r(g.frameW, g.frameH);
        r.setDesignSize(g.design);
        r.render(root);
        int judgedColoured = 0, wrong = 0;
        // Sample offsets inside a pixel, kept just short of its borders. With a shape edge at x =
        // 24, pixel 23 is sampled up to 23.98 and pixel 24 from 24.02, so both are judged although
        // they touch the edge.
        const float sub[3] = {0.02f, 0.5f, 0.98f};
        for (int y = 0; y < g.frameH; ++y)
            for (int x = 0; x < g.frameW; ++x) {
                std::optional<Rgb> want;
                bool mixed = false;
                for (float sy : sub)
                    for (float sx : sub) {
                        Rgb c = g.expected(x + sx, y + sy);
                        // The first of the nine samples sets the wanted colour, and one that
                        // differs marks the pixel as crossed by an edge. Comparison is exact, so
                        // an expected function must return flat colours: a gradient would leave
                        // its pixels unjudged.
                        if (!want) want = c;
                        else if (want->r != c.r || want->g != c.g || want->b != c.b) mixed = true;
                    }
                if (mixed) continue;
                const uint8_t* p = r.pixelAt(x, y);
                // Alpha must be 255 even under a half-transparent sprite, because it is blended
                // onto an opaque frame.
                bool ok = std::abs(p[0] - want->r) <= g.tolerance && std::abs(p[1] - want->g) <= g.tolerance &&
                          std::abs(p[2] - want->b) <= g.tolerance && p[3] == 255;
                // The short circuit means only bad pixels raise the count. The first five are
                // printed in full, and the total is reported by the check after the loops, which
                // keeps a wholly wrong picture from flooding the log.
                if (!ok && ++wrong <= 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(p[0]) << "," << int(p[1])
                                  << "," << int(p[2]) << "," << int(p[3]) << " but should be " << want->r << ","
                                  << want->g << "," << want->b;
                // Counts pixels that ought to be coloured, whatever was drawn. Without it, a case
                // whose shape lies off the frame or is all edges would pass against an empty
                // picture.
                if (want->r || want->g || want->b) ++judgedColoured;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(judgedColoured, 0) << "the case must show something";
    }
};

TEST_F(RenderGoldenTest, SpritesLandWhereTheirTransformSays) {
    // A 20 x 20 square turned by 45 degrees reaches half its diagonal, 10 * sqrt(2) or about
    // 14.14, along each axis. That makes it the set of points whose |dx| + |dy| stays within that
    // length.
    const float s2 = std::sqrt(2.f);
    Golden cases[] = {
        {"anchored at the bottom-left",
         [](Node* root) { root->addChild(sprite(solid(16, 8, 255, 0, 0), {10, 20}, {0, 0})); },
         [](float x, float y) { return inBox(x, y, 10, 36, 26, 44) ? kRed : kBlack; }},
        {"centred by the default anchor",
         [](Node* root) { root->addChild(sprite(solid(16, 8, 255, 0, 0), {32, 32})); },
         [](float x, float y) { return inBox(x, y, 24, 28, 40, 36) ? kRed : kBlack; }},
        {"turned 90 degrees clockwise and doubled about its left middle",
         [](Node* root) {
             // The 20 x 10 picture becomes 40 x 20 and its right side points down. It runs from y
             // = 32 to 72, past the frame's end at 64, so any lower limit from 64 on, such as the
             // 80 below, describes the same visible part.
             Sprite* s = sprite(solid(20, 10, 255, 0, 0), {32, 32}, {0, 0.5f});
             s->setRotation(90);
             s->setScale(2);
             root->addChild(s);
         },
         [](float x, float y) { return inBox(x, y, 22, 32, 42, 80) ? kRed : kBlack; }},
        {"turned 45 degrees",
         [](Node* root) {
             Sprite* s = sprite(solid(20, 20, 255, 0, 0), {32, 32});
             s->setRotation(45);
             root->addChild(s);
         },
         [s2](float x, float y) { return std::fabs(x - 32) + std::fabs(y - 32) <= 10 * s2 ? kRed : kBlack; }},
        {"scaled unevenly",
         [](Node* root) {
             Sprite* s = sprite(solid(10, 10, 0, 255, 0), {32, 32});
             // 10 x 10 becomes 30 x 5 about the centre: x from 17 to 47, y from 29.5 to 34.5. Rows
             // 29 and 34 are cut by the edges and are not judged within the box's width.
             s->setScale(3.f, 0.5f);
             root->addChild(s);
         },
         [](float x, float y) { return inBox(x, y, 17, 29.5f, 47, 34.5f) ? kGreen : kBlack; }},
        {"through the parent chain",
         [](Node* root) {
             // Worked through: mid's origin is at 10 + 2 * 1 = 12, the sprite's corner at 12 + 2 *
             // 4 = 20, and its 8 units become 16. That gives 20 to 36 in x, and 20 to 36 counted
             // upwards, which is rows 28 to 44.
             Node* parent = Node::create();
             parent->setPosition(10, 10);
             parent->setScale(2);
             Node* mid = Node::create();
             mid->setPosition(1, 1);
             parent->addChild(mid);
             mid->addChild(sprite(solid(8, 8, 0, 0, 255), {4, 4}, {0, 0}));
             root->addChild(parent);
         },
         [](float x, float y) { return inBox(x, y, 20, 28, 36, 44) ? kBlue : kBlack; }},
        {"a texture rectangle shows only its part",
         [](Node* root) {
             Sprite* s = sprite(quadrants(), {32, 32});
             // The rectangle is in texels with y counted down from the picture's top, so this one
             // picks the green quarter. The sprite takes the rectangle's size, and its anchor
             // centres those 8 x 8 units: 28 to 36.
             s->setTextureRect({8, 0, 8, 8});
             root->addChild(s);
         },
         [](float x, float y) { return inBox(x, y, 28, 28, 36, 36) ? kGreen : kBlack; }},
        {"the picture's top is up",
         [](Node* root) { root->addChild(sprite(quadrants(), {32, 32})); },
         [](float x, float y) {
             if (!inBox(x, y, 24, 24, 40, 40)) return kBlack;
             return y < 32 ? (x < 32 ? kRed : kGreen) : (x < 32 ? kBlue : kWhite);
         }},
        {"flipped in x",
         [](Node* root) {
             Sprite* s = sprite(quadrants(), {32, 32});
             // Flipping swaps left and right inside the same box; the sprite does not move.
             s->setFlippedX(true);
             root->addChild(s);
         },
         [](float x, float y) {
             if (!inBox(x, y, 24, 24, 40, 40)) return kBlack;
             return y < 32 ? (x < 32 ? kGreen : kRed) : (x < 32 ? kWhite : kBlue);
         }},
        {"the design area is stretched onto a frame of another shape",
         [](Node* root) { root->addChild(sprite(solid(32, 32, 255, 0, 0), {32, 32})); },
         [](float x, float y) { return inBox(x, y, 32, 8, 96, 24) ? kRed : kBlack; }, 128, 32},
    };
    for (const Golden& g : cases) check(g);
}

TEST_F(RenderGoldenTest, OpacityTintAndVisibility) {
    Golden cases[] = {
        {"half opacity over black",
         [](Node* root) {
             Sprite* s = sprite(solid(16, 16, 255, 0, 0), {32, 32});
             // 128 / 255 of full red over black leaves 128.
             s->setOpacity(128);
             root->addChild(s);
         },
         [](float x, float y) { return inBox(x, y, 24, 24, 40, 40) ? Rgb{128, 0, 0} : kBlack; }},
        {"opacity multiplies down the tree",
         [](Node* root) {
             // The factors multiply: 255 * (128 / 255) * (128 / 255) is about 64.
             Node* parent = Node::create();
             parent->setOpacity(128);
             Sprite* s = sprite(solid(16, 16, 255, 255, 255), {32, 32});
             s->setOpacity(128);
             parent->addChild(s);
             root->addChild(parent);
         },
         [](float x, float y) { return inBox(x, y, 24, 24, 40, 40) ? Rgb{64, 64, 64} : kBlack; }},
        {"half-transparent over a picture",
         [](Node* root) {
             root->addChild(sprite(solid(16, 16, 0, 0, 255), {32, 32}));
             Sprite* s = sprite(solid(16, 16, 255, 0, 0), {32, 32});
             // Red adds 64 and the blue beneath keeps 255 - 64 = 191.
             s->setOpacity(64);
             root->addChild(s);
         },
         [](float x, float y) { return inBox(x, y, 24, 24, 40, 40) ? Rgb{64, 0, 191} : kBlack; }},
        {"the node colour tints the picture",
         [](Node* root) {
             Sprite* s = sprite(solid(16, 16, 255, 255, 255), {32, 32});
             s->setColor({255, 128, 0});
             root->addChild(s);
         },
         [](float x, float y) { return inBox(x, y, 24, 24, 40, 40) ? Rgb{255, 128, 0} : kBlack; }},
        {"turned, scaled, half opaque and tinted over a picture",
         [](Node* root) {
             // This picture fills the whole frame, so the expected colour outside the turned
             // square is blue and not black.
             root->addChild(sprite(solid(64, 64, 0, 0, 255), {32, 32}));
             Sprite* s = sprite(solid(16, 16, 255, 255, 255), {32, 32});
             s->setRotation(30);
             s->setScale(1.5f);
             s->setOpacity(128);
             s->setColor({255, 0, 0});
             root->addChild(s);
         },
         [](float x, float y) {
             // The square's own frame: turned back by 30 degrees about the centre.
             const float c = std::cos(30 * 3.14159265f / 180), n = std::sin(30 * 3.14159265f / 180);
             // dy is flipped so that it grows upwards, as in the scene. u and v are then distances
             // along the square's own sides, each at most 8 * 1.5 = 12. The middle of its right
             // side, at dx = 10.39 and dy = -6, gives u = 9 + 3 = 12 and v = 0.
             float dx = x - 32, dy = 32 - y;
             float u = c * dx - n * dy, v = n * dx + c * dy;
             return std::fabs(u) <= 12 && std::fabs(v) <= 12 ? Rgb{128, 0, 127} : kBlue;
         }},
        {"an invisible parent hides its subtree",
         [](Node* root) {
             Node* parent = Node::create();
             parent->setVisible(false);
             parent->addChild(sprite(solid(16, 16, 255, 0, 0), {32, 32}));
             root->addChild(parent);
             // A visible sprite is needed as well: check() fails a case in which no coloured pixel
             // is expected.
             root->addChild(sprite(solid(4, 4, 0, 255, 0), {10, 10}));
         },
         [](float x, float y) { return inBox(x, y, 8, 52, 12, 56) ? kGreen : kBlack; }},
    };
    for (const Golden& g : cases) check(g);
}

TEST_F(RenderGoldenTest, DrawOrderFollowsLocalThenGlobalZ) {
    Golden cases[] = {
        {"higher local z on top whatever the order of arrival",
         [](Node* root) {
             // The two squares overlap from x = 30 to 34, and only that strip tells the orders
             // apart.
             root->addChild(sprite(solid(20, 20, 255, 0, 0), {24, 32}), 1);
             root->addChild(sprite(solid(20, 20, 0, 255, 0), {40, 32}), 0);
         },
         [](float x, float y) {
             // The shape expected on top is tested first, so the order of these tests is the
             // reverse of the paint order. The same holds for the other cases here.
             if (inBox(x, y, 14, 22, 34, 42)) return kRed;
             if (inBox(x, y, 30, 22, 50, 42)) return kGreen;
             return kBlack;
         }},
        {"equal z: later arrival on top",
         [](Node* root) {
             root->addChild(sprite(solid(20, 20, 255, 0, 0), {24, 32}));
             root->addChild(sprite(solid(20, 20, 0, 255, 0), {40, 32}));
         },
         [](float x, float y) {
             if (inBox(x, y, 30, 22, 50, 42)) return kGreen;
             if (inBox(x, y, 14, 22, 34, 42)) return kRed;
             return kBlack;
         }},
        {"a negative z child is drawn below its parent",
         [](Node* root) {
             Sprite* parent = sprite(solid(20, 20, 255, 0, 0), {32, 32});
             // {10, 10} is measured from the parent's bottom-left corner and is therefore the
             // centre of the 20 x 20 parent. The 40 x 40 child shows as a green border of 10
             // pixels around the red.
             Sprite* under = sprite(solid(40, 40, 0, 255, 0), {10, 10});
             parent->addChild(under, -1);
             root->addChild(parent);
         },
         [](float x, float y) {
             if (inBox(x, y, 22, 22, 42, 42)) return kRed;
             if (inBox(x, y, 12, 12, 52, 52)) return kGreen;  // child space starts at the parent's corner
             return kBlack;
         }},
        {"global z lifts a node over everything drawn after it",
         [](Node* root) {
             Sprite* lifted = sprite(solid(6, 6, 0, 0, 255), {32, 32});
             // By local order the blue square would be hidden: its parent sits at -5 and the red
             // square, which covers it entirely, at 3. It can show only if global z is compared
             // before the tree order.
             lifted->setGlobalZOrder(1);
             Node* deep = Node::create();
             deep->addChild(lifted);
             root->addChild(deep, -5);
             root->addChild(sprite(solid(20, 20, 255, 0, 0), {32, 32}), 3);
         },
         [](float x, float y) {
             if (inBox(x, y, 29, 29, 35, 35)) return kBlue;
             if (inBox(x, y, 22, 22, 42, 42)) return kRed;
             return kBlack;
         }},
    };
    for (const Golden& g : cases) check(g);
}

TEST_F(RenderGoldenTest, ProgressTimersShowTheirPart) {
    // For a bar, the midpoint is the side the fill starts from and the change rate picks the axis
    // that grows. Midpoint {1, 0.5} with rate {1, 0} at 25% of 20 units shows the rightmost 5,
    // from x = 37 to 42. The case tables capture this lambda by reference, so they must be used
    // before the test returns.
    auto timer = [](ProgressTimer::Type type, Vec2 mid, Vec2 rate, float pct, Size size) {
        ProgressTimer* t = ProgressTimer::create(Sprite::createWithTexture(
            solid(int(size.width), int(size.height), 255, 255, 255)));
        t->setType(type);
        t->setMidpoint(mid);
        t->setBarChangeRate(rate);
        t->setPercentage(pct);
        t->setPosition(32, 32);
        return t;
    };
    Golden cases[] = {
        {"a bar filling from the left at 50%",
         [&](Node* root) { root->addChild(timer(ProgressTimer::Type::Bar, {0, 0.5f}, {1, 0}, 50, {20, 10})); },
         [](float x, float y) { return inBox(x, y, 22, 27, 32, 37) ? kWhite : kBlack; }},
        {"a bar filling from the right at 25%",
         [&](Node* root) { root->addChild(timer(ProgressTimer::Type::Bar, {1, 0.5f}, {1, 0}, 25, {20, 10})); },
         [](float x, float y) { return inBox(x, y, 37, 27, 42, 37) ? kWhite : kBlack; }},
        {"a bar growing upwards at 50%",
         [&](Node* root) { root->addChild(timer(ProgressTimer::Type::Bar, {0.5f, 0}, {0, 1}, 50, {20, 10})); },
         [](float x, float y) { return inBox(x, y, 22, 32, 42, 37) ? kWhite : kBlack; }},
        {"a radial sweep of a quarter, clockwise from twelve",
         [&](Node* root) { root->addChild(timer(ProgressTimer::Type::Radial, {0.5f, 0.5f}, {1, 1}, 25, {20, 20})); },
         [](float x, float y) { return inBox(x, y, 32, 22, 42, 32) ? kWhite : kBlack; }},
        {"a full bar",
         [&](Node* root) { root->addChild(timer(ProgressTimer::Type::Bar, {0, 0.5f}, {1, 0}, 100, {20, 10})); },
         [](float x, float y) { return inBox(x, y, 22, 27, 42, 37) ? kWhite : kBlack; }},
    };
    for (const Golden& g : cases) check(g);

    // At 0% nothing shows.
    Node* root = Node::create();
    // Rendered directly, since check() insists on some coloured pixel. The timer's picture is
    // white, so reading the red byte of each pixel is enough to find any of it.
    root->addChild(timer(ProgressTimer::Type::Bar, {0, 0.5f}, {1, 0}, 0, {20, 10}));
    Renderer r(64, 64);
    r.setDesignSize({64, 64});
    r.render(root);
    for (int i = 0; i < 64 * 64; ++i) ASSERT_EQ(r.pixels()[i * 4], 0);
}

TEST_F(RenderGoldenTest, EachRenderStartsFromBlackEvenAfterAFullFrameBackground) {
    // The same renderer must serve all three renders: what is tested is what one frame leaves
    // behind for the next.
    Renderer r(64, 64);
    r.setDesignSize({64, 64});
    Node* root = Node::create();
    Sprite* bg = sprite(solid(64, 64, 0, 255, 0), {0, 0}, {0, 0});
    root->addChild(bg);
    r.render(root);
    EXPECT_EQ(r.pixelAt(0, 0)[1], 255);
    EXPECT_EQ(r.pixelAt(63, 63)[1], 255);
    // Scaling is about the bottom-left anchor, so the sprite now covers columns 0 to 32 and rows
    // 32 to 64. Pixel (5, 5) is uncovered and (5, 60) is still under it.
    bg->setScale(0.5f);  // now covers only the lower-left quarter
    r.render(root);
    EXPECT_EQ(r.pixelAt(5, 5)[1], 0) << "the last frame's background must not show through";
    EXPECT_EQ(r.pixelAt(5, 60)[1], 255);
    bg->setOpacity(200);  // covering but not opaque: blended over black
    bg->setScale(1.f);
    r.render(root);
    EXPECT_NEAR(r.pixelAt(5, 5)[1], 200, 1);
}

TEST_F(RenderGoldenTest, BilinearSamplingBlendsNeighbouringTexels) {
    // Two texels, black and white, stretched 16 times: texel centres at x = 24 and x = 40.
    uint8_t px[8] = {0, 0, 0, 255, 255, 255, 255, 255};
    Node* root = Node::create();
    Sprite* s = Sprite::createWithTexture(Texture::createFromRGBA(2, 1, px));
    s->setAnchorPoint({0, 0});
    s->setPosition(16, 28);
    // Two texels become 32 pixels, x from 16 to 48, and the height becomes 8, rows 28 to 36; the
    // row read below, 32, lies inside.
    s->setScale(16, 8);
    root->addChild(s);
    Renderer r(64, 64);
    r.setDesignSize({64, 64});
    r.render(root);
    int y = 32;
    int last = -1;
    for (int x = 16; x < 48; ++x) {
        float c = x + 0.5f;
        // Up to the first texel centre and beyond the last the colour is held flat; between them
        // it rises in a straight line. Pixel 31 has its centre at 31.5 and wants 255 * 7.5 / 16,
        // about 119.5.
        float want = c <= 24 ? 0 : c >= 40 ? 255 : 255 * (c - 24) / 16;
        int got = r.pixelAt(x, y)[0];
        EXPECT_NEAR(got, want, 2.0) << "x " << x;
        // The tolerance of 2 would let small dips through, so the ramp must also never fall.
        // Starting last at -1 lets the first pixel be 0.
        EXPECT_GE(got, last);
        last = got;
    }
}

TEST_F(RenderGoldenTest, DegenerateTransformsDrawNothingAndDoNotCrash) {
    Node* root = Node::create();
    // The two sprites without area are red and the other pictures green. The final loop reads only
    // the red byte, so a huge green shape that does cover the frame is no failure.
    Sprite* zero = sprite(solid(8, 8, 255, 0, 0), {32, 32});
    zero->setScale(0);
    Sprite* flat = sprite(solid(8, 8, 255, 0, 0), {32, 32});
    flat->setScale(1, 0);
    Sprite* huge = sprite(solid(8, 8, 0, 255, 0), {32, 32});
    huge->setScale(1e20f);
    // A NaN coordinate makes every ordered comparison false, so bounds tests in the renderer
    // cannot be relied on to sort this sprite out by accident.
    Sprite* nan = sprite(solid(8, 8, 0, 255, 0), {std::nanf(""), 3});
    Sprite* far = sprite(solid(8, 8, 0, 255, 0), {1e9f, -1e9f});
    Sprite* empty = Sprite::create();
    // Turned and far too big: its rows reach billions of pixels to each side.
    Sprite* turnedHuge = sprite(solid(8, 8, 0, 255, 0), {-3e8f, 5e8f});
    turnedHuge->setRotation(33);
    turnedHuge->setScale(1e9f, 3e8f);
    ProgressTimer* radial = ProgressTimer::create(sprite(solid(8, 8, 0, 255, 0), {0, 0}));
    radial->setType(ProgressTimer::Type::Radial);
    radial->setPercentage(40);
    radial->setPosition(2e9f, -1e9f);
    radial->setRotation(-71);
    radial->setScale(4e8f);
    // The list type is spelled out because the elements mix Sprite and ProgressTimer pointers,
    // from which no common type would be deduced.
    for (Node* n : std::initializer_list<Node*>{zero, flat, huge, nan, far, empty, turnedHuge, radial})
        root->addChild(n);
    Renderer r(64, 64);
    r.setDesignSize({64, 64});
    r.render(root);
    for (int i = 0; i < 64 * 64; ++i) ASSERT_EQ(r.pixels()[i * 4], 0) << "no red from a flattened sprite";
}

TEST_F(RenderGoldenTest, ShapesReachingFarPastTheFrameAreClipped) {
    // A texture rectangle a billion texels wide on a frame stretched 17 times across:
    // each row's span lies billions of pixels out, beyond what an int holds.
    for (bool radial : {false, true}) {
        // Both passes use the same geometry, first as a plain sprite and then wrapped in a radial
        // timer, so each kind of drawing meets the oversized spans.
        Node* root = Node::create();
        Sprite* s = sprite(solid(8, 8, 0, 255, 0), {-50, 106.863f});
        s->setTextureRect({2, 2, 1e9f, 50});
        // Two whole turns leave the shape where it was, though the angle is not zero.
        s->setRotation(-720);
        if (radial) {
            ProgressTimer* t = ProgressTimer::create(s);
            t->setType(ProgressTimer::Type::Radial);
            t->setPercentage(60);
            t->setPosition(-50, 106.863f);
            t->setRotation(-720);
            root->addChild(t);
        } else {
            root->addChild(s);
        }
        Renderer r(17, 66);
        // One design unit spans 17 pixels, so the billion units of width reach about 17 billion
        // pixels, against a limit near 2.1 billion for a 32-bit int.
        r.setDesignSize({1, 124.016f});
        r.render(root);
        // Getting here without a crash is the main result; the pixel only confirms that the frame
        // is still opaque.
        EXPECT_EQ(r.pixelAt(0, 0)[3], 255);
    }
}

TEST_F(RenderGoldenTest, FrameConvertsToStraightAlphaPicture) {
    Renderer r(2, 1);
    // The fourth argument makes the frame transparent. render() would start from opaque black and
    // leave every alpha at 255, hence the clear() and drawTree() pair in its place.
    r.clear(0, 0, 0, 0);
    Node* root = Node::create();
    Sprite* s = Sprite::createWithTexture(solid(1, 1, 200, 100, 50));
    s->setOpacity(128);
    s->setAnchorPoint({0, 0});
    r.setDesignSize({2, 1});
    // Draw without clearing so the frame stays transparent around the sprite.
    r.drawTree(s, r.viewTransform(), 1.f);
    (void)root;
    Image img = r.toImage();
    // Colour multiplied by its alpha would read about 200 * 128 / 255 = 100 here; straight alpha
    // gives back the full 200, with the opacity held in byte 3 alone.
    EXPECT_NEAR(img.rgba[0], 200, 2);
    EXPECT_NEAR(img.rgba[1], 100, 2);
    EXPECT_NEAR(img.rgba[2], 50, 2);
    EXPECT_NEAR(img.rgba[3], 128, 1);
    // Byte 7 is the alpha of the second pixel, which the 1 x 1 sprite does not reach, so it keeps
    // the cleared value.
    EXPECT_EQ(img.rgba[7], 0);
}

}  // namespace
