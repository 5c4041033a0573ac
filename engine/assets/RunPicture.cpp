/*
 * Stores a premultiplied picture as runs of repeated or literal pixels, tied by checksums to the
 * PNG it was made from. encode() writes a 28-byte header and then the runs. On the way back
 * readHeader() checks the header, matches() holds its checksums against the PNG and the run bytes,
 * and decode() expands the runs into the caller's buffer. decode() leaves the checksums to
 * matches(), but bounds each step itself and accepts only runs that fill the picture exactly and
 * use up the file.
 */
#include "engine/assets/RunPicture.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/core/Crc32.h"

namespace eng::RunPicture {

static_assert(std::endian::native == std::endian::little, "pixels are read as little-endian RGBA words");

namespace {

constexpr uint8_t kMagic[4] = {'P', 'R', 'L', 'E'};
constexpr uint8_t kVersion = 1;
constexpr unsigned kRepeat = 0x8000;   // control bit: one pixel repeated
// The low 15 bits hold the count less one, so 0 to 32767 stand for 1 to 32768 pixels. A repeat of
// 8 is 0x8007, stored as the bytes 07 80.
constexpr unsigned kMaxCount = 0x8000;  // pixels one control covers at most

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

bool fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

// Whether every pixel is premultiplied (no colour above its alpha); ands their alphas.
bool premultipliedPixels(const uint8_t* p, size_t n, unsigned& allAlpha) {
    // Results are gathered without leaving the loop early. The anded alphas stay 255 only if each
    // one is 255: a single 254 clears a bit for good.
    unsigned over = 0, all = 255;
    for (size_t i = 0; i < n; ++i, p += 4) {
        unsigned a = p[3];
        over |= unsigned(p[0] > a) | unsigned(p[1] > a) | unsigned(p[2] > a);
        all &= a;
    }
    allAlpha &= all;
    return over == 0;
}

}  // namespace

bool readHeader(const uint8_t* data, size_t size, Header& out, std::string* error, const ImageLimits& limits) {
    out = Header{};
    if (!data || size < kHeaderBytes || std::memcmp(data, kMagic, 4) != 0)
        return fail(error, "not a run picture");
    if (data[4] != kVersion || data[5] != 0 || data[6] != 0 || data[7] != 0)
        return fail(error, "a run picture of another version");
    uint32_t w = le32(data + 8), h = le32(data + 12);
    // Compared unsigned and before the casts to int, so a side of 2^31 or more is refused rather
    // than turning negative. The product is taken in 64 bits for the same reason.
    if (w == 0 || h == 0 || w > uint32_t(limits.maxWidth) || h > uint32_t(limits.maxHeight) ||
        uint64_t(w) * h > uint64_t(limits.maxPixels))
        return fail(error, "picture too large");
    out.width = int(w);
    out.height = int(h);
    out.pngBytes = le32(data + 16);
    out.pngCrc = le32(data + 20);
    out.runsCrc = le32(data + 24);
    return true;
}

// `h` must come from readHeader() on this same data. The length comparison comes first and spares
// the checksums when the PNG is plainly another one.
bool matches(const uint8_t* data, size_t size, const Header& h, const uint8_t* png, size_t pngSize) {
    return data && size >= kHeaderBytes && png && pngSize == h.pngBytes && crc32Of(png, pngSize) == h.pngCrc &&
           crc32Of(data + kHeaderBytes, size - kHeaderBytes) == h.runsCrc;
}

bool decode(const uint8_t* data, size_t size, int width, int height, uint8_t* out, bool& opaque,
            std::string* error) {
    opaque = false;
    Header h;
    ImageLimits any;
    // The limits are opened wide because the header must equal the width and height the caller has
    // already sized `out` for.
    any.maxWidth = any.maxHeight = 1 << 30;
    any.maxPixels = ~size_t(0);
    if (!readHeader(data, size, h, error, any)) return false;
    if (h.width != width || h.height != height) return fail(error, "another size than expected");
    const size_t total = size_t(width) * size_t(height);
    size_t done = 0, pos = kHeaderBytes;
    unsigned allAlpha = 255;
    while (done < total) {
        // pos never passes size, as each advance is tested beforehand, so this subtraction cannot
        // wrap. A control covers at least one pixel, so the loop ends.
        if (size - pos < 2) return fail(error, "runs cut short");
        unsigned c = unsigned(data[pos]) | unsigned(data[pos + 1]) << 8;
        pos += 2;
        size_t count = (c & (kRepeat - 1)) + 1;
        if (count > total - done) return fail(error, "runs overflow the picture");
        uint8_t* dst = out + done * 4;
        if (c & kRepeat) {
            if (size - pos < 4) return fail(error, "runs cut short");
            // One look at the stored pixel settles both colour and alpha for the whole repeat.
            if (!premultipliedPixels(data + pos, 1, allAlpha)) return fail(error, "a colour brighter than its alpha");
            uint32_t px;
            std::memcpy(&px, data + pos, 4);
            pos += 4;
            uint32_t* d = reinterpret_cast<uint32_t*>(dst);  // a pixel buffer: 4-byte aligned
            std::fill(d, d + count, px);
        } else {
            // Divides instead of multiplying the count: 11 bytes left hold 2 whole pixels, so a
            // literal of 3 is refused.
            if ((size - pos) / 4 < count) return fail(error, "runs cut short");
            if (!premultipliedPixels(data + pos, count, allAlpha)) return fail(error, "a colour brighter than its alpha");
            std::memcpy(dst, data + pos, count * 4);
            pos += count * 4;
        }
        done += count;
    }
    if (pos != size) return fail(error, "bytes after the last pixel");
    opaque = allAlpha == 255;
    return true;
}

// The pixels must already be premultiplied, or decode() will refuse the result. A zero side gives
// a header with no runs, which readHeader() refuses.
std::vector<uint8_t> encode(int width, int height, const uint8_t* px, const uint8_t* png, size_t pngSize) {
    std::vector<uint8_t> out(kMagic, kMagic + 4);
    out.insert(out.end(), {kVersion, 0, 0, 0});
    put32(out, uint32_t(width));
    put32(out, uint32_t(height));
    put32(out, uint32_t(pngSize));
    put32(out, crc32Of(png, pngSize));
    put32(out, 0);  // the runs' checksum, once they are written
    const size_t total = size_t(std::max(width, 0)) * size_t(std::max(height, 0));
    auto same = [px](size_t a, size_t b) { return std::memcmp(px + a * 4, px + b * 4, 4) == 0; };
    auto control = [&out](size_t count, bool repeat) {
        unsigned c = unsigned(count - 1) | (repeat ? kRepeat : 0);
        out.push_back(uint8_t(c));
        out.push_back(uint8_t(c >> 8));
    };
    // Splits a long stretch at the control's limit: 70000 pixels become literals of 32768, 32768
    // and 4464. An empty stretch writes nothing.
    auto literal = [&](size_t from, size_t to) {
        while (from < to) {
            size_t n = std::min<size_t>(to - from, kMaxCount);
            control(n, false);
            out.insert(out.end(), px + from * 4, px + (from + n) * 4);
            from += n;
        }
    };
    // `lit` is the first pixel not yet written and `i` the start of the stretch being measured.
    // For AABBBBC the pair AA stays pending, BBBB flushes it as a literal of 2 and becomes a
    // repeat of 4, and C is the closing literal: 10 + 6 + 6 = 22 bytes instead of 28.
    size_t i = 0, lit = 0;
    while (i < total) {
        size_t j = i + 1;
        while (j < total && j - i < kMaxCount && same(i, j)) ++j;
        // Within a literal, two equal pixels take 8 bytes; a repeat takes 6 and the literal after
        // it 2 more for a new control, so nothing is gained. With three it is 12 against 8.
        if (j - i >= 3) {  // shorter repeats cost more as their own runs
            literal(lit, i);
            control(j - i, true);
            out.insert(out.end(), px + i * 4, px + i * 4 + 4);
            lit = j;
        }
        i = j;
    }
    literal(lit, total);
    // Covers only what follows the header, so filling in the field at byte 24 afterwards does not
    // change the sum matches() will compute.
    uint32_t crc = crc32Of(out.data() + kHeaderBytes, out.size() - kHeaderBytes);
    for (int k = 0; k < 4; ++k) out[24 + size_t(k)] = uint8_t(crc >> (8 * k));
    return out;
}

}  // namespace eng::RunPicture
