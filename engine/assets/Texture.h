// Texture: a picture held in memory as premultiplied RGBA, 8 bits a channel, rows from
// the top. Textures are shared through the texture cache.
//
// A texture made from a picture file knows its size from the file's header at once and
// decodes its pixels the first time they are asked for (a headless run that draws
// nothing never inflates a picture). Decoded pixels are shared, so the texture cache can
// keep them after the texture is gone and hand them to the next texture of that file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace eng {

// A byte vector whose growth leaves new bytes uninitialised: pixel buffers are written
// whole right after they are made, so clearing them first is wasted work.
template <class T>
struct NoInitAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = NoInitAllocator<U>;
    };
    NoInitAllocator() = default;
    template <class U>
    NoInitAllocator(const NoInitAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
};
using PixelBytes = std::vector<uint8_t, NoInitAllocator<uint8_t>>;

// Decoded pixels: premultiplied RGBA and whether every pixel is opaque.
struct DecodedPixels {
    PixelBytes rgba;
    bool opaque = false;
};

// The decoding of one picture file, done once by whichever thread gets to it first (the
// texture when drawn, or a decode-ahead thread); the others wait for it.
struct PictureDecode;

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
    // The same from a buffer of width*height*4 straight bytes, which it takes (and frees);
    // null, and the buffer left alone, for a bad size.
    static Texture* adoptRGBA(int width, int height, std::vector<uint8_t>&& straightRGBA,
                              const std::string& name = "");
    // A texture of a PNG file's bytes whose header said width x height: decoded when its
    // pixels are first needed. A file that then fails to decode shows nothing (clear
    // pixels), logs why and is recorded as a missing "file" asset under `name`.
    static Texture* newFromPng(std::shared_ptr<const std::vector<uint8_t>> file, int width, int height,
                               const std::string& name);
    // The same for the bytes of a RunPicture (already premultiplied).
    static Texture* newFromRuns(std::shared_ptr<const std::vector<uint8_t>> file, int width, int height,
                                const std::string& name);
    // A texture of pixels decoded before (by a texture of the same file).
    static Texture* newFromDecoded(std::shared_ptr<const DecodedPixels> pixels, int width, int height,
                                   const std::string& name);
    // Largest side accepted (pixels).
    static constexpr int kMaxSide = 16384;
    int width() const { return width_; }
    int height() const { return height_; }
    Size size() const { return {float(width_), float(height_)}; }
    // Premultiplied RGBA, width*height*4 bytes, first row = top of the picture (decoded
    // now if it was not yet).
    const PixelBytes& pixels() const { return decoded().rgba; }
    const std::string& name() const { return name_; }
    // True when every pixel is fully opaque (drawing may then copy instead of blend).
    bool isOpaque() const { return decoded().opaque; }

    // Whether the pixels are in memory yet.
    bool isDecoded() const { return pixels_ != nullptr; }
    // Whether they are, or a background thread has finished decoding them (the next
    // request for them does not wait).
    bool isReady() const;
    // Decodes the pixels if they are not yet; a file that fails is logged and recorded.
    void decode() const;
    // Decodes without logging or recording (decode() later reports a failure): for worker
    // threads, which may decode two textures at once, never one texture.
    void decodeQuietly() const;
    // Starts decoding on a background thread, so that the pixels are likely ready when the
    // texture is first drawn (the texture cache asks this once something draws). An
    // urgent request goes before the others still waiting (a frame needs it now).
    void decodeAhead(bool urgent = false) const;
    // The decoded pixels, shared (null before decoding).
    std::shared_ptr<const DecodedPixels> decodedPixels() const { return pixels_; }

private:
    Texture() = default;
    const DecodedPixels& decoded() const {
        if (!pixels_) decode();
        return *pixels_;
    }
    int width_ = 0, height_ = 0;
    mutable std::shared_ptr<const DecodedPixels> pixels_;
    mutable std::shared_ptr<PictureDecode> pending_;  // until decoded
    mutable std::string failure_;  // why decoding failed, until reported
    std::string name_;
};

}  // namespace eng
