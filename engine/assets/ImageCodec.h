// ImageCodec: PNG in and out (libpng).
//
// Decoding accepts any byte sequence: a file that is not a PNG, is truncated, has bad
// checksums or claims sizes over the limits is refused with a reason, never a crash.
// Every colour type and bit depth comes out as 8-bit straight RGBA, rows from the top.
// Encoding writes 8-bit RGBA with fixed settings and no time stamp, so the same pixels
// always give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace eng {

// A picture in memory: straight (not premultiplied) RGBA, 4 bytes a pixel, top row first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    bool empty() const { return width <= 0 || height <= 0; }
};

struct ImageLimits {
    int maxWidth = 8192;
    int maxHeight = 8192;
    // Upper bound of width * height (16 Mpixel = 64 MiB of RGBA).
    size_t maxPixels = size_t(1) << 24;
};

namespace ImageCodec {

// True when the data starts with the PNG signature.
bool looksLikePng(const uint8_t* data, size_t size);

// Decodes a PNG; on failure answers false, leaves `out` empty and, when given, puts the
// reason into `error`.
bool decodePng(const uint8_t* data, size_t size, Image& out, std::string* error = nullptr,
               const ImageLimits& limits = {});

// Reads only the header: the size, and whether the file can be a picture within the
// limits (the rows are not looked at).
bool readPngSize(const uint8_t* data, size_t size, int& width, int& height, std::string* error = nullptr,
                 const ImageLimits& limits = {});
// Decodes a PNG of a known size into width * height * 4 bytes at `out`, which need not
// be cleared: every byte is written on success. False (with the reason) for a bad file
// or another size.
bool decodePngInto(const uint8_t* data, size_t size, int width, int height, uint8_t* out,
                   std::string* error = nullptr, const ImageLimits& limits = {});

// Encodes straight RGBA (width * height * 4 bytes, top row first).
bool encodePng(int width, int height, const uint8_t* rgba, std::vector<uint8_t>& out);
inline bool encodePng(const Image& img, std::vector<uint8_t>& out) {
    return img.rgba.size() == size_t(img.width) * size_t(img.height) * 4 &&
           encodePng(img.width, img.height, img.rgba.data(), out);
}

}  // namespace ImageCodec
}  // namespace eng
