// Pixel arithmetic of the rasterizer on packed premultiplied RGBA (R in the low byte).
// Two channels are worked on at once in the 16-bit halves of a 32-bit word.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/scene/Node.h"

namespace eng::px {

constexpr uint32_t kLow = 0x00FF00FFu;

constexpr uint32_t pack(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

inline uint32_t premultiplied(float r, float g, float b, float a) {
    auto q = [](float v) { return uint8_t(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
    a = std::clamp(a, 0.f, 1.f);
    return pack(q(r * a), q(g * a), q(b * a), q(a));
}

// Interpolates two pixels; f in 0..256 is the weight of b.
__attribute__((always_inline)) inline uint32_t lerp(uint32_t a, uint32_t b, uint32_t f) {
    uint32_t g = 256 - f;
    uint32_t rb = (((a & kLow) * g + (b & kLow) * f) >> 8) & kLow;
    uint32_t ag = (((a >> 8) & kLow) * g + ((b >> 8) & kLow) * f) & ~kLow;
    return rb | ag;
}

// Each 16-bit half divided by 255, rounded, for products of two bytes.
__attribute__((always_inline)) inline uint32_t div255Low(uint32_t x) { return ((x + 0x00800080u + ((x >> 8) & kLow)) >> 8) & kLow; }

// Premultiplied "over": s + d * (1 - alpha(s)).
__attribute__((always_inline)) inline uint32_t over(uint32_t s, uint32_t d) {
    uint32_t a = s >> 24;
    if (a == 255) return s;
    if (s == 0) return d;
    uint32_t k = 255 - a;
    uint32_t rb = div255Low((d & kLow) * k);
    uint32_t ag = div255Low(((d >> 8) & kLow) * k) << 8;
    return s + (rb | ag);
}

// Opacity and tint applied to a premultiplied pixel.
struct Modulation {
    bool identity = true;
    bool uniform = true;  // the same factor on every channel (white tint)
    uint32_t alpha = 256, r = 256, g = 256, b = 256;  // factors in 0..256

    static Modulation make(float opacity, Color3 tint) {
        Modulation m;
        float o = std::clamp(opacity, 0.f, 1.f);
        m.alpha = uint32_t(o * 256.f + 0.5f);
        m.r = (m.alpha * tint.r + 127) / 255;
        m.g = (m.alpha * tint.g + 127) / 255;
        m.b = (m.alpha * tint.b + 127) / 255;
        m.uniform = tint.r == 255 && tint.g == 255 && tint.b == 255;
        m.identity = m.uniform && m.alpha == 256;
        return m;
    }

    __attribute__((always_inline)) uint32_t apply(uint32_t p) const {
        if (uniform) {
            uint32_t rb = (((p & kLow) * alpha) >> 8) & kLow;
            uint32_t ag = (((p >> 8) & kLow) * alpha) & ~kLow;
            return rb | ag;
        }
        uint32_t pr = ((p & 0xFF) * r) >> 8;
        uint32_t pg = (((p >> 8) & 0xFF) * g) >> 8;
        uint32_t pb = (((p >> 16) & 0xFF) * b) >> 8;
        uint32_t pa = ((p >> 24) * alpha) >> 8;
        return pr | pg << 8 | pb << 16 | pa << 24;
    }
};

}  // namespace eng::px
