#include "engine/render/Renderer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <atomic>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

// The inner loops are built twice, plain SSE2 and with AVX2 encodings (three-operand
// forms, fewer register copies); the loader picks the one the processor runs. Not under
// ThreadSanitizer: the loader's choice runs before the sanitizer's runtime has started,
// and the instrumented resolver crashes the program before main.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define ENG_SIMD_CLONES __attribute__((noinline, target_clones("avx2", "default")))
#else
#define ENG_SIMD_CLONES __attribute__((noinline))
#endif

#include "engine/assets/FileUtils.h"
#include "engine/assets/Texture.h"
#include "engine/assets/TextureCache.h"
#include "engine/core/Engine.h"
#include "engine/core/View.h"
#include "engine/render/Bands.h"
#include "engine/render/PixelOps.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Stage.h"

namespace eng {

static_assert(std::endian::native == std::endian::little, "pixels are packed as little-endian RGBA");

namespace {
// Rounding without a library call per row (the default x86-64 target has no rounding
// instruction). Callers keep |x| far below 2^62.
inline double ceilFast(double x) {
    double t = double(int64_t(x));
    return t < x ? t + 1.0 : t;
}
inline int64_t roundFast(double x) { return int64_t(x < 0 ? x - 0.5 : x + 0.5); }
}  // namespace

Renderer::Renderer(int width, int height) {
    resize(width, height);
    // Something will draw: pictures loaded from now on start decoding at once.
    TextureCache::get().setDecodeAhead(true);
}

void Renderer::resize(int width, int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    blank_ = true;
    frameKnown_ = false;
    shown_.clear();
}

Size Renderer::designSize() const {
    if (design_.width > 0.f && design_.height > 0.f) return design_;
    Size d = Engine::get().view().getDesignResolution();
    if (d.width <= 0.f || d.height <= 0.f) return {float(width_), float(height_)};
    return d;
}

Affine Renderer::viewTransform() const {
    Size d = designSize();
    Affine v;
    v.a = float(width_) / d.width;
    v.d = -float(height_) / d.height;
    v.ty = float(height_);
    return v;
}

namespace {

// Fills rows [y0, y1), columns [x0, x1) of a frame with one pixel.
void fillBox(uint32_t* frame, int width, const PixelBox& b, uint32_t p) {
    for (int y = b.y0; y < b.y1; ++y) {
        uint32_t* f = frame + size_t(y) * size_t(width) + b.x0;
        size_t i = 0, n = size_t(b.x1 - b.x0);
#if defined(__SSE2__)
        const __m128i v = _mm_set1_epi32(int(p));
        for (; i + 16 <= n; i += 16) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(f + i), v);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(f + i + 4), v);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(f + i + 8), v);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(f + i + 12), v);
        }
#endif
        for (; i < n; ++i) f[i] = p;
    }
}

// The frame pixels whose centres can lie in the node-space rectangle dst mapped by world
// (what rasterize visits), within a width x height frame.
PixelBox coverBox(const Rect& dst, const Affine& world, int width, int height) {
    if (!(dst.size.width > 0.f) || !(dst.size.height > 0.f)) return {};
    double det = double(world.a) * world.d - double(world.b) * world.c;
    if (!(std::fabs(det) > 1e-12) || !std::isfinite(det)) return {};  // scale 0: nothing to see
    Rect box = world.apply(dst);
    double fx0 = std::floor(double(box.minX())), fx1 = std::ceil(double(box.maxX()));
    double fy0 = std::floor(double(box.minY())), fy1 = std::ceil(double(box.maxY()));
    if (!(fx1 > 0.0) || !(fy1 > 0.0) || !(fx0 < width) || !(fy0 < height)) return {};
    return {int(std::max(0.0, fx0)), int(std::max(0.0, fy0)), int(std::min(double(width), fx1)),
            int(std::min(double(height), fy1))};
}

PixelBox dotBox(Vec2 centre, float radius, int width, int height) {
    if (!(radius > 0.f)) return {};
    float r = std::min(radius, 4096.f);
    double fx0 = std::floor(centre.x - r), fx1 = std::ceil(centre.x + r);
    double fy0 = std::floor(centre.y - r), fy1 = std::ceil(centre.y + r);
    if (!(fx1 > 0) || !(fy1 > 0) || !(fx0 < width) || !(fy0 < height)) return {};
    return {int(std::max(0.0, fx0)), int(std::max(0.0, fy0)), int(std::min(double(width), fx1)),
            int(std::min(double(height), fy1))};
}

// Where a primitive draws: the frame, the pixels it may write, and a count of writes.
struct Target {
    uint32_t* frame;
    int width, height;
    PixelBox clip;
    uint64_t touched = 0;
};

void drawCommand(const DrawCmd& c, Target& t);

}  // namespace

void Renderer::clear(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    fillBox(wordsToOverwrite(), width_, {0, 0, width_, height_}, px::pack(r, g, b, a));
    frameKnown_ = false;
}

uint8_t* Renderer::frameBytes() const {
    const size_t n = size_t(width_) * size_t(height_);
    if (frame_.size() != n * 4) {
        frame_.resize(n * 4);
        blank_ = true;
    }
    if (blank_) {
        fillBox(reinterpret_cast<uint32_t*>(frame_.data()), width_, {0, 0, width_, height_}, 0xFF000000u);
        blank_ = false;
    }
    return frame_.data();
}

uint32_t* Renderer::wordsToOverwrite() {
    frame_.resize(size_t(width_) * size_t(height_) * 4);
    blank_ = false;
    return reinterpret_cast<uint32_t*>(frame_.data());
}

PixelBytes Renderer::takeFrame() {
    frameBytes();
    PixelBytes out;
    out.swap(frame_);
    resize(width_, height_);
    return out;
}

// --- the walk ------------------------------------------------------------------------------

void Renderer::collect(Node* n, const Affine& parentWorld, float parentOpacity,
                       std::vector<Item>& out, bool& anyGlobalZ) {
    if (!n->isVisible()) return;
    Affine world = parentWorld * n->getNodeToParentTransform();
    float opacity = parentOpacity * (float(n->getOpacity()) / 255.f);
    const auto& kids = n->getChildren();
    size_t i = 0;
    for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i)
        collect(kids[i], world, opacity, out, anyGlobalZ);
    out.push_back({n, world, opacity});
    if (n->getGlobalZOrder() != 0.f) anyGlobalZ = true;
    for (; i < kids.size(); ++i) collect(kids[i], world, opacity, out, anyGlobalZ);
}

void Renderer::drawTree(Node* root, const Affine& parentWorld, float parentOpacity) {
    if (!root) return;
    std::vector<Item> items;
    items.reserve(256);
    bool anyGlobalZ = false;
    collect(root, parentWorld, parentOpacity, items, anyGlobalZ);
    if (anyGlobalZ)
        std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            return a.node->getGlobalZOrder() < b.node->getGlobalZOrder();
        });
    for (const Item& it : items) {
        if (it.opacity <= 0.f) continue;
        it.node->draw(*this, it.world, it.opacity);
        ++drawnNodes_;
    }
}

void Renderer::render(Node* root) {
    drawnNodes_ = 0;
    recorded_.clear();
    recording_ = true;
    Affine view = viewTransform();
    // A transition has no children of its own: it shows one of its scenes under a cover.
    if (auto* s = dynamic_cast<Scene*>(root)) {
        drawTree(s->getShownScene(), view, 1.f);
        uint8_t cover = s->getCoverOpacity();
        if (cover > 0) {
            Color3 c = s->getCoverColor();
            Size d = designSize();
            fillRect({0, 0, d.width, d.height}, view,
                     {c.r / 255.f, c.g / 255.f, c.b / 255.f, cover / 255.f});
        }
    } else {
        drawTree(root, view, 1.f);
    }
    recording_ = false;
    finishRender();
}

void Renderer::renderRunningScene() {
    Stage* stage = Engine::get().stage();
    render(stage ? stage->getRunningScene() : nullptr);
}

void Renderer::finishRender() {
    std::vector<PixelBox> boxes;
    if (frameKnown_ && dirtyRegions_) boxes = DrawList::changes(shown_, recorded_);
    else boxes.push_back({0, 0, width_, height_});
    paint(recorded_, boxes);
    shown_.swap(recorded_);
    recorded_.clear();
    frameKnown_ = true;
    // This frame had every thread for its own pictures; the others loaded with them can
    // now decode in the background.
    TextureCache::get().startDecodingLoaded();
}

void Renderer::renderList(const DrawList& list) {
    paint(list, {{0, 0, width_, height_}});
    frameKnown_ = false;
    TextureCache::get().startDecodingLoaded();
}

void Renderer::submit(const DrawCmd& c) {
    if (c.box.empty()) return;
    if (recording_) {
        recorded_.push(c);
        return;
    }
    // Outside a render: drawn at once over what the frame holds.
    Target t{words(), width_, height_, {0, 0, width_, height_}};
    drawCommand(c, t);
    frameKnown_ = false;
}

