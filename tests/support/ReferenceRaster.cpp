#include "tests/support/ReferenceRaster.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The inner loops are built twice, plain SSE2 and with AVX2 encodings (three-operand
// forms, fewer register copies); the loader picks the one the processor runs. Not under
// ThreadSanitizer, whose runtime is not started yet when the loader resolves them.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define ENG_SIMD_CLONES __attribute__((noinline, target_clones("avx2", "default")))
#else
#define ENG_SIMD_CLONES __attribute__((noinline))
#endif

#include "engine/assets/Texture.h"
#include "engine/render/PixelOps.h"

namespace eng::reference {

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

Raster::Raster(int width, int height) { resize(width, height); }

void Raster::render(const DrawList& list) {
    clearPending_ = true;
    for (const DrawCmd& c : list.commands()) {
        switch (c.kind) {
            case DrawCmd::Kind::Texture:
                drawTexture(*c.texture, c.src, c.dst, c.world, c.opacity, c.tint, c.flipX);
                break;
            case DrawCmd::Kind::Sector:
                drawTextureSector(*c.texture, c.src, c.dst, c.world, c.opacity, c.tint, c.centre, c.amount);
                break;
            case DrawCmd::Kind::Fill: fillRect(c.dst, c.world, c.color); break;
            case DrawCmd::Kind::Dot: drawDot(c.centre, c.amount, c.color); break;
        }
    }
    settleClear();
}

void Raster::resize(int width, int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    frame_.assign(size_t(width_) * size_t(height_), 0xFF000000u);
}

void Raster::clear(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    clearPending_ = false;
    uint32_t p = px::pack(r, g, b, a);
    size_t i = 0, n = frame_.size();
    uint32_t* f = frame_.data();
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

void Raster::settleClear() {
    if (!clearPending_) return;
    clearPending_ = false;
    clear();
}

// --- rasterizing -----------------------------------------------------------------------------

// Calls shade(row, x0, x1, u, v, du, dv) for each row span of pixels whose centres lie in
// the node-space rectangle dst; (u, v) is the node-space point at the centre of pixel x0
// and (du, dv) its change per pixel to the right.
template <class Shade>
void Raster::rasterize(const Rect& dst, const Affine& world, Shade&& shade) {
    if (!(dst.size.width > 0.f) || !(dst.size.height > 0.f)) return;
    double det = double(world.a) * world.d - double(world.b) * world.c;
    if (!(std::fabs(det) > 1e-12) || !std::isfinite(det)) return;  // scale 0: nothing to see
    Affine inv = world.inverse();
    Rect box = world.apply(dst);
    double fx0 = std::floor(double(box.minX())), fx1 = std::ceil(double(box.maxX()));
    double fy0 = std::floor(double(box.minY())), fy1 = std::ceil(double(box.maxY()));
    if (!(fx1 > 0.0) || !(fy1 > 0.0) || !(fx0 < width_) || !(fy0 < height_)) return;
    int xmin = int(std::max(0.0, fx0)), xmax = int(std::min(double(width_), fx1));
    int ymin = int(std::max(0.0, fy0)), ymax = int(std::min(double(height_), fy1));

    const double ia = inv.a, ib = inv.b, ic = inv.c, id = inv.d;
    const double u0 = dst.minX(), u1 = dst.maxX(), v0 = dst.minY(), v1 = dst.maxY();
    for (int y = ymin; y < ymax; ++y) {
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
        double px = x0 + 0.5;
        shade(frame_.data() + size_t(y) * size_t(width_), x0, x1, cu + ia * px, cv + ib * px, ia, ib);
    }
}

namespace {

// Texture-space mapping and the per-pixel work shared by the texture primitives.
struct TexSampler {
    const uint32_t* texels;
    int texW;
    int64_t minS, maxS, minT, maxT;  // 16.16 sample bounds (texel indices)
    int lastX, lastY;                // last texel index inside the rectangle
    double sBase, sPerU, tBase, tPerV;  // s = sBase + u * sPerU, t = tBase + v * tPerV
    px::Modulation mod;

    bool setup(const Texture& tex, const Rect& src, const Rect& dst, bool flipX, float opacity,
               Color3 tint) {
        int tw = tex.width(), th = tex.height();
        if (tw <= 0 || th <= 0) return false;
        double x0 = std::clamp(double(src.minX()), 0.0, double(tw));
        double x1 = std::clamp(double(src.maxX()), 0.0, double(tw));
        double y0 = std::clamp(double(src.minY()), 0.0, double(th));
        double y1 = std::clamp(double(src.maxY()), 0.0, double(th));
        if (!(x1 > x0) || !(y1 > y0)) return false;
        texels = reinterpret_cast<const uint32_t*>(tex.pixels().data());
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

    // Samples, modulates and blends n pixels along a row, starting at (S, T) in 16.16
    // texel coordinates and stepping by (dS, dT).
    void span(uint32_t* out, int n, int64_t S, int64_t T, int64_t dS, int64_t dT) const;
    // Blends n texels one to one (no sampling).
    void copyRow(uint32_t* out, const uint32_t* in, int n) const;
};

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
        __m128i w = _mm_cvtsi32_si128(fy << 8 | fx << 24);  // lanes: fy * 256, fx * 256
        __m128i wy = _mm_shuffle_epi32(_mm_shufflelo_epi16(w, 0x00), 0x00);
        __m128i wx = _mm_shuffle_epi32(_mm_shufflelo_epi16(w, 0x55), 0x00);
        __m128i v = _mm_add_epi16(a, _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(b, a), 1), wy));
        __m128i vr = _mm_srli_si128(v, 8);
        __m128i h = _mm_add_epi16(v, _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(vr, v), 1), wx));
        if (tinted) h = _mm_srli_epi16(_mm_mullo_epi16(h, tintv), 8);
        else if (scale != 256) h = _mm_srli_epi16(_mm_mullo_epi16(h, scalev), 8);
        uint32_t p = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(h, h)));
        out[i] = px::over(p, out[i]);
    }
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
    auto lerp = [](__m128i a, __m128i b, __m128i w) {
        return _mm_add_epi16(a, _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(b, a), 1), w));
    };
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
        // Weights f * 256 per pixel, spread over its four channel lanes.
        __m128i fx = _mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(Sv, 9), m7f), 8);
        __m128i fy = _mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(Tv, 9), m7f), 8);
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
        if (modulate) {
            lo = _mm_srli_epi16(_mm_mullo_epi16(lo, mod), 8);
            hi = _mm_srli_epi16(_mm_mullo_epi16(hi, mod), 8);
        }
        // Premultiplied over: src + dst * (255 - alpha) / 255, rounded.
        __m128i src = _mm_packus_epi16(lo, hi);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(src, 24), _mm_set1_epi32(255))) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), src);
            continue;
        }
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), overQuad(lo, hi, d));
    }
}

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

