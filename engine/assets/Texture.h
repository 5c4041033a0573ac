// Texture: a decoded picture held in memory as premultiplied RGBA, 8 bits a channel,
// rows from the top. Textures are shared through the texture cache.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace eng {

class Texture : public Ref {
public:
    // Takes straight (non-premultiplied) RGBA rows from the top and premultiplies them.
    // The texture is handed to the auto-release pool; null for an empty or absurd size.
    static Texture* createFromRGBA(int width, int height, const uint8_t* straightRGBA,
                                   const std::string& name = "");
    // The same, but the caller owns the one reference (the texture cache uses this, so a
    // new texture is not counted as used by the pool until the frame ends).
    static Texture* newFromRGBA(int width, int height, const uint8_t* straightRGBA,
                                const std::string& name = "");
    // The same, taking over a buffer of width*height*4 straight bytes and premultiplying
    // it in place (no copy); null, and the buffer left alone, for a bad size.
    static Texture* adoptRGBA(int width, int height, std::vector<uint8_t>&& straightRGBA,
                              const std::string& name = "");
    // Largest side accepted (pixels).
    static constexpr int kMaxSide = 16384;
    int width() const { return width_; }
    int height() const { return height_; }
    Size size() const { return {float(width_), float(height_)}; }
    // Premultiplied RGBA, width*height*4 bytes, first row = top of the picture.
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    const std::string& name() const { return name_; }
    // True when every pixel is fully opaque (drawing may then copy instead of blend).
    bool isOpaque() const { return opaque_; }

private:
    Texture() = default;
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
    std::string name_;
    bool opaque_ = false;
};

}  // namespace eng