void Renderer::paint(const DrawList& list, const std::vector<PixelBox>& boxes) {
    changed_ = boxes;
    touched_ = 0;
    if (boxes.empty()) return;
    // A new frame painted whole needs no clearing first (every box clears its pixels).
    if (blank_ && boxes.size() == 1 && boxes[0].x0 <= 0 && boxes[0].y0 <= 0 && boxes[0].x1 >= width_ &&
        boxes[0].y1 >= height_)
        wordsToOverwrite();
    else
        frameBytes();
    int helpers = workers_ < 0 ? bands::defaultHelpers() : workers_;
    // Pictures drawn for the first time are decoded before the bands share them, several
    // at once (a new screen's first frame decodes all of its pictures).
    std::vector<const Texture*> fresh;
    for (const DrawCmd& c : list.commands())
        if (c.texture && !c.texture->isDecoded()) fresh.push_back(c.texture);
    if (!fresh.empty()) {
        std::sort(fresh.begin(), fresh.end());
        fresh.erase(std::unique(fresh.begin(), fresh.end()), fresh.end());
        // Largest first, so that one big picture does not start last.
        std::sort(fresh.begin(), fresh.end(), [](const Texture* a, const Texture* b) {
            return int64_t(a->width()) * a->height() > int64_t(b->width()) * b->height();
        });
        // The decode-ahead threads take them too, from the small end, while the bands
        // start from the large one (whoever comes second to a picture waits for it).
        for (const Texture* t : fresh) t->decodeAhead(true);
        // The bands hand each thread a stretch of jobs, which would put the largest
        // pictures one after another on one thread: each job takes the next picture instead.
        std::atomic<size_t> next{0};
        bands::run(int(fresh.size()), helpers, [&fresh, &next](int) {
            fresh[next.fetch_add(1, std::memory_order_relaxed)]->decodeQuietly();
        });
        for (const Texture* t : fresh) t->decode();  // reports a failure, here on this thread
    }
    int64_t area = 0;
    for (const PixelBox& b : boxes) area += b.area();
    // Below this a frame is not worth waking a thread for.
    constexpr int64_t kSharedPixels = 64 * 1024;
    // A band walks the whole draw list: below this it would spend more on the walk than
    // on its pixels.
    constexpr int64_t kBandPixels = 16 * 1024;
    if (helpers == 0 || area < kSharedPixels) {
        for (const PixelBox& b : boxes) touched_ += paintBox(list, b, true);
        return;
    }
    // Each box cut into row bands of about the same area, four a thread, so that the busy
    // rows of a frame are shared out too and the last band to finish is a short one (on
    // 15 processors, chapter 2's busiest frame in 32 bands instead of 19: 5-8 % sooner).
    int64_t bandArea = std::max<int64_t>(kBandPixels, area / (4 * (helpers + 1)));
    std::vector<PixelBox> jobs;
    for (const PixelBox& b : boxes) {
        int rows = b.y1 - b.y0;
        int n = int(std::clamp<int64_t>((b.area() + bandArea / 2) / bandArea, 1, rows));
        for (int i = 0; i < n; ++i)
            jobs.push_back({b.x0, b.y0 + rows * i / n, b.x1, b.y0 + rows * (i + 1) / n});
    }
    std::atomic<uint64_t> touched{0};
    bands::run(int(jobs.size()), helpers, [&](int i) {
        touched.fetch_add(paintBox(list, jobs[size_t(i)], true), std::memory_order_relaxed);
    });
    touched_ = touched.load();
}

uint64_t Renderer::paintBox(const DrawList& list, const PixelBox& clip, bool clearFirst) {
    Target t{reinterpret_cast<uint32_t*>(frame_.data()), width_, height_, clip};
    const auto& cmds = list.commands();
    size_t i = 0;
    while (i < cmds.size() && cmds[i].box.intersect(clip).empty()) ++i;
    if (clearFirst) {
        // An opaque, untinted, upright picture over the whole box makes the clear moot.
        bool covered = false;
        if (i < cmds.size()) {
            const DrawCmd& c = cmds[i];
            if (c.kind == DrawCmd::Kind::Texture && c.texture->isOpaque() && c.world.b == 0.f &&
                c.world.c == 0.f && c.tint == Color3{} &&
                px::Modulation::make(c.opacity, c.tint).identity) {
                Rect box = c.world.apply(c.dst);
                covered = box.minX() <= float(clip.x0) && box.minY() <= float(clip.y0) &&
                          box.maxX() >= float(clip.x1) && box.maxY() >= float(clip.y1);
            }
        }
        if (!covered) {
            fillBox(t.frame, width_, clip, 0xFF000000u);
            t.touched += uint64_t(clip.area());
        }
    }
    for (; i < cmds.size(); ++i)
        if (!cmds[i].box.intersect(clip).empty()) drawCommand(cmds[i], t);
    return t.touched;
}

// --- rasterizing -----------------------------------------------------------------------------

namespace {

// Calls shade(row, x0, x1, c0, c1, u, v, du, dv) for each row span [x0, x1) of pixels
// whose centres lie in the node-space rectangle dst, of which [c0, c1) lies inside the
// target's clip; (u, v) is the node-space point at the centre of pixel x0 and (du, dv)
// its change per pixel to the right. The spans are those of the whole frame, so a pixel
// comes out the same whatever the clip.
// An upright primitive's rows in the clip, [y0, y1): every row's span is [x0, x1), of which
// [c0, c1) in the clip, with node-space point (u, v(y)) at the centre of pixel x0 and
// (du, dv) per pixel to the right; row y is drawn when v0 <= vRow(y) < v1, and then
// v(y) = vRow(y) + dv * px.
struct UprightRows {
    int x0, x1, c0, c1, y0, y1;
    double u, du, dv, px, rowV0, rowDv, v0, v1;
    double vRow(int y) const { return rowDv * (y + 0.5) + rowV0; }
};

// No taker for the upright rows: rasterize steps through them itself.
struct StepRows {
    template <class Shade>
    bool operator()(Target&, const UprightRows&, Shade&) const { return false; }
};

template <class Shade, class Rows = StepRows>
void rasterize(Target& tg, const Rect& dst, const Affine& world, Shade&& shade, Rows&& upright = Rows{}) {
    PixelBox full = coverBox(dst, world, tg.width, tg.height);
    PixelBox rows = full.intersect(tg.clip);
    if (rows.empty()) return;
    Affine inv = world.inverse();
    const int xmin = full.x0, xmax = full.x1;
    const double ia = inv.a, ib = inv.b, ic = inv.c, id = inv.d;
    const double u0 = dst.minX(), u1 = dst.maxX(), v0 = dst.minY(), v1 = dst.maxY();
    if (ib == 0.0 && ic == 0.0) {
        // Upright: every row has the same span, and only v changes down the frame. The
        // values are worked out as the general loop below would, to the bit.
        double cu = ic * (rows.y0 + 0.5) + inv.tx;
        double lo = -1e30, hi = 1e30;
        if (ia == 0.0) {
            if (!(cu >= u0 && cu < u1)) return;
        } else {
            double t0 = (u0 - cu) / ia, t1 = (u1 - cu) / ia;
            if (ia > 0) { lo = std::max(lo, t0); hi = std::min(hi, t1); }
            else { lo = std::max(lo, t1); hi = std::min(hi, t0); }
        }
        if (!(hi > lo)) return;
        double s0 = ceilFast(std::clamp(lo - 0.5, double(xmin), double(xmax)));
        double s1 = ceilFast(std::clamp(hi - 0.5, double(xmin), double(xmax)));
        if (!(s0 < s1)) return;
        int x0 = int(s0), x1 = int(s1);
        int c0 = std::max(x0, tg.clip.x0), c1 = std::min(x1, tg.clip.x1);
        if (c0 >= c1) return;
        double px = x0 + 0.5;
        double u = cu + ia * px;
        // A taker may draw all the rows at once (straight copies need no per-row work).
        if (upright(tg, UprightRows{x0, x1, c0, c1, rows.y0, rows.y1, u, ia, ib, px, inv.ty, id, v0, v1}, shade))
            return;
        for (int y = rows.y0; y < rows.y1; ++y) {
            double cv = id * (y + 0.5) + inv.ty;
            if (!(cv >= v0 && cv < v1)) continue;
            tg.touched += uint64_t(c1 - c0);
            shade(tg.frame + size_t(y) * size_t(tg.width), x0, x1, c0, c1, u, cv + ib * px, ia, ib);
        }
        return;
    }
    for (int y = rows.y0; y < rows.y1; ++y) {
        double cy = y + 0.5;
        double cu = ic * cy + inv.tx;  // u at px = 0
        double cv = id * cy + inv.ty;
        double lo = -1e30, hi = 1e30;   // pixel-centre x with u in [u0, u1) and v in [v0, v1)
        auto clip = [&](double k, double c, double a0, double a1) {
            if (k == 0.0) {
                if (!(c >= a0 && c < a1)) hi = lo - 1;
                return;
            }
            double t0 = (a0 - c) / k, t1 = (a1 - c) / k;
            if (k > 0) { lo = std::max(lo, t0); hi = std::min(hi, t1); }
            else { lo = std::max(lo, t1); hi = std::min(hi, t0); }
        };
        clip(ia, cu, u0, u1);
        clip(ib, cv, v0, v1);
        if (!(hi > lo)) continue;
        // Clamped while still doubles: far-off shapes give values no int holds.
        double s0 = ceilFast(std::clamp(lo - 0.5, double(xmin), double(xmax)));
        double s1 = ceilFast(std::clamp(hi - 0.5, double(xmin), double(xmax)));
        if (!(s0 < s1)) continue;
        int x0 = int(s0), x1 = int(s1);
        int c0 = std::max(x0, tg.clip.x0), c1 = std::min(x1, tg.clip.x1);
        if (c0 >= c1) continue;
        tg.touched += uint64_t(c1 - c0);
        double px = x0 + 0.5;
        shade(tg.frame + size_t(y) * size_t(tg.width), x0, x1, c0, c1, cu + ia * px, cv + ib * px, ia, ib);
    }
}

// Texture-space mapping and the per-pixel work shared by the texture primitives.
struct TexSampler {
    const uint32_t* texels;
    int texW;
    int64_t minS, maxS, minT, maxT;  // 16.16 sample bounds (texel indices)
    int lastX, lastY;                // last texel index inside the rectangle
    double sBase, sPerU, tBase, tPerV;  // s = sBase + u * sPerU, t = tBase + v * tPerV
    px::Modulation mod;

