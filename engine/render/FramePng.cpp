#include "engine/render/FramePng.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <new>
#include <thread>

#include "engine/assets/Texture.h"
#include "engine/render/Bands.h"
#include "engine/render/RunDeflate.h"

namespace eng {
namespace {

// The Adler-32 of two byte runs end to end, from each one's and the second's length: zlib's
// adler32_combine, worked out here because the web build's zlib takes its length as a
// 64-bit offset where our headers say 32 bits, and the call would trap there.
uLong combineAdler(uLong first, uLong second, uint64_t secondLength) {
    constexpr uint64_t kBase = 65521;
    uint64_t rem = secondLength % kBase;
    uint64_t sum1 = first & 0xFFFF;
    uint64_t sum2 = (rem * sum1) % kBase;
    sum1 += (second & 0xFFFF) + kBase - 1;
    sum2 += ((first >> 16) & 0xFFFF) + ((second >> 16) & 0xFFFF) + kBase - rem;
    if (sum1 >= kBase) sum1 -= kBase;
    if (sum1 >= kBase) sum1 -= kBase;
    if (sum2 >= (kBase << 1)) sum2 -= (kBase << 1);
    if (sum2 >= kBase) sum2 -= kBase;
    return uLong(sum1 | (sum2 << 16));
}

static_assert(std::endian::native == std::endian::little, "alpha is the high byte of each pixel's word");

constexpr int kMaxBands = 8;
constexpr size_t kStepBytes = 64 * 1024;  // rows filtered and coded at a time (one deflate block)
constexpr size_t kIdatBytes = 8192;  // one IDAT chunk, as libpng writes them

// Straight colour of one premultiplied channel, as Renderer::toImage rounds it.
inline uint8_t unpremultiply(unsigned c, unsigned a) { return uint8_t(std::min(255u, (c * 255u + a / 2u) / a)); }

// Rounded c * a / 255, as a texture premultiplies a decoded picture.
inline uint8_t premultiply(unsigned c, unsigned a) {
    unsigned v = c * a + 128;
    return uint8_t((v + (v >> 8)) >> 8);
}

inline uint64_t load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
inline void store64(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }

// Eight byte-wise differences a - b (modulo 256) at once, no borrow crossing a byte.
inline uint64_t subBytes(uint64_t a, uint64_t b) {
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    return ((a | kHigh) - (b & ~kHigh)) ^ ((a ^ ~b) & kHigh);
}

// One row: its straight pixels, each less its left neighbour (PNG filter 1), after the
// filter byte in `out`; and, when `rewrite` (the same row, writable) is given, the row
// turned into what a texture decoded from the PNG holds (each pixel is read before it is
// written). Answers whether every pixel is opaque.
bool filterRow(const uint8_t* src, int width, uint8_t* out, uint8_t* rewrite) {
    *out++ = 1;
    // A frame is mostly opaque rows: their straight colours are their bytes, as are the
    // texture's, and the filter is one subtraction a byte (which the compiler widens).
    const size_t n = size_t(width) * 4;
    uint64_t all = ~uint64_t(0);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) all &= load64(src + i);
    unsigned alphas = (all >> 24 & all >> 56) & 0xFF;
    for (; i < n; i += 4) alphas &= src[i + 3];
    if (alphas == 255) {
        std::memcpy(out, src, 4);
        for (i = 4; i + 8 <= n; i += 8) store64(out + i, subBytes(load64(src + i), load64(src + i - 4)));
        for (; i < n; ++i) out[i] = uint8_t(src[i] - src[i - 4]);
        return true;  // and the texture's row is the row itself
    }
    uint8_t prev[4] = {0, 0, 0, 0};
    bool opaque = true;
    for (int x = 0; x < width; ++x, src += 4, out += 4) {
        uint8_t p[4];
        unsigned a = src[3];
        if (a == 255 || a == 0) {
            std::memcpy(p, src, 4);  // a clear pixel keeps its colour bytes, as toImage does
        } else {
            p[0] = unpremultiply(src[0], a);
            p[1] = unpremultiply(src[1], a);
            p[2] = unpremultiply(src[2], a);
            p[3] = uint8_t(a);
        }
        for (int c = 0; c < 4; ++c) out[c] = uint8_t(p[c] - prev[c]);
        std::memcpy(prev, p, 4);
        if (a != 255) opaque = false;
        if (rewrite) {
            if (a != 255) {  // an opaque pixel is its texture's already
                rewrite[0] = premultiply(p[0], a);
                rewrite[1] = premultiply(p[1], a);
                rewrite[2] = premultiply(p[2], a);
            }
            rewrite += 4;
        }
    }
    return opaque;
}

// One band's share of the zlib stream: deflate blocks that end on a byte boundary (an empty
// stored block) or, for the last band, end the stream.
struct Band {
    PixelBytes bytes;  // grown untouched: only what is written is ever paged in
    uLong adler = 1;      // of the band's filtered rows
    size_t length = 0;    // bytes of filtered rows
    bool opaque = true;
    bool ok = false;
};

void put32(std::vector<uint8_t>& out, uint32_t v) {
    const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    out.insert(out.end(), b, b + 4);
}

void putChunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t size) {
    put32(out, uint32_t(size));
    out.insert(out.end(), type, type + 4);
    if (size) out.insert(out.end(), data, data + size);
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type), 4);
    if (size) crc = crc32(crc, data, uInt(size));
    put32(out, uint32_t(crc));
}