void TexSampler::span(uint32_t* out, int n, int64_t S, int64_t T, int64_t dS, int64_t dT) const {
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
        for (int i = 0; i < n; ++i, S += dS, T += dT) out[i] = px::over(mod.apply(sample(S, T)), out[i]);
        return;
    }
    const __m128i tintv = _mm_setr_epi16(short(mod.r), short(mod.g), short(mod.b), short(mod.alpha), 0, 0, 0, 0);
    const int scale = int(mod.uniform ? mod.alpha : 256);
    const bool tinted = !mod.uniform;
    auto edge = [&](int from, int to) {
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
    bilinearQuadsSse2(out + first, quads, texels, texW, int(S + first * dS), int(T + first * dT),
                      int(dS), int(dT), scale, tinted, tintv);
    edge(first + quads * 4, n);
#else
    if (mod.identity) {
        for (int i = 0; i < n; ++i, S += dS, T += dT) out[i] = px::over(sample(S, T), out[i]);
    } else {
        for (int i = 0; i < n; ++i, S += dS, T += dT)
            out[i] = px::over(mod.apply(sample(S, T)), out[i]);
    }
#endif
}


void TexSampler::copyRow(uint32_t* out, const uint32_t* in, int n) const {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const bool modulate = !mod.identity;
    const __m128i modv = mod.uniform ? _mm_set1_epi16(short(mod.alpha))
                                     : _mm_setr_epi16(short(mod.r), short(mod.g), short(mod.b), short(mod.alpha),
                                                      short(mod.r), short(mod.g), short(mod.b), short(mod.alpha));
    for (; i + 4 <= n; i += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        __m128i lo = _mm_unpacklo_epi8(s, zero), hi = _mm_unpackhi_epi8(s, zero);
        if (modulate) {
            lo = _mm_srli_epi16(_mm_mullo_epi16(lo, modv), 8);
            hi = _mm_srli_epi16(_mm_mullo_epi16(hi, modv), 8);
            s = _mm_packus_epi16(lo, hi);
        }
        int opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(s, 24), _mm_set1_epi32(255)));
        if (opaque == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), s);
            continue;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(s, zero)) == 0xFFFF) continue;
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), overQuad(lo, hi, d));
    }
#endif
    if (mod.identity) {
        for (; i < n; ++i) out[i] = px::over(in[i], out[i]);
    } else {
        for (; i < n; ++i) out[i] = px::over(mod.apply(in[i]), out[i]);
    }
}

constexpr double kFix = 65536.0;

}  // namespace

