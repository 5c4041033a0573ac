// RunPicture, the pack's quick form of a picture: it round-trips premultiplied pixels,
// refuses damaged bytes with a reason, and the texture cache takes it only when it was
// made from the PNG beside it (otherwise the PNG shows, and a missing PNG is missing).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/assets/RunPicture.h"
#include "engine/assets/Texture.h"
#include "engine/assets/TextureCache.h"
#include "engine/core/Log.h"
#include "tests/engine/assets_test_support.h"

using namespace eng;
using asset_test::pngOf;
using asset_test::recorded;

namespace {

// Straight RGBA with flat stretches, a gradient, see-through and half-transparent parts.
Image mixedImage(int w, int h) {
    // Starts fully opaque. The later loops change only the red of every third row and the alpha of
    // the outer columns.
    Image img = asset_test::solidImage(w, h, 200, 30, 90);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &img.rgba[(size_t(y) * w + x) * 4];
            if (y % 3 == 1) p[0] = uint8_t(x * 9 + y);  // every pixel differs
            // The first two columns turn clear but keep their straight colours, so premultiplying
            // has something to zero. The last two get alpha 90: for w = 23 those are x = 21 and
            // 22.
            if (x < 2) p[3] = 0;
            else if (x > w - 3) p[3] = 90;
        }
    return img;
}

// Takes the premultiplied bytes from a real Texture, so the expected pixels follow the engine's
// own rounding. The bytes are copied out before release, because the texture owns them. The size
// must be one that newFromRGBA accepts, since the pointer is used unchecked.
std::vector<uint8_t> premultiplied(const Image& img) {
    Texture* t = Texture::newFromRGBA(img.width, img.height, img.rgba.data());
    std::vector<uint8_t> px(t->pixels().begin(), t->pixels().end());
    t->release();
    return px;
}

// The PNG bytes go into the encoding beside the pixels. RunPicture::matches later compares against
// them, so pass the same PNG that the test writes or checks.
std::vector<uint8_t> runsOf(const Image& img, const std::vector<uint8_t>& png) {
    std::vector<uint8_t> px = premultiplied(img);
    return RunPicture::encode(img.width, img.height, px.data(), png.data(), png.size());
}

bool decodes(const std::vector<uint8_t>& runs, int w, int h, std::vector<uint8_t>& out, bool& opaque,
             std::string& why) {
    // Fills the buffer with 0xAB first, so a pixel that decode leaves unwritten shows up in the
    // comparison instead of passing as zero.
    out.assign(size_t(w) * h * 4, 0xAB);
    return RunPicture::decode(runs.data(), runs.size(), w, h, out.data(), opaque, &why);
}

// Each case goes through PNG, runs, header and decode, and must end with the bytes and the opaque
// flag that a Texture made from the same straight pixels has.
TEST(RunPicture, RoundTripsPremultipliedPixelsAndTellsOpaqueOnes) {
    struct Case {
        const char* name;
        Image img;
    };
    Image wide = asset_test::solidImage(8000, 10, 1, 2, 3);  // repeats longer than one control holds
    Image noise = mixedImage(300, 1);
    // Overwrites all of mixedImage's pattern, alpha included. Bytes four apart differ by 148 or
    // 149 modulo 256, so neighbouring pixels always have different alpha and no repeat can form,
    // even after premultiplying.
    for (size_t i = 0; i < noise.rgba.size(); ++i) noise.rgba[i] = uint8_t(i * 37 + i / 7);  // literals over 256
    // The one-pixel case has alpha 8, so its colours 5, 6 and 7 all premultiply to 0 while the
    // alpha stays.
    const Case cases[] = {
        {"mixed", mixedImage(23, 17)},
        {"one pixel", asset_test::solidImage(1, 1, 5, 6, 7, 8)},
        {"opaque and flat", asset_test::solidImage(64, 8, 10, 200, 30)},
        {"long repeat", wide},
        {"no repeats", noise},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> png = pngOf(c.img);
        std::vector<uint8_t> runs = runsOf(c.img, png);
        RunPicture::Header h;
        std::string why;
        // Must hold before going on: the decode below takes its width and height from this header.
        ASSERT_TRUE(RunPicture::readHeader(runs.data(), runs.size(), h, &why)) << c.name << ": " << why;
        EXPECT_EQ(h.width, c.img.width);
        EXPECT_EQ(h.height, c.img.height);
        EXPECT_TRUE(RunPicture::matches(runs.data(), runs.size(), h, png.data(), png.size())) << c.name;
        std::vector<uint8_t> out;
        bool opaque = true;
        ASSERT_TRUE(decodes(runs, h.width, h.height, out, opaque, why)) << c.name << ": " << why;
        EXPECT_EQ(out, premultiplied(c.img)) << c.name;
        Texture* t = Texture::newFromRGBA(c.img.width, c.img.height, c.img.rgba.data());
        EXPECT_EQ(opaque, t->isOpaque()) << c.name;
        t->release();
    }
    // 80000 pixels would be 320000 raw bytes, so staying under 100 bytes, header included, shows
    // that long repeats are really folded.
    std::vector<uint8_t> flat = runsOf(wide, pngOf(wide));
    EXPECT_LT(flat.size(), 100u) << "a flat picture is a few runs";
}

