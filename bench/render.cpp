// One frame of a busy scene at 960 x 640: the budget is under 4 ms on one core, and no
// slower than compositing the same sprites with pixman.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/assets/Texture.h"
#include "engine/core/Random.h"
#include "engine/director/Director.h"
#include "engine/render/Renderer.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

#ifdef PELORA_HAVE_PIXMAN
#include <pixman.h>
#endif

using namespace eng;

namespace {

// A picture with a soft round edge, like the placeholders of the pack.
Texture* disc(int size, uint8_t r, uint8_t g, uint8_t b) {
    // Four bytes a pixel, red first. Widening to size_t before multiplying keeps the arithmetic
    // out of int.
    std::vector<uint8_t> px(size_t(size) * size * 4);
    float c = size / 2.f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Distance from the centre as a fraction of the radius, taken at the pixel's middle
            // (hence the 0.5).
            float d = std::hypot(x + 0.5f - c, y + 0.5f - c) / c;
            // Solid up to 0.9 of the radius, then a straight fall to zero at the rim: d = 0.95
            // gives 0.05 * 10 * 255, about 127. The corners, beyond 1, are clear.
            uint8_t a = d >= 1.f ? 0 : d > 0.9f ? uint8_t((1.f - d) * 10.f * 255.f) : 255;
            uint8_t* p = &px[(size_t(y) * size + x) * 4];
            // The XOR changes red in every other band of 16 columns, so the disc has stripes
            // instead of one flat colour.
            p[0] = uint8_t(r ^ (x & 16 ? 40 : 0)); p[1] = g; p[2] = b; p[3] = a;
        }
    Texture* t = Texture::newFromRGBA(size, size, px.data());
    return t;
}

Texture* backgroundTexture() {
    std::vector<uint8_t> px(960 * 640 * 4);
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 960; ++x) {
            uint8_t* p = &px[(size_t(y) * 960 + x) * 4];
            // x / 4 reaches 239 and y / 3 reaches 213, so both ramps fit a byte without wrapping.
            // Alpha is 255 throughout: the background is opaque.
            p[0] = uint8_t(x / 4); p[1] = uint8_t(y / 3); p[2] = 128; p[3] = 255;
        }
    return Texture::newFromRGBA(960, 640, px.data());
}

// Builds the scene that the benchmarks draw, from a fixed seed, and holds a reference on it and on
// each texture until destruction. The extras come after the sprites, so the sprites are made the
// same way with or without them, and the sprites-only renderer and pixman runs get the same work.
struct BusyScene {
    Scene* scene = nullptr;
    std::vector<Texture*> textures;
    std::vector<Sprite*> sprites;  // the ones pixman composites too

    explicit BusyScene(bool withExtras) {
        Director::get().setDesignResolution({960, 640});
        Director::get().setFrameSize({960, 640});
        scene = Scene::create();
        // Matched by the release in the destructor; it keeps the scene, and with it the plain
        // pointers in `sprites`, valid for the whole benchmark.
        scene->retain();
        Random rnd(7);
        Texture* bg = backgroundTexture();
        textures.push_back(bg);
        Sprite* back = Sprite::createWithTexture(bg);
        // With its anchor in the corner, the 960 x 640 picture covers the frame from the origin; z
        // -1 puts it behind the discs, which start at 0.
        back->setAnchorPoint({0, 0});
        scene->addChild(back, -1);
        sprites.push_back(back);
        // Characters and props: turned and scaled.
        for (int i = 0; i < 40; ++i) {
            // A texture for each sprite, so no two discs share source pixels.
            Texture* t = disc(128, uint8_t(rnd.nextInt() & 255), uint8_t(rnd.nextInt() & 255), 200);
            textures.push_back(t);
            Sprite* s = Sprite::createWithTexture(t);
            s->setPosition(rnd.range(60, 900), rnd.range(60, 580));
            s->setRotation(rnd.range(-40, 40));
            s->setScale(rnd.range(0.6f, 1.4f));
            scene->addChild(s, i);
            sprites.push_back(s);
        }
        // Buttons: upright, unscaled, on whole points.
        for (int i = 0; i < 12; ++i) {
            Texture* t = disc(96, 250, 200, uint8_t(i * 20));
            textures.push_back(t);
            Sprite* s = Sprite::createWithTexture(t);
            s->setPosition(float(60 + i * 76), 580);
            scene->addChild(s, 50);
            sprites.push_back(s);
        }
        // Without extras the scene is never handed to the director; the benchmarks pass it
        // straight to the renderer.
        if (!withExtras) return;
        Texture* barTex = disc(400, 40, 220, 40);
        textures.push_back(barTex);
        ProgressTimer* bar = ProgressTimer::create(Sprite::createWithTexture(barTex));
        bar->setType(ProgressTimer::Type::Bar);
        bar->setMidpoint({0, 0.5f});
        bar->setBarChangeRate({1, 0});
        bar->setPercentage(50);
        bar->setPosition(480, 100);
        // Squashes the 400-pixel disc to 40 points high, so the bar is also a scaled draw.
        bar->setScale(1.f, 0.1f);
        scene->addChild(bar, 60);
        for (int i = 0; i < 3; ++i) {
            ParticleSystem::Config c;
            c.maxParticles = 80;
            c.life = 1.f;
            c.speed = 120;
            c.speedVariance = 60;
            c.angleVariance = 180;
            c.startSize = 14;
            c.endSize = 4;
            c.startColor = {255, 230, 90, 255};
            ParticleSystem* p = ParticleSystem::createWithConfig(c);
            p->setPosition(200.f + 280.f * i, 320);
            scene->addChild(p, 70);
        }
        Director::get().runWithScene(scene);
        // 40 steps of 1/30 s make 1.33 s, longer than the 1 s particle life, so timing starts with
        // the emitters well under way.
        for (int i = 0; i < 40; ++i) Director::get().mainLoop(1.f / 30.f);  // particles out
    }
    // The textures go last, after the scene and the director have been let go, because the sprites
    // draw from them.
    ~BusyScene() {
        scene->release();
        Director::reset();
        for (Texture* t : textures) t->release();
    }
};

