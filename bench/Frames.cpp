// Frames: the renderer against pixman on the same draw lists, recorded from the real game
// (chapter 2's busiest frame, the map as it comes in, a fade) and from synthetic scenes of
// 100 to 3000 pictures of 128 x 128, unscaled, scaled and turned. The project repaints the
// whole frame each time (its dirty regions are measured apart, on a frame where nothing
// moved). Columns: project and peer in ms a frame (medians), their ratio, the goal.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/PixmanPeer.h"
#include "bench/Support.h"
#include "engine/assets/Texture.h"
#include "engine/backend/headless/RunnerOptions.h"
#include "engine/core/Random.h"
#include "engine/director/Director.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

using namespace eng;
using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct StoryFrames {
    DrawList busiest;   // chapter 2, the frame with the most primitives
    DrawList mapIn;     // the map's first frame of its own
    DrawList fade;      // a frame under a transition's half-way cover
};

// Plays the chapter-2 script with a renderer drawing every frame, and keeps three lists.
const StoryFrames& storyFrames() {
    static StoryFrames* frames = [] {
        auto* f = new StoryFrames();
        GameApplication app;
        auto runner = bench::launchGame(app);
        Renderer r(960, 640);
        bool mapSeen = false;
        RunnerHooks::shared().afterFrame.push_back([&] {
            r.renderRunningScene();
            const DrawList& list = r.lastDrawList();
            std::string scene = runner->activeSceneName();
            if (scene.rfind("GamePlayScence", 0) == 0 && list.size() > f->busiest.size()) f->busiest = list;
            if (!mapSeen && scene == "GamePlaySceneSelection" && !Director::get().isInTransition()) {
                f->mapIn = list;
                mapSeen = true;
            }
            // The busiest frame under a translucent cover over the whole frame.
            if (list.size() > f->fade.size() && Director::get().isInTransition()) {
                const DrawCmd& last = list[list.size() - 1];
                if (last.kind == DrawCmd::Kind::Fill && last.box == PixelBox{0, 0, 960, 640} &&
                    last.color.a > 0.2f && last.color.a < 0.8f)
                    f->fade = list;
            }
        });
        std::string error;
        runner->runScript(bench::readFile(bench::chapterScript(2)), error);
        RunnerHooks::shared().afterFrame.pop_back();
        if (std::getenv("PELORA_BENCH_DETAIL"))
            for (const DrawList* l : {&f->busiest, &f->mapIn, &f->fade}) {
                int copy = 0, shifted = 0, scaled = 0, turned = 0, faded = 0, other = 0;
                for (const DrawCmd& c : l->commands()) {
                    if (c.kind != DrawCmd::Kind::Texture) { ++other; continue; }
                    if (c.opacity < 1.f || !(c.tint == Color3{})) ++faded;
                    if (c.world.b != 0.f || c.world.c != 0.f) { ++turned; continue; }
                    double sx = c.world.a * c.dst.size.width / c.src.size.width;
                    double sy = -c.world.d * c.dst.size.height / c.src.size.height;
                    if (std::fabs(sx - 1) > 1e-6 || std::fabs(sy - 1) > 1e-6) { ++scaled; continue; }
                    Rect b = c.world.apply(c.dst);
                    bool whole = std::fabs(b.minX() - std::round(b.minX())) < 1e-4 && std::fabs(b.minY() - std::round(b.minY())) < 1e-4;
                    ++(whole ? copy : shifted);
                }
                std::fprintf(stderr, "%zu draws: %d copies, %d unscaled off whole pixels, %d scaled, %d turned, %d faded or tinted, %d other\n",
                             l->size(), copy, shifted, scaled, turned, faded, other);
            }
        return f;
    }();
    return *frames;
}

// A picture with a soft round edge, like the placeholders of the pack.
Texture* disc(int size, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> px(size_t(size) * size * 4);
    float c = size / 2.f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float d = std::hypot(x + 0.5f - c, y + 0.5f - c) / c;
            uint8_t a = d >= 1.f ? 0 : d > 0.9f ? uint8_t((1.f - d) * 10.f * 255.f) : 255;
            uint8_t* p = &px[(size_t(y) * size + x) * 4];
            p[0] = uint8_t(r ^ (x & 16 ? 40 : 0)); p[1] = g; p[2] = b; p[3] = a;
        }
    return Texture::createFromRGBA(size, size, px.data());
}

enum class Kind { Unscaled, Scaled, Rotated };