    // Without texels it only answers whether anything shows: recording a command must not
    // decode its picture (the paint decodes a frame's new pictures together, in parallel).
    bool setup(const Texture& tex, const Rect& src, const Rect& dst, bool flipX, float opacity,
               Color3 tint, bool withTexels = true) {
        int tw = tex.width(), th = tex.height();
        if (tw <= 0 || th <= 0) return false;
        double x0 = std::clamp(double(src.minX()), 0.0, double(tw));
        double x1 = std::clamp(double(src.maxX()), 0.0, double(tw));
        double y0 = std::clamp(double(src.minY()), 0.0, double(th));
        double y1 = std::clamp(double(src.maxY()), 0.0, double(th));
        if (!(x1 > x0) || !(y1 > y0)) return false;
        texels = withTexels ? reinterpret_cast<const uint32_t*>(tex.pixels().data()) : nullptr;
        texW = tw;
        int ix0 = int(std::floor(x0)), iy0 = int(std::floor(y0));
        lastX = std::max(ix0, int(std::ceil(x1)) - 1);
        lastY = std::max(iy0, int(std::ceil(y1)) - 1);
        minS = int64_t(ix0) << 16; maxS = int64_t(lastX) << 16;
        minT = int64_t(iy0) << 16; maxT = int64_t(lastY) << 16;
        double kx = (x1 - x0) / double(dst.size.width);
        double ky = (y1 - y0) / double(dst.size.height);
        // Texture rows run downwards while node space runs upwards.
        if (!flipX) { sPerU = kx; sBase = x0 - dst.minX() * kx; }
        else { sPerU = -kx; sBase = x1 + dst.minX() * kx; }
        tPerV = -ky;
        tBase = y0 + dst.maxY() * ky;
        mod = px::Modulation::make(opacity, tint);
        return mod.alpha > 0;
    }

    __attribute__((always_inline)) uint32_t sample(int64_t S, int64_t T) const {
        S = std::clamp(S, minS, maxS);
        T = std::clamp(T, minT, maxT);
        int xi = int(S >> 16), yi = int(T >> 16);
        unsigned fx = unsigned(S >> 8) & 0xFF, fy = unsigned(T >> 8) & 0xFF;
        const uint32_t* r0 = texels + size_t(yi) * size_t(texW);
        const uint32_t* r1 = yi < lastY ? r0 + texW : r0;
        int xj = xi < lastX ? xi + 1 : xi;
        if ((fx | fy) == 0) return r0[xi];
        uint32_t top = px::lerp(r0[xi], r0[xj], fx);
        uint32_t bot = px::lerp(r1[xi], r1[xj], fx);
        return px::lerp(top, bot, fy);
    }

    // Samples, modulates and blends the pixels [lo, hi) of a run of n along a row that
    // starts at (S, T) in 16.16 texel coordinates and steps by (dS, dT). Each pixel comes
    // out as it would if the whole run were drawn: the run, not the clip, decides which
    // arithmetic every pixel takes.
    void span(uint32_t* out, int n, int lo, int hi, int64_t S, int64_t T, int64_t dS, int64_t dT) const;
    // Blends the texels [lo, hi) of a run of n one to one (no sampling), likewise.
    void copyRow(uint32_t* out, const uint32_t* in, int n, int lo, int hi) const;

    // Whether a row of n pixels starting at texel column s, stepping ds, takes whole texel
    // columns one to one from column rs; and whether texel row t is a whole row rt. Both
    // together (with no step down the rows) make the row a straight copy of texels.
    bool copiesColumns(double s, double ds, int n, double& rs) const {
        rs = double(roundFast(s));
        return std::fabs(ds - 1.0) * n < 1e-3 && std::fabs(s - rs) < 1e-4 && rs >= double(minS >> 16) &&
               rs + n - 1 <= double(lastX);
    }
    bool copiesRow(double t, double& rt) const {
        rt = double(roundFast(t));
        return std::fabs(t - rt) < 1e-4 && rt >= double(minT >> 16) && rt <= double(lastY);
    }
};

constexpr double kFar = 1e12;  // texels; beyond any texture, still exact in int64 16.16

#if defined(__SSE2__)
// Premultiplied "over" of four pixels whose channels are in 16-bit lanes (two pixels in
// each of lo and hi), rounded like px::over.
inline __m128i overQuad(__m128i lo, __m128i hi, __m128i dst) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i k255 = _mm_set1_epi16(255), k128 = _mm_set1_epi16(128);
    __m128i ial = _mm_sub_epi16(k255, _mm_shufflehi_epi16(_mm_shufflelo_epi16(lo, 0xFF), 0xFF));
    __m128i iah = _mm_sub_epi16(k255, _mm_shufflehi_epi16(_mm_shufflelo_epi16(hi, 0xFF), 0xFF));
    __m128i xl = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(dst, zero), ial), k128);
    __m128i xh = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(dst, zero), iah), k128);
    xl = _mm_srli_epi16(_mm_add_epi16(xl, _mm_srli_epi16(xl, 8)), 8);
    xh = _mm_srli_epi16(_mm_add_epi16(xh, _mm_srli_epi16(xh, 8)), 8);
    return _mm_packus_epi16(_mm_add_epi16(lo, xl), _mm_add_epi16(hi, xh));
}

// Four sampled pixels (channels in 16-bit lanes, two in each of lo and hi), tinted when
// asked, put on `out`: stored as they are when all four are opaque, else blended over.
inline void putQuad(uint32_t* out, __m128i lo, __m128i hi, bool modulate, __m128i mod) {
    if (modulate) {
        lo = _mm_srli_epi16(_mm_mullo_epi16(lo, mod), 8);
        hi = _mm_srli_epi16(_mm_mullo_epi16(hi, mod), 8);
    }
    __m128i src = _mm_packus_epi16(lo, hi);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(src, 24), _mm_set1_epi32(255))) == 0xFFFF) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), src);
        return;
    }
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), overQuad(lo, hi, d));
}

// a + (b - a) * f / 128 in 16-bit lanes, rounded down, for 8-bit channels a, b and 7-bit
// fractions f held as f << kWeightShift. Native code takes it as mulhi((b - a) * 2, f * 256)
// (one instruction); WebAssembly has no 16-bit multiply-high (it becomes two widening
// multiplies and a shuffle), so there the weights stay unscaled and it is a plain
// multiply and arithmetic shift, the same value since |(b - a) * f| < 2^15.
#if defined(__wasm_simd128__)
constexpr int kWeightShift = 0;
inline __m128i lerpEpi16(__m128i a, __m128i b, __m128i w) {
    return _mm_add_epi16(a, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(b, a), w), 7));
}
#else
constexpr int kWeightShift = 8;
inline __m128i lerpEpi16(__m128i a, __m128i b, __m128i w) {
    return _mm_add_epi16(a, _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(b, a), 1), w));
}
#endif
#endif

#if defined(__SSE2__)
// The bilinear inner loop, kept apart with everything in plain arguments so that the
// compiler holds it all in registers. 16.16 coordinates fit 32 bits: textures are at most
// 16384 texels a side. Channels sit in 16-bit lanes: first the two texel columns are
// interpolated vertically at once, then the two results horizontally. Fractions have 7
// bits, and (b - a) * f / 128 is mulhi((b - a) * 2, f * 256), within signed 16 bits; it
// equals floor((a * (128 - f) + b * f) / 128), so colour never exceeds alpha.
ENG_SIMD_CLONES void bilinearSpanSse2(uint32_t* __restrict out, int n,
                                                const uint32_t* __restrict tex, int stride, int S,
                                                int T, int dS, int dT, int s0, int s1, int t0, int t1,
                                                int lx, int ly, int scale, bool tinted, __m128i tintv) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i scalev = _mm_set1_epi16(short(scale));
    for (int i = 0; i < n; ++i, S += dS, T += dT) {
        int Sc = S < s0 ? s0 : S > s1 ? s1 : S;
        int Tc = T < t0 ? t0 : T > t1 ? t1 : T;
        int xi = Sc >> 16, yi = Tc >> 16;
        int fx = (Sc >> 9) & 0x7F, fy = (Tc >> 9) & 0x7F;  // 7-bit fractions
        const uint32_t* r0 = tex + yi * stride + xi;
        int dx = xi < lx ? 1 : 0, dy = yi < ly ? stride : 0;
        uint32_t p00 = r0[0], p01 = r0[dx], p10 = r0[dy], p11 = r0[dy + dx];
        if ((p00 | p01 | p10 | p11) == 0) continue;  // clear texels add nothing
        __m128i a = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(p00)), _mm_cvtsi32_si128(int(p01))), zero);
        __m128i b = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(p10)), _mm_cvtsi32_si128(int(p11))), zero);
        __m128i w = _mm_cvtsi32_si128(fy << kWeightShift | fx << (16 + kWeightShift));  // lanes: fy, fx
        __m128i wy = _mm_shuffle_epi32(_mm_shufflelo_epi16(w, 0x00), 0x00);
        __m128i wx = _mm_shuffle_epi32(_mm_shufflelo_epi16(w, 0x55), 0x00);
        __m128i v = lerpEpi16(a, b, wy);
        __m128i vr = _mm_srli_si128(v, 8);
        __m128i h = lerpEpi16(v, vr, wx);
        if (tinted) h = _mm_srli_epi16(_mm_mullo_epi16(h, tintv), 8);
        else if (scale != 256) h = _mm_srli_epi16(_mm_mullo_epi16(h, scalev), 8);
        uint32_t p = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(h, h)));
        out[i] = px::over(p, out[i]);
    }
}
#endif

