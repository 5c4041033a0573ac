// RunPicture: the pack's quick form of a picture, baked beside its PNG ("home.png.rle").
//
// A screen decodes every picture it shows when it starts, and inflating a PNG and
// premultiplying it is most of that time. The baker also writes, for each picture whose
// pixels run well (flat backgrounds, gradients, most shapes: about half of the pack's
// pixels), its premultiplied pixels as runs, which decode at the speed of a copy. The
// PNG stays the picture (tools, captures and every other reader use it); a texture takes
// the runs only when they were made from the very PNG beside them. docs/run-picture.md
// describes the bytes.
//
// Decoding accepts any byte sequence: a file that is cut short, overflows its size,
// leaves pixels out or holds a colour brighter than its alpha (no premultiplied pixel
// is) is refused with a reason, never a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/ImageCodec.h"

namespace eng::RunPicture {

// What the header says.
struct Header {
    int width = 0, height = 0;
    uint32_t pngBytes = 0;  // length of the PNG the runs were made from
    uint32_t pngCrc = 0;    // its CRC-32
    uint32_t runsCrc = 0;   // CRC-32 of everything after the header
};

constexpr size_t kHeaderBytes = 28;

// The suffix of the file beside a picture ("home.png" -> "home.png.rle").
inline const char* suffix() { return ".rle"; }

// Reads and checks the header (magic, version, sizes within the limits).
bool readHeader(const uint8_t* data, size_t size, Header& out, std::string* error = nullptr,
                const ImageLimits& limits = {});

// Whether the file was made from these PNG bytes and is whole: both checksums hold.
bool matches(const uint8_t* data, size_t size, const Header& h, const uint8_t* png, size_t pngSize);

// Decodes the runs of a file whose header said width x height into width*height*4
// bytes at `out` (premultiplied RGBA, top row first; need not be cleared). Sets `opaque`
// when every pixel is. False, with the reason, for a damaged file; `out` is then
// partly written.
bool decode(const uint8_t* data, size_t size, int width, int height, uint8_t* out, bool& opaque,
            std::string* error = nullptr);

// Runs of premultiplied pixels (width*height*4 bytes), with the PNG they stand for.
std::vector<uint8_t> encode(int width, int height, const uint8_t* premultiplied, const uint8_t* png,
                            size_t pngSize);

}  // namespace eng::RunPicture