TEST(RunPicture, DamagedBytesAreRefusedWithAReason) {
    Image img = mixedImage(12, 5);
    std::vector<uint8_t> png = pngOf(img);
    const std::vector<uint8_t> good = runsOf(img, png);
    // Each call damages a fresh copy of the good bytes, so the cases stay independent of one
    // another.
    auto changed = [&](const std::function<void(std::vector<uint8_t>&)>& f) {
        std::vector<uint8_t> b = good;
        f(b);
        return b;
    };
    // The w and h here are the size asked of decode, which may disagree with the size in the
    // bytes: "another size" passes sound 12x5 bytes and asks for 12x6.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int w, h;
    };
    std::vector<uint8_t> brighter = premultiplied(img);
    // Premultiplied colour can't exceed its alpha, so 255 over 0 is a pixel no real picture
    // yields. The runs themselves are well formed, which leaves the pixel rule as the reason to
    // refuse.
    brighter[0] = 255;  // pixel 0 is clear (x < 2): a colour over alpha 0
    const Case cases[] = {
        {"empty", {}, 12, 5},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + RunPicture::kHeaderBytes), 12, 5},
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 3), 12, 5},
        {"a byte after the end", changed([](auto& b) { b.push_back(0); }), 12, 5},
        {"another magic", changed([](auto& b) { b[0] = 'X'; }), 12, 5},
        {"another version", changed([](auto& b) { b[4] = 2; }), 12, 5},
        {"another size", good, 12, 6},
        {"a run past the last pixel", changed([](auto& b) { b[RunPicture::kHeaderBytes + 1] = 0x7F; }), 12, 5},
        {"a colour brighter than its alpha",
         RunPicture::encode(12, 5, brighter.data(), png.data(), png.size()), 12, 5},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        // Starts as true so that the check below proves a refused decode sets it to false, not
        // merely that it was left alone.
        bool opaque = true;
        std::string why;
        EXPECT_FALSE(decodes(c.bytes, c.w, c.h, out, opaque, why)) << c.name;
        EXPECT_FALSE(why.empty()) << c.name;
        EXPECT_FALSE(opaque) << c.name;
    }
    RunPicture::Header h;
    ASSERT_TRUE(RunPicture::readHeader(good.data(), good.size(), h));
    std::vector<uint8_t> otherPng = png;
    // Flips one bit and keeps the length, so matches has to notice the content and can't rely on
    // the PNG's size.
    otherPng.back() ^= 1;
    EXPECT_FALSE(RunPicture::matches(good.data(), good.size(), h, otherPng.data(), otherPng.size()))
        << "made from another PNG";
    // The header h still comes from the undamaged bytes, so the refusal must come from the run
    // bytes themselves.
    std::vector<uint8_t> flipped = changed([](auto& b) { b.back() ^= 0x10; });
    EXPECT_FALSE(RunPicture::matches(flipped.data(), flipped.size(), h, png.data(), png.size()))
        << "its runs were damaged";
    ImageLimits small;
    // The picture is 12 wide, so a limit of 8 refuses sound bytes already at the header. The null
    // reason pointer is allowed.
    small.maxWidth = 8;
    EXPECT_FALSE(RunPicture::readHeader(good.data(), good.size(), h, nullptr, small));
}