#if defined(__wasm_simd128__)
// WebAssembly's own forms of lerpEpi16 (kWeightShift 0) and overQuad, for the loops below
// that use its SIMD operations directly.
__attribute__((always_inline)) inline v128_t lerpWasm(v128_t a, v128_t b, v128_t w) {
    return wasm_i16x8_add(a, wasm_i16x8_shr(wasm_i16x8_mul(wasm_i16x8_sub(b, a), w), 7));
}
__attribute__((always_inline)) inline v128_t overQuadWasm(v128_t lo, v128_t hi, v128_t dst) {
    const v128_t k255 = wasm_i16x8_splat(255), k128 = wasm_i16x8_splat(128);
    v128_t ial = wasm_i16x8_sub(k255, wasm_i16x8_shuffle(lo, lo, 3, 3, 3, 3, 7, 7, 7, 7));
    v128_t iah = wasm_i16x8_sub(k255, wasm_i16x8_shuffle(hi, hi, 3, 3, 3, 3, 7, 7, 7, 7));
    v128_t xl = wasm_i16x8_add(wasm_i16x8_mul(wasm_u16x8_extend_low_u8x16(dst), ial), k128);
    v128_t xh = wasm_i16x8_add(wasm_i16x8_mul(wasm_u16x8_extend_high_u8x16(dst), iah), k128);
    xl = wasm_u16x8_shr(wasm_i16x8_add(xl, wasm_u16x8_shr(xl, 8)), 8);
    xh = wasm_u16x8_shr(wasm_i16x8_add(xh, wasm_u16x8_shr(xh, 8)), 8);
    return wasm_u8x16_narrow_i16x8(wasm_i16x8_add(lo, xl), wasm_i16x8_add(hi, xh));
}
// Samples a and b from their texel pairs [p0 | p1] of the upper and lower row (16-bit
// channels, as loaded), a in the low half; wx and wy hold each one's weights.
__attribute__((always_inline)) inline v128_t twoSamplesWasm(v128_t ta, v128_t tb, v128_t ba, v128_t bb, v128_t wx,
                                                            v128_t wy) {
    v128_t top = lerpWasm(wasm_i64x2_shuffle(ta, tb, 0, 2), wasm_i64x2_shuffle(ta, tb, 1, 3), wx);
    v128_t bot = lerpWasm(wasm_i64x2_shuffle(ba, bb, 0, 2), wasm_i64x2_shuffle(ba, bb, 1, 3), wx);
    return lerpWasm(top, bot, wy);
}
// Eight modulated samples p[0..3] (two pixels each) blended onto out.
__attribute__((always_inline)) inline void storeOctWasm(uint32_t* out, const v128_t* p) {
    const v128_t opaque = wasm_i32x4_splat(int(0xFF000000u));
    v128_t sa = wasm_u8x16_narrow_i16x8(p[0], p[1]), sb = wasm_u8x16_narrow_i16x8(p[2], p[3]);
    if (!wasm_v128_any_true(wasm_v128_or(sa, sb))) return;  // clear: nothing to add
    v128_t oa = wasm_i32x4_eq(wasm_v128_and(sa, opaque), opaque);
    v128_t ob = wasm_i32x4_eq(wasm_v128_and(sb, opaque), opaque);
    if (wasm_i8x16_bitmask(wasm_v128_and(oa, ob)) == 0xFFFF) {
        wasm_v128_store(out, sa);
        wasm_v128_store(out + 4, sb);
        return;
    }
    wasm_v128_store(out, overQuadWasm(p[0], p[1], wasm_v128_load(out)));
    wasm_v128_store(out + 4, overQuadWasm(p[2], p[3], wasm_v128_load(out + 4)));
}
// Each 7-bit fraction of four 16.16 coordinates in both halves of its 32-bit lane.
__attribute__((always_inline)) inline v128_t fractionsWasm(v128_t v) {
    v128_t f = wasm_v128_and(wasm_u32x4_shr(v, 9), wasm_i32x4_splat(0x7F));
    return wasm_v128_or(f, wasm_i32x4_shl(f, 16));
}

// bilinearQuadsSse2's loop eight pixels at a time for WebAssembly, in its own SIMD
// operations: each texel pair is one widening load, the texel offsets are plain integers,
// and two independent halves keep the engine's pipeline busy. The same arithmetic in each
// 16-bit lane, so the same pixels. Answers the pixels done (a multiple of 8).
__attribute__((noinline)) int bilinearOctsWasm(uint32_t* __restrict out, int octs, const uint32_t* __restrict tex,
                                               int stride, int S, int T, int dS, int dT, int scale, bool tinted,
                                               __m128i tint) {
    const v128_t mod = tinted ? wasm_i64x2_shuffle(tint, tint, 0, 0) : wasm_i16x8_splat(short(scale));
    const bool modulate = tinted || scale != 256;
    v128_t Sv = wasm_i32x4_add(wasm_i32x4_splat(S), wasm_i32x4_make(0, dS, 2 * dS, 3 * dS));
    v128_t Tv = wasm_i32x4_add(wasm_i32x4_splat(T), wasm_i32x4_make(0, dT, 2 * dT, 3 * dT));
    const v128_t dS4 = wasm_i32x4_splat(4 * dS), dT4 = wasm_i32x4_splat(4 * dT);
    for (int o = 0; o < octs; ++o, out += 8, S += 8 * dS, T += 8 * dT) {
        const uint32_t* r[8];
        for (int k = 0; k < 8; ++k) r[k] = tex + ((T + k * dT) >> 16) * stride + ((S + k * dS) >> 16);
        v128_t Sb = wasm_i32x4_add(Sv, dS4), Tb = wasm_i32x4_add(Tv, dT4);
        v128_t fxa = fractionsWasm(Sv), fxb = fractionsWasm(Sb);
        v128_t fya = fractionsWasm(Tv), fyb = fractionsWasm(Tb);
        Sv = wasm_i32x4_add(Sb, dS4);
        Tv = wasm_i32x4_add(Tb, dT4);
        v128_t p[4];
        for (int k = 0; k < 4; ++k) {
            v128_t fx = k < 2 ? fxa : fxb, fy = k < 2 ? fya : fyb;
            v128_t wx = k % 2 == 0 ? wasm_i32x4_shuffle(fx, fx, 0, 0, 1, 1) : wasm_i32x4_shuffle(fx, fx, 2, 2, 3, 3);
            v128_t wy = k % 2 == 0 ? wasm_i32x4_shuffle(fy, fy, 0, 0, 1, 1) : wasm_i32x4_shuffle(fy, fy, 2, 2, 3, 3);
            const uint32_t* a = r[2 * k];
            const uint32_t* b = r[2 * k + 1];
            p[k] = twoSamplesWasm(wasm_u16x8_load8x8(a), wasm_u16x8_load8x8(b), wasm_u16x8_load8x8(a + stride),
                                  wasm_u16x8_load8x8(b + stride), wx, wy);
            if (modulate) p[k] = wasm_u16x8_shr(wasm_i16x8_mul(p[k], mod), 8);
        }
        storeOctWasm(out, p);
    }
    return octs * 8;
}
#endif

#if defined(__SSE2__)
// Four pixels at a time where all four texels of every sample lie inside the rectangle,
// so no clamping is needed (the bulk of a sprite). Same arithmetic as bilinearSpanSse2.
ENG_SIMD_CLONES void bilinearQuadsSse2(uint32_t* __restrict out, int quads,
                                                 const uint32_t* __restrict tex, int stride, int S,
                                                 int T, int dS, int dT, int scale, bool tinted,
                                                 __m128i tint) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i m7f = _mm_set1_epi32(0x7F);
    const __m128i mod = tinted ? _mm_unpacklo_epi64(tint, tint) : _mm_set1_epi16(short(scale));
    const bool modulate = tinted || scale != 256;
    __m128i Sv = _mm_add_epi32(_mm_set1_epi32(S), _mm_setr_epi32(0, dS, 2 * dS, 3 * dS));
    __m128i Tv = _mm_add_epi32(_mm_set1_epi32(T), _mm_setr_epi32(0, dT, 2 * dT, 3 * dT));
    const __m128i dS4 = _mm_set1_epi32(4 * dS), dT4 = _mm_set1_epi32(4 * dT);
    const __m128i hiMask = _mm_set1_epi32(int(0xFFFF0000u));
    const __m128i strideOne = _mm_set1_epi32(stride | 1 << 16);
    auto lerp = lerpEpi16;