void Raster::drawTexture(const Texture& tex, const Rect& src, const Rect& dst,
                           const Affine& world, float opacity, Color3 tint, bool flipX) {
    TexSampler ts;
    if (!ts.setup(tex, src, dst, flipX, opacity, tint)) return;
    const bool opaque = tex.isOpaque();
    if (clearPending_) {
        Rect box = world.apply(dst);
        bool covers = opaque && ts.mod.identity && world.b == 0.f && world.c == 0.f &&
                      box.minX() <= 0.f && box.minY() <= 0.f && box.maxX() >= float(width_) &&
                      box.maxY() >= float(height_);
        if (covers) clearPending_ = false;  // every pixel is about to be written opaque
        else settleClear();
    }
    rasterize(dst, world, [&ts, opaque](uint32_t* row, int x0, int x1, double u, double v, double du,
                                double dv) {
        double s = ts.sBase + u * ts.sPerU - 0.5, t = ts.tBase + v * ts.tPerV - 0.5;
        double ds = du * ts.sPerU, dt = dv * ts.tPerV;
        int n = x1 - x0;
        constexpr double kFar = 1e12;  // texels; beyond any texture, still exact in int64 16.16
        if (!(std::fabs(s) < kFar && std::fabs(t) < kFar && std::fabs(ds) < kFar && std::fabs(dt) < kFar))
            return;
        uint32_t* out = row + x0;
        // Unscaled and unrotated onto whole texels: a straight copy of one texture row.
        double rs = double(roundFast(s)), rt = double(roundFast(t));
        if (std::fabs(ds - 1.0) * n < 1e-3 && std::fabs(dt) * n < 1e-3 &&
            std::fabs(s - rs) < 1e-4 && std::fabs(t - rt) < 1e-4 && rt >= double(ts.minT >> 16) &&
            rt <= double(ts.lastY) && rs >= double(ts.minS >> 16) &&
            rs + n - 1 <= double(ts.lastX)) {
            const uint32_t* in = ts.texels + size_t(rt) * size_t(ts.texW) + size_t(rs);
            if (ts.mod.identity && opaque) {
                std::memcpy(out, in, size_t(n) * 4);
                return;
            }
            ts.copyRow(out, in, n);
            return;
        }
        int64_t S = roundFast(s * kFix), T = roundFast(t * kFix);
        int64_t dS = roundFast(ds * kFix), dT = roundFast(dt * kFix);
        ts.span(out, n, S, T, dS, dT);
    });
}

void Raster::drawTextureSector(const Texture& tex, const Rect& src, const Rect& dst,
                                 const Affine& world, float opacity, Color3 tint, Vec2 centre,
                                 float sweepDegrees) {
    if (!(sweepDegrees > 0.f)) return;
    settleClear();
    if (sweepDegrees >= 360.f) {
        drawTexture(tex, src, dst, world, opacity, tint, false);
        return;
    }
    TexSampler ts;
    if (!ts.setup(tex, src, dst, false, opacity, tint)) return;
    const double sweep = double(sweepDegrees) * 3.14159265358979323846 / 180.0;
    rasterize(dst, world, [&](uint32_t* row, int x0, int x1, double u, double v, double du,
                              double dv) {
        for (int x = x0; x < x1; ++x, u += du, v += dv) {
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

void Raster::fillRect(const Rect& dst, const Affine& world, DrawColor c) {
    settleClear();
    uint32_t p = px::premultiplied(c.r, c.g, c.b, c.a);
    if ((p >> 24) == 0) return;
    rasterize(dst, world, [p](uint32_t* row, int x0, int x1, double, double, double, double) {
        if ((p >> 24) == 255) {
            std::fill(row + x0, row + x1, p);
            return;
        }
        for (int x = x0; x < x1; ++x) row[x] = px::over(p, row[x]);
    });
}

void Raster::drawDot(Vec2 centre, float radius, DrawColor c) {
    settleClear();
    if (!(radius > 0.f) || !(c.a > 0.f)) return;
    float r = std::min(radius, 4096.f);
    double fx0 = std::floor(centre.x - r), fx1 = std::ceil(centre.x + r);
    double fy0 = std::floor(centre.y - r), fy1 = std::ceil(centre.y + r);
    if (!(fx1 > 0) || !(fy1 > 0) || !(fx0 < width_) || !(fy0 < height_)) return;
    int x0 = int(std::max(0.0, fx0)), x1 = int(std::min(double(width_), fx1));
    int y0 = int(std::max(0.0, fy0)), y1 = int(std::min(double(height_), fy1));
    float a = std::clamp(c.a, 0.f, 1.f);
    float cr = std::clamp(c.r, 0.f, 1.f) * a, cg = std::clamp(c.g, 0.f, 1.f) * a,
          cb = std::clamp(c.b, 0.f, 1.f) * a;
    float invR2 = 1.f / (r * r);
    for (int y = y0; y < y1; ++y) {
        float dy = (y + 0.5f) - centre.y;
        uint32_t* row = frame_.data() + size_t(y) * size_t(width_);
        for (int x = x0; x < x1; ++x) {
            float dx = (x + 0.5f) - centre.x;
            float k = 1.f - (dx * dx + dy * dy) * invR2;  // 1 at the centre, 0 at the rim
            if (k <= 0.f) continue;
            float w = 255.f * k;
            uint32_t p = px::pack(uint8_t(cr * w + 0.5f), uint8_t(cg * w + 0.5f),
                                  uint8_t(cb * w + 0.5f), uint8_t(a * w + 0.5f));
            row[x] = px::over(p, row[x]);
        }
    }
}

}  // namespace eng::reference