// Nothing advances between iterations, so the same frame is drawn each time and only rendering is
// measured.
void BM_RenderBusyScene(benchmark::State& state) {
    BusyScene busy(true);
    Renderer r(960, 640);
    for (auto _ : state) {
        r.render(busy.scene);
        benchmark::DoNotOptimize(r.pixels());
    }
    state.counters["nodes"] = double(r.drawnNodes());
}
BENCHMARK(BM_RenderBusyScene)->Unit(benchmark::kMillisecond);

void BM_UpdateAndRenderBusyScene(benchmark::State& state) {
    BusyScene busy(true);
    Renderer r(960, 640);
    for (auto _ : state) {
        // The director's step is inside the timed loop, so this measures a whole game frame:
        // particles move, then the scene is drawn.
        Director::get().mainLoop(1.f / 30.f);
        r.render(busy.scene);
        benchmark::DoNotOptimize(r.pixels());
    }
}
BENCHMARK(BM_UpdateAndRenderBusyScene)->Unit(benchmark::kMillisecond);

void BM_RenderSpritesOnly(benchmark::State& state) {
    BusyScene busy(false);
    Renderer r(960, 640);
    for (auto _ : state) {
        r.render(busy.scene);
        benchmark::DoNotOptimize(r.pixels());
    }
}
BENCHMARK(BM_RenderSpritesOnly)->Unit(benchmark::kMillisecond);

#ifdef PELORA_HAVE_PIXMAN
// The same sprites with the same transforms, bilinear, premultiplied over.
void BM_PixmanSpritesOnly(benchmark::State& state) {
    BusyScene busy(false);
    Renderer r(960, 640);
    // Wraps the renderer's own buffer instead of a second one, so r.clear() below clears what
    // pixman draws on. The stride is in bytes.
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8b8g8r8, 960, 640,
                                                   reinterpret_cast<uint32_t*>(r.pixels()), 960 * 4);
    // One sprite ready to composite: its image, the frame-to-texel transform and its box in frame
    // pixels, already cut to the frame.
    struct Src {
        pixman_image_t* img;
        pixman_transform_t xf;
        int x0, y0, w, h;
    };
    std::vector<Src> srcs;
    Affine view = r.viewTransform();
    for (Sprite* s : busy.sprites) {
        Texture* t = s->getTexture();
        Affine world = view * s->getNodeToWorldTransform();
        // Frame pixel -> node space -> texel (rows from the top).
        Affine inv = world.inverse();
        float h = float(t->height());
        // Texture rows count from the top and node y from the bottom, so row = h - y: b and d
        // change sign and ty becomes h - ty. A point at y = h lands on row 0.
        Affine toTex{inv.a, -inv.b, inv.c, -inv.d, inv.tx, h - inv.ty};
        Src src;
        // The image points at the texture's pixels without copying them. The const_cast only
        // satisfies the signature, since a source is just read.
        src.img = pixman_image_create_bits(PIXMAN_a8b8g8r8, t->width(), t->height(),
                                           reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(t->pixels().data())),
                                           t->width() * 4);
        pixman_transform_init_identity(&src.xf);
        // pixman's rows are (a, c, tx) and (b, d, ty), in 16.16 fixed point; the identity set
        // above supplies the last row.
        src.xf.matrix[0][0] = pixman_double_to_fixed(toTex.a);
        src.xf.matrix[0][1] = pixman_double_to_fixed(toTex.c);
        src.xf.matrix[0][2] = pixman_double_to_fixed(toTex.tx);
        src.xf.matrix[1][0] = pixman_double_to_fixed(toTex.b);
        src.xf.matrix[1][1] = pixman_double_to_fixed(toTex.d);
        src.xf.matrix[1][2] = pixman_double_to_fixed(toTex.ty);
        pixman_image_set_transform(src.img, &src.xf);
        pixman_image_set_filter(src.img, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        Rect box = world.apply(Rect{0, 0, float(t->width()), h});
        // Rounded outwards and clipped: a box from -10.5 to 100.2 gives x0 = 0 and w = 101. One
        // wholly outside ends with a width or height of zero or less and is skipped when drawing.
        src.x0 = std::max(0, int(std::floor(box.minX())));
        src.y0 = std::max(0, int(std::floor(box.minY())));
        src.w = std::min(960, int(std::ceil(box.maxX()))) - src.x0;
        src.h = std::min(640, int(std::ceil(box.maxY()))) - src.y0;
        srcs.push_back(src);
    }
    for (auto _ : state) {
        r.clear();
        // The source offset repeats the destination's x0, y0 because the transforms start from
        // frame pixels, not from the corner of the box.
        for (const Src& s : srcs)
            if (s.w > 0 && s.h > 0)
                pixman_image_composite32(PIXMAN_OP_OVER, s.img, nullptr, dst, s.x0, s.y0, 0, 0,
                                         s.x0, s.y0, s.w, s.h);
        benchmark::DoNotOptimize(r.pixels());
    }
    // These images refer to pixels owned by `busy` and `r`, so they are dropped while both still
    // exist.
    for (Src& s : srcs) pixman_image_unref(s.img);
    pixman_image_unref(dst);
}
BENCHMARK(BM_PixmanSpritesOnly)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