#if defined(__wasm_simd128__)
    if (quads >= 2) {
        int done = bilinearOctsWasm(out, quads / 2, tex, stride, S, T, dS, dT, scale, tinted, tint);
        out += done;
        Sv = _mm_add_epi32(Sv, _mm_set1_epi32(done * dS));
        Tv = _mm_add_epi32(Tv, _mm_set1_epi32(done * dT));
        quads -= done / 4;
    }
#endif
    for (int q = 0; q < quads; ++q, out += 4, Sv = _mm_add_epi32(Sv, dS4), Tv = _mm_add_epi32(Tv, dT4)) {
        // Texel offsets y * stride + x for the four samples in one multiply-add (both
        // fit 16 bits); each sample's two texels of a row are one 64-bit load.
        __m128i yx = _mm_or_si128(_mm_srli_epi32(Tv, 16), _mm_and_si128(Sv, hiMask));
        alignas(16) int off[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(off), _mm_madd_epi16(yx, strideOne));
        const uint32_t* r0 = tex + off[0];
        const uint32_t* r1 = tex + off[1];
        const uint32_t* r2 = tex + off[2];
        const uint32_t* r3 = tex + off[3];
        // [p00 p01] of samples 0 and 1 -> p00 of both, p01 of both.
        __m128i t01 = _mm_shuffle_epi32(_mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0)),
                                                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r1))), 0xD8);
        __m128i t23 = _mm_shuffle_epi32(_mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r2)),
                                                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r3))), 0xD8);
        __m128i b01 = _mm_shuffle_epi32(_mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0 + stride)),
                                                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r1 + stride))), 0xD8);
        __m128i b23 = _mm_shuffle_epi32(_mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r2 + stride)),
                                                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r3 + stride))), 0xD8);
        __m128i any = _mm_or_si128(_mm_or_si128(t01, t23), _mm_or_si128(b01, b23));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, zero)) == 0xFFFF) continue;  // all clear
        // Weights f << kWeightShift per pixel, spread over its four channel lanes.
        __m128i fx = _mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(Sv, 9), m7f), kWeightShift);
        __m128i fy = _mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(Tv, 9), m7f), kWeightShift);
        fx = _mm_packs_epi32(fx, fx);
        fy = _mm_packs_epi32(fy, fy);
        fx = _mm_unpacklo_epi16(fx, fx);
        fy = _mm_unpacklo_epi16(fy, fy);
        __m128i wxl = _mm_unpacklo_epi32(fx, fx), wxh = _mm_unpackhi_epi32(fx, fx);
        __m128i wyl = _mm_unpacklo_epi32(fy, fy), wyh = _mm_unpackhi_epi32(fy, fy);
        __m128i lo = lerp(lerp(_mm_unpacklo_epi8(t01, zero), _mm_unpackhi_epi8(t01, zero), wxl),
                          lerp(_mm_unpacklo_epi8(b01, zero), _mm_unpackhi_epi8(b01, zero), wxl), wyl);
        __m128i hi = lerp(lerp(_mm_unpacklo_epi8(t23, zero), _mm_unpackhi_epi8(t23, zero), wxh),
                          lerp(_mm_unpacklo_epi8(b23, zero), _mm_unpackhi_epi8(b23, zero), wxh), wyh);
        putQuad(out, lo, hi, modulate, mod);
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
bool haveAvx2();

#define ENG_AVX2 __attribute__((target("avx2"), always_inline)) inline
ENG_AVX2 __m256i lerp256(__m256i a, __m256i b, __m256i w) {
    return _mm256_add_epi16(a, _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(b, a), 1), w));
}
ENG_AVX2 __m128i texelPairs(const uint32_t* r, int a, int b) {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r + a)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r + b)));
}
// Four samples along a row pair, as 16-bit channels placed as bilinearQuadsRowSse2 places
// them: lane 0 holds pixels 0 and 1, lane 1 pixels 2 and 3.
ENG_AVX2 __m256i fourSamples(const uint32_t* row0, const uint32_t* row1, __m128i Sv, __m256i wy, bool modulate,
                             __m256i mod) {
    const __m256i zero = _mm256_setzero_si256();
    alignas(16) int xs[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(xs), _mm_srli_epi32(Sv, 16));
    __m256i t = _mm256_shuffle_epi32(_mm256_set_m128i(texelPairs(row0, xs[2], xs[3]), texelPairs(row0, xs[0], xs[1])), 0xD8);
    __m256i b = _mm256_shuffle_epi32(_mm256_set_m128i(texelPairs(row1, xs[2], xs[3]), texelPairs(row1, xs[0], xs[1])), 0xD8);
    __m128i fx = _mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(Sv, 9), _mm_set1_epi32(0x7F)), 8);
    fx = _mm_packs_epi32(fx, fx);
    fx = _mm_unpacklo_epi16(fx, fx);
    __m256i wx = _mm256_set_m128i(_mm_unpackhi_epi32(fx, fx), _mm_unpacklo_epi32(fx, fx));
    __m256i top = lerp256(_mm256_unpacklo_epi8(t, zero), _mm256_unpackhi_epi8(t, zero), wx);
    __m256i bot = lerp256(_mm256_unpacklo_epi8(b, zero), _mm256_unpackhi_epi8(b, zero), wx);
    __m256i v = lerp256(top, bot, wy);
    if (modulate) v = _mm256_srli_epi16(_mm256_mullo_epi16(v, mod), 8);
    return v;
}

// bilinearQuadsRowSse2's loop eight pixels at a time with AVX2: the same operations in
// each 16-bit lane, so the same pixels. Answers the pixels done (a multiple of 8).
__attribute__((target("avx2"), noinline)) int bilinearOctsRowAvx2(
    uint32_t* __restrict out, int octs, const uint32_t* __restrict row0, const uint32_t* __restrict row1,
    int S, int dS, int wyScaled, int scale, bool tinted, __m128i tint) {
    const __m256i zero = _mm256_setzero_si256();
    const __m128i mod128 = tinted ? _mm_unpacklo_epi64(tint, tint) : _mm_set1_epi16(short(scale));
    const __m256i mod = _mm256_broadcastsi128_si256(mod128);
    const bool modulate = tinted || scale != 256;
    const __m256i wy = _mm256_set1_epi16(short(wyScaled));
    const __m256i k255 = _mm256_set1_epi16(255), k128 = _mm256_set1_epi16(128);
    const __m256i opaque = _mm256_set1_epi32(255);
    __m128i Sv = _mm_add_epi32(_mm_set1_epi32(S), _mm_setr_epi32(0, dS, 2 * dS, 3 * dS));
    const __m128i dS4 = _mm_set1_epi32(4 * dS);
    for (int o = 0; o < octs; ++o, out += 8) {
        __m128i Sb = _mm_add_epi32(Sv, dS4);
        __m256i a = fourSamples(row0, row1, Sv, wy, modulate, mod);
        __m256i b = fourSamples(row0, row1, Sb, wy, modulate, mod);
        Sv = _mm_add_epi32(Sb, dS4);
        // Lanes hold pixels 0 1 4 5 | 2 3 6 7 once packed; the permute puts them in order.
        __m256i src = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
        if (_mm256_testz_si256(src, src)) continue;  // clear: nothing to add
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_srli_epi32(src, 24), opaque)) == -1) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), src);
            continue;
        }
        __m256i d = _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(out)), 0xD8);
        __m256i ia = _mm256_sub_epi16(k255, _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(a, 0xFF), 0xFF));
        __m256i ib = _mm256_sub_epi16(k255, _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(b, 0xFF), 0xFF));
        __m256i xa = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), ia), k128);
        __m256i xb = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), ib), k128);
        xa = _mm256_srli_epi16(_mm256_add_epi16(xa, _mm256_srli_epi16(xa, 8)), 8);
        xb = _mm256_srli_epi16(_mm256_add_epi16(xb, _mm256_srli_epi16(xb, 8)), 8);
        __m256i r = _mm256_packus_epi16(_mm256_add_epi16(a, xa), _mm256_add_epi16(b, xb));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute4x64_epi64(r, 0xD8));
    }
    return octs * 8;
}
#endif