// Puts pic.png in the temporary root and leaves its pic.png.rle to each test, which decides
// whether the two belong together.
class RunPictureCacheTest : public asset_test::EngineStateTest {
protected:
    void SetUp() override {
        // Runs first, because it resets the engine and points file lookup at the temporary root.
        EngineStateTest::SetUp();
        img = mixedImage(20, 10);
        png = pngOf(img);
        root.write("pic.png", png);
    }
    // Searches every line now in the log, so clear the log first when only one step's messages
    // should count.
    bool logHas(const std::string& piece) {
        for (const auto& line : Log::lines())
            if (line.find(piece) != std::string::npos) return true;
        return false;
    }
    Image img;
    std::vector<uint8_t> png;
};

TEST_F(RunPictureCacheTest, APictureDecodesFromItsQuickFormWithTheSamePixels) {
    // Runs whose pixels differ from the PNG's in one place show which form was decoded.
    std::vector<uint8_t> px = premultiplied(img);
    // Pixel 45 is x = 5, y = 2 in a picture 20 wide, an opaque flat spot in the PNG. Colour equal
    // to alpha is still valid premultiplied data, so decode accepts it.
    std::memset(&px[4 * 45], 77, 4);  // grey at alpha 77: premultiplied
    root.write("pic.png.rle", RunPicture::encode(20, 10, px.data(), png.data(), png.size()));
    Texture* t = TextureCache::get().addImage("pic.png");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width(), 20);
    // Only the size has been read so far; the pixels() call below does the decoding.
    EXPECT_FALSE(t->isDecoded());
    std::vector<uint8_t> got(t->pixels().begin(), t->pixels().end());
    EXPECT_EQ(got, px);
    EXPECT_FALSE(t->isOpaque());
    EXPECT_TRUE(MissingAssets::entries().empty());
}

TEST_F(RunPictureCacheTest, AQuickFormNotMadeFromThePngOrDamagedIsPassedOverForThePng) {
    std::vector<uint8_t> px = premultiplied(img);
    std::vector<uint8_t> good = RunPicture::encode(20, 10, px.data(), png.data(), png.size());
    std::vector<uint8_t> older = png;
    // Same length as the real PNG with one bit changed, so the quick form made from it is sound in
    // itself but belongs to another file.
    older[older.size() - 5] ^= 1;
    std::vector<uint8_t> damagedRuns = good;
    damagedRuns[RunPicture::kHeaderBytes + 3] ^= 0x40;
    // Pixels clearly unlike pic.png's, so wrongly using the stale form would fail the comparison
    // with px.
    Image other = asset_test::solidImage(20, 10, 1, 1, 1);
    std::vector<uint8_t> otherPx = premultiplied(other);
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"made from an older PNG", RunPicture::encode(20, 10, otherPx.data(), older.data(), older.size())},
        {"damaged runs", damagedRuns},
        {"not a run picture", std::vector<uint8_t>(png.begin(), png.end())},
    };
    for (const auto& [name, bytes] : cases) {
        // The order matters: removing textures hands their decoded pixels to the kept store, which
        // dropKept then empties. Otherwise a case could get the previous case's pixels back
        // without decoding. Clearing the log keeps an earlier "unusable" line from satisfying this
        // case.
        TextureCache::get().removeAllTextures();
        TextureCache::get().dropKept();
        Log::clear();
        root.write("pic.png.rle", bytes);
        Texture* t = TextureCache::get().addImage("pic.png");
        ASSERT_NE(t, nullptr) << name;
        std::vector<uint8_t> got(t->pixels().begin(), t->pixels().end());
        EXPECT_EQ(got, px) << name << ": the PNG shows";
        EXPECT_TRUE(logHas("pic.png.rle is unusable")) << name;
        EXPECT_TRUE(MissingAssets::entries().empty()) << name;
    }
}

// The runs are sound, but there is no alone.png to check them against, so nothing loads and the
// record names the PNG, not the .rle.
TEST_F(RunPictureCacheTest, AQuickFormWithoutItsPngIsAMissingPicture) {
    std::vector<uint8_t> px = premultiplied(img);
    root.write("alone.png.rle", RunPicture::encode(20, 10, px.data(), png.data(), png.size()));
    EXPECT_EQ(TextureCache::get().addImage("alone.png"), nullptr);
    EXPECT_TRUE(recorded("file", "alone.png"));
}

}  // namespace