// A background and n sprites of 128 x 128 spread over the frame, recorded by a render.
Scene* syntheticScene(int n, Kind kind) {
    Director::get().setDesignResolution({960, 640});
    Scene* scene = Scene::create();
    std::vector<uint8_t> bg(960 * 640 * 4);
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 960; ++x) {
            uint8_t* p = &bg[(size_t(y) * 960 + x) * 4];
            p[0] = uint8_t(x / 4); p[1] = uint8_t(y / 3); p[2] = 128; p[3] = 255;
        }
    Sprite* back = Sprite::createWithTexture(Texture::createFromRGBA(960, 640, bg.data()));
    back->setAnchorPoint({0, 0});
    scene->addChild(back, -1);
    Random rnd(7);
    std::vector<Texture*> pics;
    for (int i = 0; i < 16; ++i) pics.push_back(disc(128, uint8_t(rnd.nextInt() & 255), uint8_t(rnd.nextInt() & 255), 200));
    for (int i = 0; i < n; ++i) {
        Sprite* s = Sprite::createWithTexture(pics[size_t(i) % pics.size()]);
        s->setPosition(std::round(rnd.range(0, 960)), std::round(rnd.range(0, 640)));
        if (kind == Kind::Scaled) s->setScale(rnd.range(0.6f, 1.4f));
        if (kind == Kind::Rotated) s->setRotation(rnd.range(-180, 180));
        scene->addChild(s);
    }
    return scene;
}

DrawList record(Scene* scene) {
    Renderer r(960, 640);
    r.render(scene);
    return r.lastDrawList();
}

// Project (threads as the game uses them), project on one thread, and pixman, in turn.
void compare(benchmark::State& state, const DrawList& list, double goal) {
#ifdef PELORA_HAVE_PIXMAN
    if (list.empty()) {
        state.SkipWithError("no draw list recorded");
        return;
    }
    Renderer project(960, 640), single(960, 640);
    single.setWorkerThreads(0);
    PixmanPeer peer(list, 960, 640);
    std::vector<double> p, s, q;
    for (auto _ : state) {
        auto t0 = Clock::now();
        project.renderList(list);
        auto t1 = Clock::now();
        single.renderList(list);
        auto t2 = Clock::now();
        peer.draw();
        auto t3 = Clock::now();
        benchmark::DoNotOptimize(project.pixels());
        benchmark::DoNotOptimize(peer.frame());
        p.push_back(ms(t1 - t0));
        s.push_back(ms(t2 - t1));
        q.push_back(ms(t3 - t2));
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    bench::report(state, bench::median(p), bench::median(q), goal);
    state.counters["one_thread"] = bench::median(s);
    state.counters["draws"] = double(list.size());
#else
    (void)list;
    (void)goal;
    state.SkipWithError("built without pixman");
#endif
}

void BM_Frame_Chapter2Busiest(benchmark::State& state) { compare(state, storyFrames().busiest, 0.5); }
void BM_Frame_MapEntering(benchmark::State& state) { compare(state, storyFrames().mapIn, 0.5); }
void BM_Frame_Fade(benchmark::State& state) { compare(state, storyFrames().fade, 0.5); }

void BM_Synthetic(benchmark::State& state, Kind kind, double goal) {
    Scene* scene = syntheticScene(int(state.range(0)), kind);
    scene->retain();
    DrawList list = record(scene);
    compare(state, list, goal);
    scene->release();
}
void BM_Synthetic_Unscaled(benchmark::State& state) { BM_Synthetic(state, Kind::Unscaled, 0.5); }
void BM_Synthetic_Scaled(benchmark::State& state) { BM_Synthetic(state, Kind::Scaled, 0.5); }
void BM_Synthetic_Rotated(benchmark::State& state) { BM_Synthetic(state, Kind::Rotated, 0.25); }

// Nothing moved: the project's whole render (walk, record, compare, no pixel) against
// pixman drawing the frame again.
void BM_Frame_NothingMoved(benchmark::State& state) {
#ifdef PELORA_HAVE_PIXMAN
    Scene* scene = syntheticScene(300, Kind::Scaled);
    scene->retain();
    Renderer r(960, 640);
    r.render(scene);
    PixmanPeer peer(r.lastDrawList(), 960, 640);
    std::vector<double> p, q;
    uint64_t touched = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        r.render(scene);
        auto t1 = Clock::now();
        peer.draw();
        auto t2 = Clock::now();
        touched += r.pixelsTouched();
        p.push_back(ms(t1 - t0));
        q.push_back(ms(t2 - t1));
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    bench::report(state, bench::median(p), bench::median(q), 0.05);
    state.counters["one_thread"] = bench::median(p);
    state.counters["draws"] = double(r.lastDrawList().size());
    if (touched != 0) state.SkipWithError("an unchanged frame wrote pixels");
    scene->release();
#else
    state.SkipWithError("built without pixman");
#endif
}

#define FRAME_BENCH(fn) BENCHMARK(fn)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5)
FRAME_BENCH(BM_Frame_Chapter2Busiest);
FRAME_BENCH(BM_Frame_MapEntering);
FRAME_BENCH(BM_Frame_Fade);
FRAME_BENCH(BM_Frame_NothingMoved);
FRAME_BENCH(BM_Synthetic_Unscaled)->Arg(100)->Arg(300)->Arg(1000)->Arg(3000);
FRAME_BENCH(BM_Synthetic_Scaled)->Arg(100)->Arg(300)->Arg(1000)->Arg(3000);
FRAME_BENCH(BM_Synthetic_Rotated)->Arg(100)->Arg(300)->Arg(1000)->Arg(3000);

}  // namespace