#if defined(__wasm_simd128__)
// bilinearQuadsRowSse2's loop eight pixels at a time for WebAssembly, as bilinearOctsWasm
// with one row pair and one vertical weight. Answers the pixels done (a multiple of 8).
__attribute__((noinline)) int bilinearOctsRowWasm(uint32_t* __restrict out, int octs, const uint32_t* __restrict row0,
                                                  const uint32_t* __restrict row1, int S, int dS, int wy7, int scale,
                                                  bool tinted, __m128i tint) {
    const v128_t mod = tinted ? wasm_i64x2_shuffle(tint, tint, 0, 0) : wasm_i16x8_splat(short(scale));
    const bool modulate = tinted || scale != 256;
    const v128_t wy = wasm_i16x8_splat(short(wy7));
    const ptrdiff_t down = row1 - row0;
    v128_t Sv = wasm_i32x4_add(wasm_i32x4_splat(S), wasm_i32x4_make(0, dS, 2 * dS, 3 * dS));
    const v128_t dS4 = wasm_i32x4_splat(4 * dS);
    for (int o = 0; o < octs; ++o, out += 8, S += 8 * dS) {
        // Texel columns in plain integers: cheaper than taking lanes out of a vector.
        const uint32_t* t[8];
        for (int k = 0; k < 8; ++k) t[k] = row0 + ((S + k * dS) >> 16);
        v128_t Sb = wasm_i32x4_add(Sv, dS4);
        v128_t fa = fractionsWasm(Sv), fb = fractionsWasm(Sb);
        Sv = wasm_i32x4_add(Sb, dS4);
        v128_t p[4];
        for (int k = 0; k < 4; ++k) {
            v128_t f = k < 2 ? fa : fb;
            v128_t wx = k % 2 == 0 ? wasm_i32x4_shuffle(f, f, 0, 0, 1, 1) : wasm_i32x4_shuffle(f, f, 2, 2, 3, 3);
            const uint32_t* a = t[2 * k];
            const uint32_t* b = t[2 * k + 1];
            p[k] = twoSamplesWasm(wasm_u16x8_load8x8(a), wasm_u16x8_load8x8(b), wasm_u16x8_load8x8(a + down),
                                  wasm_u16x8_load8x8(b + down), wx, wy);
            if (modulate) p[k] = wasm_u16x8_shr(wasm_i16x8_mul(p[k], mod), 8);
        }
        storeOctWasm(out, p);
    }
    return octs * 8;
}
#endif

// Scale without rotation: every sample of the row lies on one texture row pair, so the
// row offset and vertical weight are worked out once. Same arithmetic as
// bilinearQuadsSse2 with dT = 0, so both give the same pixels.
ENG_SIMD_CLONES void bilinearQuadsRowSse2(uint32_t* __restrict out, int quads,
                                          const uint32_t* __restrict tex, int stride, int S, int T,
                                          int dS, int scale, bool tinted, __m128i tint) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i m7f = _mm_set1_epi32(0x7F);
    const __m128i mod = tinted ? _mm_unpacklo_epi64(tint, tint) : _mm_set1_epi16(short(scale));
    const bool modulate = tinted || scale != 256;
    const uint32_t* row0 = tex + size_t(T >> 16) * size_t(stride);
    const uint32_t* row1 = row0 + stride;
    const __m128i wy = _mm_set1_epi16(short(((T >> 9) & 0x7F) << kWeightShift));
#if defined(__x86_64__) && defined(__GNUC__)
    if (quads >= 2 && haveAvx2()) {
        int done = bilinearOctsRowAvx2(out, quads / 2, row0, row1, S, dS, ((T >> 9) & 0x7F) << 8, scale, tinted, tint);
        out += done;
        S += done * dS;
        quads -= done / 4;
    }
#endif
#if defined(__wasm_simd128__)
    if (quads >= 2) {
        int done = bilinearOctsRowWasm(out, quads / 2, row0, row1, S, dS, (T >> 9) & 0x7F, scale, tinted, tint);
        out += done;
        S += done * dS;
        quads -= done / 4;
    }
#endif
    __m128i Sv = _mm_add_epi32(_mm_set1_epi32(S), _mm_setr_epi32(0, dS, 2 * dS, 3 * dS));
    const __m128i dS4 = _mm_set1_epi32(4 * dS);
    auto lerp = lerpEpi16;
    for (int q = 0; q < quads; ++q, out += 4, Sv = _mm_add_epi32(Sv, dS4)) {
        alignas(16) int xs[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(xs), _mm_srli_epi32(Sv, 16));
        auto pair = [](const uint32_t* r, int a, int b) {
            return _mm_shuffle_epi32(_mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r + a)),
                                                        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r + b))),
                                     0xD8);
        };
        __m128i t01 = pair(row0, xs[0], xs[1]), t23 = pair(row0, xs[2], xs[3]);
        __m128i b01 = pair(row1, xs[0], xs[1]), b23 = pair(row1, xs[2], xs[3]);
        __m128i any = _mm_or_si128(_mm_or_si128(t01, t23), _mm_or_si128(b01, b23));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, zero)) == 0xFFFF) continue;  // all clear
        __m128i fx = _mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(Sv, 9), m7f), kWeightShift);
        fx = _mm_packs_epi32(fx, fx);
        fx = _mm_unpacklo_epi16(fx, fx);
        __m128i wxl = _mm_unpacklo_epi32(fx, fx), wxh = _mm_unpackhi_epi32(fx, fx);
        __m128i lo = lerp(lerp(_mm_unpacklo_epi8(t01, zero), _mm_unpackhi_epi8(t01, zero), wxl),
                          lerp(_mm_unpacklo_epi8(b01, zero), _mm_unpackhi_epi8(b01, zero), wxl), wy);
        __m128i hi = lerp(lerp(_mm_unpacklo_epi8(t23, zero), _mm_unpackhi_epi8(t23, zero), wxh),
                          lerp(_mm_unpacklo_epi8(b23, zero), _mm_unpackhi_epi8(b23, zero), wxh), wy);
        putQuad(out, lo, hi, modulate, mod);
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Eight texels at a time on processors with AVX2: the arithmetic of overQuad in each
// 16-bit lane, so the pixels are those of the four-at-a-time loop.
__attribute__((target("avx2"), noinline)) int blendOctsAvx2(uint32_t* __restrict out,
                                                            const uint32_t* __restrict in, int octs) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i k255 = _mm256_set1_epi16(255), k128 = _mm256_set1_epi16(128);
    for (int o = 0; o < octs; ++o, in += 8, out += 8) {
        __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
        __m256i a = _mm256_and_si256(s, alpha);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, alpha)) == -1) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), s);
            continue;
        }
        if (_mm256_testz_si256(s, s)) continue;
        __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out));
        __m256i lo = _mm256_unpacklo_epi8(s, zero), hi = _mm256_unpackhi_epi8(s, zero);
        __m256i ial = _mm256_sub_epi16(k255, _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(lo, 0xFF), 0xFF));
        __m256i iah = _mm256_sub_epi16(k255, _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(hi, 0xFF), 0xFF));
        __m256i xl = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), ial), k128);
        __m256i xh = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), iah), k128);
        xl = _mm256_srli_epi16(_mm256_add_epi16(xl, _mm256_srli_epi16(xl, 8)), 8);
        xh = _mm256_srli_epi16(_mm256_add_epi16(xh, _mm256_srli_epi16(xh, 8)), 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                            _mm256_packus_epi16(_mm256_add_epi16(lo, xl), _mm256_add_epi16(hi, xh)));
    }
    return octs;
}

bool haveAvx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
#endif

// Texels blended one to one, four at a time, at full opacity and without tint: opaque
// and clear groups are told apart before any unpacking (most groups are one or other).
ENG_SIMD_CLONES void blendQuadsSse2(uint32_t* __restrict out, const uint32_t* __restrict in, int quads) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
#if defined(__x86_64__) && defined(__GNUC__)
    if (quads >= 2 && haveAvx2()) {
        int done = blendOctsAvx2(out, in, quads / 2) * 2;
        in += 4 * done;
        out += 4 * done;
        quads -= done;
    }
#endif
    for (int q = 0; q < quads; ++q, in += 4, out += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, alpha), alpha)) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), s);
            continue;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) == 0xFFFF) continue;
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         overQuad(_mm_unpacklo_epi8(s, zero), _mm_unpackhi_epi8(s, zero), d));
    }
}

// The same with opacity or tint.
ENG_SIMD_CLONES void blendQuadsModSse2(uint32_t* __restrict out, const uint32_t* __restrict in, int quads,
                                       __m128i modv) {
    const __m128i zero = _mm_setzero_si128();
    for (int q = 0; q < quads; ++q, in += 4, out += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) == 0xFFFF) continue;
        __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), modv), 8);
        __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), modv), 8);
        s = _mm_packus_epi16(lo, hi);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(s, 24), _mm_set1_epi32(255))) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), s);
            continue;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(s, zero)) == 0xFFFF) continue;
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), overQuad(lo, hi, d));
    }
}
#endif

// Runs quad(dst, i, q) over the pixels [a, b) of a stretch [begin, end) whose pixels all
// take the four-at-a-time arithmetic: q groups of four from pixel i written to dst. A
// group cut by a or b runs on a copy of four pixels of the stretch, and only the pixels
// inside [a, b) go back. Needs end - begin >= 4.
template <class Quad>
inline void quadsWithin(uint32_t* out, int begin, int end, int a, int b, Quad&& quad) {
    a = std::max(a, begin);
    b = std::min(b, end);
    if (a >= b) return;
    int q = (b - a) / 4;
    if (q > 0) quad(out + a, a, q);
    int from = a + 4 * q;
    if (from == b) return;
    int p = std::max(begin, b - 4);
    uint32_t tmp[4];
    std::memcpy(tmp, out + p, sizeof tmp);
    quad(tmp, p, 1);
    std::memcpy(out + from, tmp + (from - p), size_t(b - from) * 4);
}