// Compresses rows [y0, y1) into `band`; `last` ends the stream.
void encodeBand(const uint8_t* src, int width, int y0, int y1, bool last, uint8_t* rewrite, Band& band) {
    const size_t rowBytes = size_t(width) * 4 + 1;
    const size_t srcRow = size_t(width) * 4;
    const int step = int(std::max<size_t>(1, kStepBytes / rowBytes));
    PixelBytes rows(size_t(step) * rowBytes);
    // Room for the whole band at once, as it comes in (pages are touched only when
    // written): a buffer regrown block by block is mapped and unmapped again each time,
    // which stalls every thread of the process.
    band.bytes.reserve(size_t(y1 - y0) * rowBytes + 2 * kStepBytes + 1024);
    rundeflate::BitWriter out(band.bytes);
    std::vector<uint16_t> tokens;
    for (int y = y0; y < y1; y += step) {
        int n = std::min(step, y1 - y);
        for (int i = 0; i < n; ++i) {
            uint8_t* again = rewrite ? rewrite + size_t(y + i) * srcRow : nullptr;
            if (!filterRow(src + size_t(y + i) * srcRow, width, rows.data() + size_t(i) * rowBytes, again))
                band.opaque = false;
        }
        size_t bytes = size_t(n) * rowBytes;
        band.adler = adler32(band.adler, rows.data(), uInt(bytes));
        band.length += bytes;
        rundeflate::writeBlock(rows.data(), bytes, last && y + n >= y1, out, &tokens);
    }
    if (last) out.align();
    else rundeflate::writeSyncPoint(out);
    out.finish();
    band.ok = true;
}

}  // namespace

int framePngBands(int height) { return std::clamp(height / 32, 1, kMaxBands); }

namespace {

// `rewrite`, when given, is `src` itself, turned into the texture's pixels; `opaque` tells
// whether all are opaque.
bool encode(const uint8_t* src, int width, int height, std::vector<uint8_t>& png, uint8_t* rewrite, bool* opaqueOut) {
    const int count = framePngBands(height);
    std::vector<Band> bands;
    try {
        bands.resize(size_t(count));
    } catch (const std::bad_alloc&) {
        return false;
    }
    int helpers = std::min(count - 1, bands::photoHelpers());
    bands::run(count, helpers, [&](int b) {
        try {
            encodeBand(src, width, height * b / count, height * (b + 1) / count, b == count - 1, rewrite, bands[size_t(b)]);
        } catch (const std::bad_alloc&) {
            bands[size_t(b)].ok = false;
        }
    });

    uLong adler = adler32(0L, Z_NULL, 0);
    size_t streamBytes = 2 + 4;
    bool opaque = true;
    for (const Band& b : bands) {
        if (!b.ok) return false;
        adler = combineAdler(adler, b.adler, uint64_t(b.length));
        streamBytes += b.bytes.size();
        opaque = opaque && b.opaque;
    }
    if (opaqueOut) *opaqueOut = opaque;
    try {
        // The zlib stream, its header, the bands and the Adler-32, cut straight into IDAT
        // chunks (no copy of it in one piece first).
        unsigned header = (Z_DEFLATED + (7 << 4)) << 8;  // a 32 KiB window, the fastest kind
        header += 31 - header % 31;
        const uint8_t head[2] = {uint8_t(header >> 8), uint8_t(header)};
        const uint8_t tail[4] = {uint8_t(adler >> 24), uint8_t(adler >> 16), uint8_t(adler >> 8), uint8_t(adler)};
        std::vector<std::pair<const uint8_t*, size_t>> pieces{{head, sizeof head}};
        for (const Band& b : bands) pieces.push_back({b.bytes.data(), b.bytes.size()});
        pieces.push_back({tail, sizeof tail});

        png.reserve(8 + 25 + streamBytes + (streamBytes / kIdatBytes + 1) * 12 + 12);
        static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        png.insert(png.end(), kSignature, kSignature + 8);
        uint8_t ihdr[13] = {uint8_t(width >> 24), uint8_t(width >> 16), uint8_t(width >> 8), uint8_t(width),
                            uint8_t(height >> 24), uint8_t(height >> 16), uint8_t(height >> 8), uint8_t(height),
                            8, 6, 0, 0, 0};  // 8 bits a channel, RGBA, deflate, filtered rows, not interlaced
        putChunk(png, "IHDR", ihdr, sizeof ihdr);
        size_t piece = 0, offset = 0;
        for (size_t left = streamBytes; left > 0;) {
            const size_t size = std::min(kIdatBytes, left);
            put32(png, uint32_t(size));
            const size_t start = png.size();
            png.insert(png.end(), {'I', 'D', 'A', 'T'});
            for (size_t need = size; need > 0;) {
                const auto& [data, length] = pieces[piece];
                const size_t n = std::min(need, length - offset);
                png.insert(png.end(), data + offset, data + offset + n);
                need -= n;
                offset += n;
                if (offset == length) {
                    ++piece;
                    offset = 0;
                }
            }
            put32(png, uint32_t(crc32(0L, png.data() + start, uInt(png.size() - start))));
            left -= size;
        }
        putChunk(png, "IEND", nullptr, 0);
    } catch (const std::bad_alloc&) {
        png.clear();
        return false;
    }
    return true;
}

bool sizeOk(const void* frame, int width, int height) {
    return frame && width > 0 && height > 0 && width <= Texture::kMaxSide && height <= Texture::kMaxSide;
}

}  // namespace

bool encodeFramePng(const uint8_t* src, int width, int height, std::vector<uint8_t>& png) {
    png.clear();
    return sizeOk(src, width, height) && encode(src, width, height, png, nullptr, nullptr);
}

bool encodeFramePngInPlace(uint8_t* frame, int width, int height, std::vector<uint8_t>& png, bool& opaque) {
    png.clear();
    if (!sizeOk(frame, width, height)) return false;
    return encode(frame, width, height, png, frame, &opaque);
}

}  // namespace eng
