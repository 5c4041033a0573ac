/*
 * Checks PNG encoding, decoding and size reading in ImageCodec against pictures made in three
 * ways. Seeded noise goes through the encoder and back; files of many colour types are described
 * in a RawPng and written by libpng directly; damaged files start as a good encoding whose bytes
 * are then edited. For those, the chunk helpers locate a chunk, patch its fields and then repair
 * its checksum, so that the edit itself is what the decoder judges.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <functional>

#include "engine/assets/ImageCodec.h"
#include "engine/core/Random.h"
#include "tests/engine/assets_test_support.h"

using namespace eng;

namespace {

// The same seed gives the same picture, so a failure can be repeated. Each channel byte, alpha
// included, is the top byte of one 64-bit draw; 16 x 16 takes 1024 draws.
Image noise(int w, int h, uint64_t seed) {
    Random r(seed);
    Image img;
    img.width = w;
    img.height = h;
    img.rgba.resize(size_t(w) * h * 4);
    for (auto& b : img.rgba) b = uint8_t(r.next() >> 56);
    return img;
}

// Writes a PNG of any colour type and depth straight through libpng, so the decoder is
// checked against files it did not write itself.
struct RawPng {
    // The defaults describe a plain 8-bit RGBA picture, so a case sets its size, its rows and
    // whatever else differs.
    int colorType = PNG_COLOR_TYPE_RGBA;
    int bitDepth = 8;
    int width = 0, height = 0;
    std::vector<std::vector<uint8_t>> rows;  // packed as libpng expects
    std::vector<png_color> palette;
    // Entry i belongs to palette colour i; colours beyond the end of this list are opaque.
    std::vector<uint8_t> trnsAlpha;          // palette alpha
    bool trnsColor = false;
    png_color_16 trnsValue{};
    bool interlace = false;
};

// The write callback for libpng: the io pointer is the output vector that writeRaw registered, and
// each call adds its piece at the end.
void appendBytes(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

std::vector<uint8_t> writeRaw(RawPng& spec) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // On an error libpng jumps back here with a non-zero value, so this has to be in place before
    // the writing calls below.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng refused the test picture";
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, nullptr);
    // Header, palette and transparency have to be set before png_write_info, which puts them in
    // the file ahead of the picture data.
    png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colorType,
                 spec.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty()) png_set_PLTE(png, info, spec.palette.data(), int(spec.palette.size()));
    if (!spec.trnsAlpha.empty())
        png_set_tRNS(png, info, spec.trnsAlpha.data(), int(spec.trnsAlpha.size()), nullptr);
    if (spec.trnsColor) png_set_tRNS(png, info, nullptr, 0, &spec.trnsValue);
    png_write_info(png, info);
    std::vector<png_bytep> ptrs;
    for (auto& r : spec.rows) ptrs.push_back(r.data());
    // With interlacing on, png_write_image makes the Adam7 passes itself, so the rows stay whole
    // rows of the final picture.
    png_write_image(png, ptrs.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> rgbaPixel(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { return {r, g, b, a}; }

// --- round trip -------------------------------------------------------------------------

TEST(PngCodec, RoundTripKeepsEveryPixelAndEncodingIsDeterministic) {
    for (auto [w, h] : {std::pair{1, 1}, {3, 2}, {17, 5}, {64, 64}, {1, 300}}) {
        Image img = noise(w, h, uint64_t(w * 1000 + h));
        std::vector<uint8_t> a, b;
        ASSERT_TRUE(ImageCodec::encodePng(img, a));
        ASSERT_TRUE(ImageCodec::encodePng(img, b));
        EXPECT_EQ(a, b) << w << "x" << h;
        Image back;
        std::string err;
        ASSERT_TRUE(ImageCodec::decodePng(a.data(), a.size(), back, &err)) << err;
        EXPECT_EQ(back.width, w);
        EXPECT_EQ(back.height, h);
        EXPECT_EQ(back.rgba, img.rgba) << w << "x" << h;
    }
}

TEST(PngCodec, EncodeRefusesEmptyOrInconsistentPictures) {
    std::vector<uint8_t> out;
    Image img;
    EXPECT_FALSE(ImageCodec::encodePng(img, out));
    // 2 x 2 needs 16 bytes, so 15 is one short.
    img.width = 2; img.height = 2; img.rgba.resize(15);
    EXPECT_FALSE(ImageCodec::encodePng(img, out));
    // The overload that takes raw pixels must refuse a zero width together with a null pointer.
    EXPECT_FALSE(ImageCodec::encodePng(0, 5, nullptr, out));
}

// --- every colour type comes out as 8-bit RGBA --------------------------------------------

TEST(PngCodec, EveryColourTypeDecodesToStraightRgba) {
    struct Case {
        const char* name;
        std::function<RawPng()> make;
        std::vector<std::vector<uint8_t>> expect;  // pixels, left to right, top row first
    };
    std::vector<Case> cases = {
        {"gray 1-bit",
         [] { RawPng p; p.colorType = PNG_COLOR_TYPE_GRAY; p.bitDepth = 1; p.width = 3; p.height = 1;
              // Bits are read from the top: 1, 0, 1 give white, black, white, and the five bits
              // left over are padding.
              p.rows = {{0b10100000}}; return p; },
         {rgbaPixel(255, 255, 255, 255), rgbaPixel(0, 0, 0, 255), rgbaPixel(255, 255, 255, 255)}},
        {"gray 4-bit",
         [] { RawPng p; p.colorType = PNG_COLOR_TYPE_GRAY; p.bitDepth = 4; p.width = 2; p.height = 1;
              // High nibble first: 5 x 17 = 85 and 15 x 17 = 255, so the 4-bit range is stretched
              // to the full 8-bit one.
              p.rows = {{0x5F}}; return p; },
         {rgbaPixel(85, 85, 85, 255), rgbaPixel(255, 255, 255, 255)}},
        {"gray 8-bit with a transparent value",
         [] { RawPng p; p.colorType = PNG_COLOR_TYPE_GRAY; p.width = 2; p.height = 1; p.rows = {{7, 200}};
              // The pixel equal to the transparent value 7 gets alpha 0 but keeps its gray.
              p.trnsColor = true; p.trnsValue.gray = 7; return p; },
         {rgbaPixel(7, 7, 7, 0), rgbaPixel(200, 200, 200, 255)}},
        {"gray 16-bit",
         [] { RawPng p; p.colorType = PNG_COLOR_TYPE_GRAY; p.bitDepth = 16; p.width = 1; p.height = 1;
              // Samples of 16 bits are stored high byte first: 0x8000 comes out as 128.
              p.rows = {{0x80, 0x00}}; return p; },
         {rgbaPixel(128, 128, 128, 255)}},
        {"gray+alpha 8-bit",
         [] { RawPng p; p.colorType = PNG_COLOR_TYPE_GRAY_ALPHA; p.width = 1; p.height = 2;
              p.rows = {{10, 20}, {30, 40}}; return p; },
         {rgbaPixel(10, 10, 10, 20), rgbaPixel(30, 30, 30, 40)}},
        {"gray+alpha 16-bit",
         [] { RawPng p; p.colorType = PNG_COLOR_TYPE_GRAY_ALPHA; p.bitDepth = 16; p.width = 1; p.height = 1;
              p.rows = {{0xFF, 0xFF, 0x00, 0x00}}; return p; },
         {rgbaPixel(255, 255, 255, 0)}},
        {"palette 2-bit with alpha",
         [] { RawPng p; p.colorType = PNG_COLOR_TYPE_PALETTE; p.bitDepth = 2; p.width = 3; p.height = 1;
              p.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}; p.trnsAlpha = {255, 128};
              // The two-bit indexes 00, 01, 10 pick colours 0, 1 and 2. Colour 2 has no alpha
              // entry and comes out as 255.
              p.rows = {{0b00011000}}; return p; },
         {rgbaPixel(255, 0, 0, 255), rgbaPixel(0, 255, 0, 128), rgbaPixel(0, 0, 255, 255)}},
        {"palette 8-bit opaque",
         [] { RawPng p; p.colorType = PNG_COLOR_TYPE_PALETTE; p.width = 2; p.height = 1;
              // The indexes run against the palette's order, so a decoder that ignored them would
              // return the colours swapped.
              p.palette = {{1, 2, 3}, {4, 5, 6}}; p.rows = {{1, 0}}; return p; },
         {rgbaPixel(4, 5, 6, 255), rgbaPixel(1, 2, 3, 255)}},
        {"rgb 8-bit with a transparent colour",
         [] { RawPng p; p.colorType = PNG_COLOR_TYPE_RGB; p.width = 2; p.height = 1;
              p.rows = {{1, 2, 3, 9, 9, 9}}; p.trnsColor = true; p.trnsValue.red = 9;
              p.trnsValue.green = 9; p.trnsValue.blue = 9; return p; },
         {rgbaPixel(1, 2, 3, 255), rgbaPixel(9, 9, 9, 0)}},
        {"rgb 16-bit",
         [] { RawPng p; p.colorType = PNG_COLOR_TYPE_RGB; p.bitDepth = 16; p.width = 1; p.height = 1;
              p.rows = {{0xFF, 0xFF, 0x00, 0x00, 0x80, 0x00}}; return p; },
         {rgbaPixel(255, 0, 128, 255)}},
        {"rgba 16-bit",
         [] { RawPng p; p.colorType = PNG_COLOR_TYPE_RGBA; p.bitDepth = 16; p.width = 1; p.height = 1;
              p.rows = {{0, 0, 0xFF, 0xFF, 0, 0, 0x40, 0x00}}; return p; },
         {rgbaPixel(0, 255, 0, 64)}},
    };
    for (auto& c : cases) {
        RawPng spec = c.make();
        std::vector<uint8_t> file = writeRaw(spec);
        Image img;
        std::string err;
        ASSERT_TRUE(ImageCodec::decodePng(file.data(), file.size(), img, &err)) << c.name << ": " << err;
        // Checked before the loop, which indexes the pixels by the expected count.
        ASSERT_EQ(size_t(img.width) * img.height, c.expect.size()) << c.name;
        for (size_t i = 0; i < c.expect.size(); ++i)
            EXPECT_EQ(std::vector<uint8_t>(img.rgba.begin() + i * 4, img.rgba.begin() + i * 4 + 4), c.expect[i])
                << c.name << ", pixel " << i;
    }
}

TEST(PngCodec, InterlacedPicturesDecodeLikePlainOnes) {
    Image img = noise(13, 11, 5);
    RawPng spec;
    spec.width = 13; spec.height = 11; spec.interlace = true;
    // Each row is 13 x 4 = 52 bytes of the noise. As 13 and 11 are not multiples of 8, the Adam7
    // passes end in partial blocks.
    for (int y = 0; y < 11; ++y)
        spec.rows.emplace_back(img.rgba.begin() + y * 13 * 4, img.rgba.begin() + (y + 1) * 13 * 4);
    std::vector<uint8_t> file = writeRaw(spec);
    Image back;
    ASSERT_TRUE(ImageCodec::decodePng(file.data(), file.size(), back));
    EXPECT_EQ(back.rgba, img.rgba);
}

// --- damaged files ------------------------------------------------------------------------

uint32_t be32(const std::vector<uint8_t>& d, size_t at) {
    // PNG stores numbers most significant byte first. The caller makes sure that four bytes exist
    // at this place.
    return uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | d[at + 3];
}
void putBe32(std::vector<uint8_t>& d, size_t at, uint32_t v) {
    d[at] = uint8_t(v >> 24); d[at + 1] = uint8_t(v >> 16); d[at + 2] = uint8_t(v >> 8); d[at + 3] = uint8_t(v);
}
uint32_t crc32Of(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // The subtraction gives all ones when the low bit is set and 0 otherwise, so the
        // polynomial is mixed in only for a set bit.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}
// Recomputes the checksum of the chunk that starts at `at` (its length field), so a
// change inside it reaches the decoder instead of failing the CRC.
void fixCrc(std::vector<uint8_t>& d, size_t at) {
    // The CRC covers type and data but not the length, hence len + 4 bytes from at + 4. For IHDR
    // at 8 with 13 data bytes that is 17 bytes from 12, and the result goes to 29. The length
    // field must be right when this runs.
    uint32_t len = be32(d, at);
    uint32_t crc = crc32Of(d.data() + at + 4, len + 4);
    putBe32(d, at + 8 + len, crc);
}
// Gives the place of the chunk's length field, or npos. The walk starts after the 8-byte signature
// and adds 12 bytes of framing to each length: IHDR takes 25, so the next chunk is at 33.
size_t findChunk(const std::vector<uint8_t>& d, const char* type) {
    for (size_t at = 8; at + 12 <= d.size();) {
        if (std::memcmp(d.data() + at + 4, type, 4) == 0) return at;
        at += 12 + be32(d, at);
    }
    return std::string::npos;
}

TEST(PngCodec, DamagedFilesAreRefusedWithAReasonNeverACrash) {
    const std::vector<uint8_t> good = asset_test::pngOf(noise(16, 16, 99));
    // IHDR follows the signature directly. The edits reach its width at ihdr + 8, height at + 12,
    // bit depth at + 16, colour type at + 17 and interlace method at + 20.
    const size_t ihdr = 8, idat = findChunk(good, "IDAT"), iend = findChunk(good, "IEND");
    ASSERT_NE(idat, std::string::npos);
    ASSERT_NE(iend, std::string::npos);
    using Edit = std::function<void(std::vector<uint8_t>&)>;
    // Edits to IHDR fields repair the CRC, while the checksum cases leave it wrong. Files that
    // lose only IEND, or gain bytes after it, still decode because every row is there.
    struct Case {
        const char* name;
        Edit edit;
        // A sound header is not enough: a height of 4000 is legal, but the data holds only 16
        // rows.
        bool decodes;
        bool headerSound;  // what reading the size alone answers (the rows are not looked at)
    } cases[] = {
        {"empty", [](auto& d) { d.clear(); }, false, false},
        {"signature only", [](auto& d) { d.resize(8); }, false, false},
        {"cut inside the signature", [](auto& d) { d.resize(5); }, false, false},
        {"cut inside IHDR", [](auto& d) { d.resize(20); }, false, false},
        {"cut inside IDAT", [&](auto& d) { d.resize(idat + 20); }, false, true},
        {"cut before IEND", [&](auto& d) { d.resize(iend); }, true, true},
        {"last byte missing", [](auto& d) { d.pop_back(); }, true, true},
        {"signature damaged", [](auto& d) { d[1] ^= 0x20; }, false, false},
        {"IHDR checksum wrong", [](auto& d) { d[ihdr + 8 + 13] ^= 1; }, false, false},
        {"width 0", [&](auto& d) { putBe32(d, ihdr + 8, 0); fixCrc(d, ihdr); }, false, false},
        {"width over 2^31", [&](auto& d) { putBe32(d, ihdr + 8, 0x80000001u); fixCrc(d, ihdr); }, false, false},
        {"100000 x 100000", [&](auto& d) { putBe32(d, ihdr + 8, 100000); putBe32(d, ihdr + 12, 100000); fixCrc(d, ihdr); }, false, false},
        {"larger than the data", [&](auto& d) { putBe32(d, ihdr + 12, 4000); fixCrc(d, ihdr); }, false, true},
        {"bit depth 3", [&](auto& d) { d[ihdr + 16] = 3; fixCrc(d, ihdr); }, false, false},
        {"colour type 5", [&](auto& d) { d[ihdr + 17] = 5; fixCrc(d, ihdr); }, false, false},
        {"palette type without palette", [&](auto& d) { d[ihdr + 17] = 3; fixCrc(d, ihdr); }, false, true},
        {"interlace method 7", [&](auto& d) { d[ihdr + 20] = 7; fixCrc(d, ihdr); }, false, false},
        {"IDAT checksum wrong", [&](auto& d) { d[idat + 8 + be32(d, idat)] ^= 0xFF; }, false, true},
        {"IDAT stream garbage", [&](auto& d) { for (size_t i = 0; i < be32(d, idat); ++i) d[idat + 8 + i] = uint8_t(i * 37); fixCrc(d, idat); }, false, true},
        {"IDAT length huge", [&](auto& d) { putBe32(d, idat, 0xFFFFFFF0u); }, false, true},
        {"IDAT renamed", [&](auto& d) { d[idat + 4] = 'i'; fixCrc(d, idat); }, false, true},
        {"trailing garbage after IEND", [](auto& d) { d.insert(d.end(), 100, 0xAB); }, true, true},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> d = good;
        c.edit(d);
        Image img;
        // A width from before the call, so that a refusal must be seen to empty the picture and
        // not merely leave it alone.
        img.width = 99;
        std::string err;
        bool ok = ImageCodec::decodePng(d.data(), d.size(), img, &err);
        EXPECT_EQ(ok, c.decodes) << c.name << ": " << err;
        if (ok) {
            EXPECT_EQ(img.width, 16) << c.name;
            EXPECT_EQ(img.rgba.size(), 16u * 16 * 4) << c.name;
        } else {
            EXPECT_TRUE(img.empty() && img.rgba.empty()) << c.name;
            EXPECT_FALSE(err.empty()) << c.name;
        }
        int w = -1, h = -1;
        std::string why;
        EXPECT_EQ(ImageCodec::readPngSize(d.data(), d.size(), w, h, &why), c.headerSound) << c.name << ": " << why;
        // Only the width is compared, since one case with a sound header changes the height to
        // 4000.
        if (c.headerSound) EXPECT_EQ(w, 16) << c.name;
        else EXPECT_FALSE(why.empty()) << c.name;
    }
}

TEST(PngCodec, EveryTruncationAndEveryFlippedByteIsSurvived) {
    const std::vector<uint8_t> good = asset_test::pngOf(noise(5, 4, 3));
    size_t decoded = 0;
    // The lengths run from nothing to the whole file. A cut after the last row may still decode,
    // so both answers are accepted and only the buffer size is checked.
    for (size_t n = 0; n <= good.size(); ++n) {
        Image img;
        if (ImageCodec::decodePng(good.data(), n, img)) {
            ++decoded;
            EXPECT_EQ(img.rgba.size(), size_t(img.width) * img.height * 4);
        }
    }
    EXPECT_GE(decoded, 1u);  // at least the whole file
    for (size_t i = 0; i < good.size(); ++i) {
        // The lowest bit, the highest bit and all eight at once. Checksums are not repaired here,
        // so a flip may be refused for its CRC alone.
        for (uint8_t mask : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
            std::vector<uint8_t> d = good;
            d[i] ^= mask;
            Image img;
            if (ImageCodec::decodePng(d.data(), d.size(), img)) {
                EXPECT_EQ(img.rgba.size(), size_t(img.width) * img.height * 4);
            }
        }
    }
}

TEST(PngCodec, SizeLimitsAreHonoured) {
    // 300 x 2 is 600 pixels: too wide for 256, one too many for 599, and accepted at 600, so the
    // limit itself is allowed.
    std::vector<uint8_t> wide = asset_test::pngOf(asset_test::solidImage(300, 2, 1, 2, 3));
    Image img;
    ImageLimits small;
    small.maxWidth = 256;
    std::string err;
    EXPECT_FALSE(ImageCodec::decodePng(wide.data(), wide.size(), img, &err, small));
    // A fresh set of limits, because the width limit in small would refuse this picture whatever
    // its pixel count.
    ImageLimits fewPixels;
    fewPixels.maxPixels = 599;
    EXPECT_FALSE(ImageCodec::decodePng(wide.data(), wide.size(), img, &err, fewPixels));
    fewPixels.maxPixels = 600;
    EXPECT_TRUE(ImageCodec::decodePng(wide.data(), wide.size(), img, &err, fewPixels));
}

}  // namespace