#if defined(__SSE2__)
// The range [first, last) of pixels i whose samples S + i dS, T + i dT need no clamping:
// lo <= coordinate < hi on both axes (strictly below hi, so the right and lower
// neighbours exist).
void interiorRange(int n, int64_t S, int64_t dS, int64_t lo, int64_t hi, int& first, int& last) {
    auto inside = [&](int i) {
        int64_t v = S + int64_t(i) * dS;
        return v >= lo && v < hi;
    };
    if (dS == 0) {
        if (!inside(0)) first = last = 0;
        return;
    }
    double a = double(lo - S) / double(dS), b = double(hi - S) / double(dS);
    if (a > b) std::swap(a, b);
    // Estimates that may start a little outside; the loops below settle them.
    int f = int(std::clamp(a, -1.0, double(n))) - 1;
    int l = int(std::clamp(b, -1.0, double(n))) + 2;
    f = std::max(f, first);
    l = std::min(l, last);
    while (f < l && !inside(f)) ++f;
    while (l > f && !inside(l - 1)) --l;
    first = f;
    last = l;
}
#endif

void TexSampler::span(uint32_t* out, int n, int lo, int hi, int64_t S, int64_t T, int64_t dS,
                      int64_t dT) const {
#if defined(__SSE2__)
    // The SIMD loops work in 32 bits; extreme minification or far-off coordinates take
    // the 64-bit loop below.
    constexpr int64_t kLim = int64_t(1) << 30, kStep = int64_t(1) << 24;
    auto fits = [&](int64_t v0, int64_t d) {
        if (!(v0 > -kLim && v0 < kLim && d > -kStep && d < kStep)) return false;
        int64_t v1 = v0 + d * n;
        return v1 > -kLim && v1 < kLim;
    };
    if (!fits(S, dS) || !fits(T, dT)) {
        for (int i = lo; i < hi; ++i)
            out[i] = px::over(mod.apply(sample(S + i * dS, T + i * dT)), out[i]);
        return;
    }
    const __m128i tintv = _mm_setr_epi16(short(mod.r), short(mod.g), short(mod.b), short(mod.alpha), 0, 0, 0, 0);
    const int scale = int(mod.uniform ? mod.alpha : 256);
    const bool tinted = !mod.uniform;
    auto edge = [&](int from, int to) {
        from = std::max(from, lo);
        to = std::min(to, hi);
        if (to <= from) return;
        bilinearSpanSse2(out + from, to - from, texels, texW, int(S + from * dS), int(T + from * dT),
                         int(dS), int(dT), int(minS), int(maxS), int(minT), int(maxT), lastX, lastY,
                         scale, tinted, tintv);
    };
    int first = 0, last = n;
    interiorRange(n, S, dS, minS, maxS, first, last);
    if (first < last) interiorRange(n, T, dT, minT, maxT, first, last);
    int quads = first < last ? (last - first) / 4 : 0;
    if (quads == 0) {
        edge(0, n);
        return;
    }
    edge(0, first);
    int end = first + quads * 4;
    if (dT == 0) {
        quadsWithin(out, first, end, lo, hi, [&](uint32_t* dst, int i, int q) {
            bilinearQuadsRowSse2(dst, q, texels, texW, int(S + i * dS), int(T), int(dS), scale, tinted, tintv);
        });
    } else {
        quadsWithin(out, first, end, lo, hi, [&](uint32_t* dst, int i, int q) {
            bilinearQuadsSse2(dst, q, texels, texW, int(S + i * dS), int(T + i * dT), int(dS), int(dT), scale,
                              tinted, tintv);
        });
    }
    edge(end, n);
#else
    for (int i = lo; i < hi; ++i) out[i] = px::over(mod.apply(sample(S + i * dS, T + i * dT)), out[i]);
#endif
}

void TexSampler::copyRow(uint32_t* out, const uint32_t* in, int n, int lo, int hi) const {
    int tail = 0;
#if defined(__SSE2__)
    tail = n / 4 * 4;
    if (tail > 0) {
        if (mod.identity) {
            quadsWithin(out, 0, tail, lo, hi,
                        [in](uint32_t* dst, int i, int q) { blendQuadsSse2(dst, in + i, q); });
        } else {
            const __m128i modv = mod.uniform ? _mm_set1_epi16(short(mod.alpha))
                                             : _mm_setr_epi16(short(mod.r), short(mod.g), short(mod.b),
                                                              short(mod.alpha), short(mod.r), short(mod.g),
                                                              short(mod.b), short(mod.alpha));
            quadsWithin(out, 0, tail, lo, hi,
                        [in, modv](uint32_t* dst, int i, int q) { blendQuadsModSse2(dst, in + i, q, modv); });
        }
    }
#endif
    int i = std::max(lo, tail);
    if (mod.identity) {
        for (; i < hi; ++i) out[i] = px::over(in[i], out[i]);
    } else {
        for (; i < hi; ++i) out[i] = px::over(mod.apply(in[i]), out[i]);
    }
}

constexpr double kFix = 65536.0;

void drawTextureCmd(const DrawCmd& c, Target& tg) {
    TexSampler ts;
    if (!ts.setup(*c.texture, c.src, c.dst, c.flipX, c.opacity, c.tint)) return;
    const bool opaque = c.texture->isOpaque();
    // Upright and unscaled onto whole texels at full strength (most of a scene's pictures):
    // the rows are straight copies of texture rows. The tests that decide it are the
    // general row's below, made once; only the texture row is found row by row. A row that
    // fails them (none, in practice) goes the general way.
    auto copies = [&ts, opaque](Target& t, const UprightRows& g, auto& shade) {
        if (!ts.mod.identity) return false;
        const int n = g.x1 - g.x0;
        const double s = ts.sBase + g.u * ts.sPerU - 0.5, ds = g.du * ts.sPerU;
        double rs;
        if (!(g.dv == 0.0 && std::fabs(s) < kFar && ts.copiesColumns(s, ds, n, rs))) return false;
        const int lo = g.c0 - g.x0, hi = g.c1 - g.x0;
        auto inRows = [&g](int y) {
            double cv = g.vRow(y);
            return cv >= g.v0 && cv < g.v1;
        };
        auto texRow = [&ts, &g](int y) { return ts.tBase + (g.vRow(y) + g.dv * g.px) * ts.tPerV - 0.5; };
        // The texture row is an affine function of the frame row. When the first and last
        // rows drawn are whole texture rows well inside the tolerance, one row apart per
        // frame row, every row between is too (its distance to a whole row lies between
        // theirs), and it is found by counting instead of rounding.
        int first = g.y0, last = g.y1 - 1;
        while (first <= last && !inRows(first)) ++first;
        while (last >= first && !inRows(last)) --last;
        double stepped = -1, step = 0;
        if (first <= last) {
            double ta = texRow(first), tb = texRow(last), ra, rb;
            if (std::fabs(ta) < kFar && std::fabs(tb) < kFar && ts.copiesRow(ta, ra) && ts.copiesRow(tb, rb) &&
                std::fabs(ta - ra) < 1e-5 && std::fabs(tb - rb) < 1e-5) {
                step = last > first ? (rb - ra) / double(last - first) : 0;
                if (step == 1.0 || step == -1.0 || last == first) stepped = ra;
            }
        }
        if (stepped >= 0) {
            // Every row from first to last is drawn (the rows drawn are those whose node-space
            // distance lies in an interval, and it is affine in the row), one texture row
            // apart: both pointers step, with no arithmetic a row.
            const ptrdiff_t inStep = ptrdiff_t(step) * ptrdiff_t(ts.texW);
            const uint32_t* in = ts.texels + size_t(stepped) * size_t(ts.texW) + size_t(rs);
            uint32_t* row = t.frame + size_t(first) * size_t(t.width);
            t.touched += uint64_t(last - first + 1) * uint64_t(g.c1 - g.c0);
            for (int y = first; y <= last; ++y, row += t.width, in += inStep) {
                if (opaque) std::memcpy(row + g.c0, in + lo, size_t(hi - lo) * 4);
                else ts.copyRow(row + g.x0, in, n, lo, hi);
            }
            return true;
        }
        for (int y = first; y <= last; ++y) {
            if (!inRows(y)) continue;
            double rt;
            uint32_t* row = t.frame + size_t(y) * size_t(t.width);
            t.touched += uint64_t(g.c1 - g.c0);
            double tt = texRow(y);
            if (!(std::fabs(tt) < kFar && ts.copiesRow(tt, rt))) {
                shade(row, g.x0, g.x1, g.c0, g.c1, g.u, g.vRow(y) + g.dv * g.px, g.du, g.dv);
                continue;
            }
            const uint32_t* in = ts.texels + size_t(rt) * size_t(ts.texW) + size_t(rs);
            if (opaque) std::memcpy(row + g.c0, in + lo, size_t(hi - lo) * 4);
            else ts.copyRow(row + g.x0, in, n, lo, hi);
        }
        return true;
    };
    rasterize(tg, c.dst, c.world, [&ts, opaque](uint32_t* row, int x0, int x1, int c0, int c1, double u,
                                                double v, double du, double dv) {
        double s = ts.sBase + u * ts.sPerU - 0.5, t = ts.tBase + v * ts.tPerV - 0.5;
        double ds = du * ts.sPerU, dt = dv * ts.tPerV;
        int n = x1 - x0;
        if (!(std::fabs(s) < kFar && std::fabs(t) < kFar && std::fabs(ds) < kFar && std::fabs(dt) < kFar))
            return;
        uint32_t* out = row + x0;
        int lo = c0 - x0, hi = c1 - x0;
        // Unscaled and unrotated onto whole texels: a straight copy of one texture row.
        double rs, rt;
        if (std::fabs(dt) * n < 1e-3 && ts.copiesColumns(s, ds, n, rs) && ts.copiesRow(t, rt)) {
            const uint32_t* in = ts.texels + size_t(rt) * size_t(ts.texW) + size_t(rs);
            if (ts.mod.identity && opaque) {
                std::memcpy(out + lo, in + lo, size_t(hi - lo) * 4);
                return;
            }
            ts.copyRow(out, in, n, lo, hi);
            return;
        }
        int64_t S = roundFast(s * kFix), T = roundFast(t * kFix);
        int64_t dS = roundFast(ds * kFix), dT = roundFast(dt * kFix);
        ts.span(out, n, lo, hi, S, T, dS, dT);
    }, copies);
}

