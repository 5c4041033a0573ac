#include "engine/assets/Texture.h"

namespace eng {

Texture* Texture::newFromRGBA(int width, int height, const uint8_t* src, const std::string& name) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || !src) return nullptr;
    auto* t = new Texture();
    t->width_ = width;
    t->height_ = height;
    t->name_ = name;
    size_t n = size_t(width) * size_t(height);
    t->pixels_.resize(n * 4);
    uint8_t* dst = t->pixels_.data();
    unsigned allAlpha = 255;
    for (size_t i = 0; i < n; ++i, src += 4, dst += 4) {
        unsigned a = src[3];
        allAlpha &= a;
        if (a == 255) {
            dst[0] = src[0]; dst[1] = src[1]; dst[2] = src[2]; dst[3] = 255;
        } else {
            // Rounded c * a / 255.
            auto mul = [a](unsigned c) {
                unsigned v = c * a + 128;
                return uint8_t((v + (v >> 8)) >> 8);
            };
            dst[0] = mul(src[0]); dst[1] = mul(src[1]); dst[2] = mul(src[2]); dst[3] = uint8_t(a);
        }
    }
    t->opaque_ = allAlpha == 255;
    return t;
}

Texture* Texture::createFromRGBA(int width, int height, const uint8_t* src, const std::string& name) {
    Texture* t = newFromRGBA(width, height, src, name);
    if (t) t->autorelease();
    return t;
}

}  // namespace eng