void drawSectorCmd(const DrawCmd& c, Target& tg) {
    TexSampler ts;
    if (!ts.setup(*c.texture, c.src, c.dst, false, c.opacity, c.tint)) return;
    const double sweep = double(c.amount) * 3.14159265358979323846 / 180.0;
    const Vec2 centre = c.centre;
    rasterize(tg, c.dst, c.world, [&](uint32_t* row, int x0, int, int c0, int c1, double u, double v,
                                      double du, double dv) {
        // Stepped from x0 as a whole-frame draw would, so the clip changes no pixel.
        for (int x = x0; x < c1; ++x, u += du, v += dv) {
            if (x < c0) continue;
            // Angle clockwise from straight up, in [0, 2pi).
            double ang = std::atan2(u - centre.x, v - centre.y);
            if (ang < 0) ang += 2 * 3.14159265358979323846;
            if (ang >= sweep) continue;
            double s = std::clamp(ts.sBase + u * ts.sPerU - 0.5, -1e9, 1e9);
            double t = std::clamp(ts.tBase + v * ts.tPerV - 0.5, -1e9, 1e9);
            uint32_t p = ts.sample(roundFast(s * kFix), roundFast(t * kFix));
            row[x] = px::over(ts.mod.apply(p), row[x]);
        }
    });
}

#if defined(__SSE2__)
// A translucent colour over n pixels (a fade's cover): the same rounding as px::over.
ENG_SIMD_CLONES void overSolidSse2(uint32_t* __restrict out, int n, uint32_t p) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i k = _mm_set1_epi16(short(255 - (p >> 24)));
    const __m128i half = _mm_set1_epi16(0x80);
    const __m128i src = _mm_set1_epi32(int(p));
    auto scale = [&](__m128i d) {  // (x + 128 + (x >> 8)) >> 8 of x = d * k, per channel
        __m128i x = _mm_mullo_epi16(d, k);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, half), _mm_srli_epi16(x, 8)), 8);
    };
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
        __m128i r = _mm_packus_epi16(scale(_mm_unpacklo_epi8(d, zero)), scale(_mm_unpackhi_epi8(d, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_add_epi8(r, src));
    }
    for (; i < n; ++i) out[i] = px::over(p, out[i]);
}
#endif

void drawFillCmd(const DrawCmd& c, Target& tg) {
    uint32_t p = px::premultiplied(c.color.r, c.color.g, c.color.b, c.color.a);
    if ((p >> 24) == 0) return;
    rasterize(tg, c.dst, c.world, [p](uint32_t* row, int, int, int c0, int c1, double, double, double, double) {
        if ((p >> 24) == 255) {
            std::fill(row + c0, row + c1, p);
            return;
        }
#if defined(__SSE2__)
        overSolidSse2(row + c0, c1 - c0, p);
#else
        for (int x = c0; x < c1; ++x) row[x] = px::over(p, row[x]);
#endif
    });
}

void drawDotCmd(const DrawCmd& c, Target& tg) {
    PixelBox b = dotBox(c.centre, c.amount, tg.width, tg.height).intersect(tg.clip);
    if (b.empty()) return;
    const Vec2 centre = c.centre;
    float r = std::min(c.amount, 4096.f);
    float a = std::clamp(c.color.a, 0.f, 1.f);
    float cr = std::clamp(c.color.r, 0.f, 1.f) * a, cg = std::clamp(c.color.g, 0.f, 1.f) * a,
          cb = std::clamp(c.color.b, 0.f, 1.f) * a;
    float invR2 = 1.f / (r * r);
    for (int y = b.y0; y < b.y1; ++y) {
        float dy = (y + 0.5f) - centre.y;
        uint32_t* row = tg.frame + size_t(y) * size_t(tg.width);
        for (int x = b.x0; x < b.x1; ++x) {
            float dx = (x + 0.5f) - centre.x;
            float k = 1.f - (dx * dx + dy * dy) * invR2;  // 1 at the centre, 0 at the rim
            if (k <= 0.f) continue;
            float w = 255.f * k;
            uint32_t p = px::pack(uint8_t(cr * w + 0.5f), uint8_t(cg * w + 0.5f),
                                  uint8_t(cb * w + 0.5f), uint8_t(a * w + 0.5f));
            row[x] = px::over(p, row[x]);
            ++tg.touched;
        }
    }
}

void drawCommand(const DrawCmd& c, Target& tg) {
    switch (c.kind) {
        case DrawCmd::Kind::Texture: drawTextureCmd(c, tg); break;
        case DrawCmd::Kind::Sector: drawSectorCmd(c, tg); break;
        case DrawCmd::Kind::Fill: drawFillCmd(c, tg); break;
        case DrawCmd::Kind::Dot: drawDotCmd(c, tg); break;
    }
}

}  // namespace

// --- primitives: recorded during a render --------------------------------------------------

void Renderer::drawTexture(const Texture& tex, const Rect& src, const Rect& dst,
                           const Affine& world, float opacity, Color3 tint, bool flipX) {
    TexSampler ts;
    if (!ts.setup(tex, src, dst, flipX, opacity, tint, false)) return;
    DrawCmd c;
    c.kind = DrawCmd::Kind::Texture;
    c.texture = &tex;
    c.src = src;
    c.dst = dst;
    c.world = world;
    c.opacity = opacity;
    c.tint = tint;
    c.flipX = flipX;
    c.box = coverBox(dst, world, width_, height_);
    submit(c);
}

void Renderer::drawTextureSector(const Texture& tex, const Rect& src, const Rect& dst,
                                 const Affine& world, float opacity, Color3 tint, Vec2 centre,
                                 float sweepDegrees) {
    if (!(sweepDegrees > 0.f)) return;
    if (sweepDegrees >= 360.f) {
        drawTexture(tex, src, dst, world, opacity, tint, false);
        return;
    }
    TexSampler ts;
    if (!ts.setup(tex, src, dst, false, opacity, tint, false)) return;
    DrawCmd c;
    c.kind = DrawCmd::Kind::Sector;
    c.texture = &tex;
    c.src = src;
    c.dst = dst;
    c.world = world;
    c.opacity = opacity;
    c.tint = tint;
    c.centre = centre;
    c.amount = sweepDegrees;
    c.box = coverBox(dst, world, width_, height_);
    submit(c);
}

void Renderer::fillRect(const Rect& dst, const Affine& world, DrawColor color) {
    if ((px::premultiplied(color.r, color.g, color.b, color.a) >> 24) == 0) return;
    DrawCmd c;
    c.kind = DrawCmd::Kind::Fill;
    c.dst = dst;
    c.world = world;
    c.color = color;
    c.box = coverBox(dst, world, width_, height_);
    submit(c);
}

void Renderer::drawDot(Vec2 centre, float radius, DrawColor color) {
    if (!(radius > 0.f) || !(color.a > 0.f)) return;
    DrawCmd c;
    c.kind = DrawCmd::Kind::Dot;
    c.centre = centre;
    c.amount = radius;
    c.color = color;
    c.box = dotBox(centre, radius, width_, height_);
    submit(c);
}

// --- the frame -------------------------------------------------------------------------------

Image Renderer::toImage() const {
    Image img;
    img.width = width_;
    img.height = height_;
    const size_t n = size_t(width_) * size_t(height_);
    img.rgba.resize(n * 4);
    uint8_t* out = img.rgba.data();
    const uint32_t* frame = words();
    for (size_t i = 0; i < n; ++i) {
        const uint32_t p = frame[i];
        uint8_t r = uint8_t(p), g = uint8_t(p >> 8), b = uint8_t(p >> 16), a = uint8_t(p >> 24);
        if (a != 255 && a != 0) {
            auto un = [a](uint8_t ch) { return uint8_t(std::min(255u, (ch * 255u + a / 2u) / a)); };
            r = un(r); g = un(g); b = un(b);
        }
        *out++ = r; *out++ = g; *out++ = b; *out++ = a;
    }
    return img;
}

bool Renderer::writePng(const std::string& path) const {
    std::vector<uint8_t> png;
    if (!ImageCodec::encodePng(toImage(), png)) return false;
    return FileUtils::writeFileAtomically(path, png.data(), png.size());
}

}  // namespace eng
