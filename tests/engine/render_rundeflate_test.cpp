// The photo's deflate writer (engine/render/RunDeflate.h): whatever bytes it is given, zlib
// inflates back exactly those bytes, block after block, through sync points.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "engine/render/RunDeflate.h"

using namespace eng;

namespace {

// Raw inflate of a whole stream; empty on any error or when it does not end.
std::vector<uint8_t> inflateAll(const PixelBytes& stream, size_t expected) {
    std::vector<uint8_t> out(expected + 64);
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return {};
    z.next_in = const_cast<uint8_t*>(stream.data());
    z.avail_in = uInt(stream.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    int r = inflate(&z, Z_FINISH);
    size_t got = z.total_out;
    inflateEnd(&z);
    if (r != Z_STREAM_END) return {};
    out.resize(got);
    return out;
}

PixelBytes deflated(const std::vector<std::vector<uint8_t>>& blocks, bool syncBetween) {
    PixelBytes out;
    rundeflate::BitWriter w(out);
    for (size_t i = 0; i < blocks.size(); ++i) {
        bool last = i + 1 == blocks.size();
        rundeflate::writeBlock(blocks[i].data(), blocks[i].size(), last, w);
        if (!last && syncBetween) rundeflate::writeSyncPoint(w);
    }
    w.align();
    w.finish();
    return out;
}

TEST(RunDeflate, ZlibInflatesEveryKindOfBlockBackToItsBytes) {
    std::mt19937 rng(7);
    auto bytes = [&](size_t n, auto gen) {
        std::vector<uint8_t> v(n);
        for (auto& b : v) b = uint8_t(gen());
        return v;
    };
    // Frequencies like a Fibonacci series make the plain Huffman code deeper than deflate's
    // 15 bits: the lengths must be folded back and the code kept whole.
    std::vector<uint8_t> skewed;
    for (int s = 0, f = 1, g = 1; s < 26; ++s, std::swap(f, g), g += f)
        skewed.insert(skewed.end(), size_t(std::min(f, 40000)), uint8_t(s * 7 + 1));
    std::shuffle(skewed.begin(), skewed.end(), rng);
    struct Case {
        const char* what;
        std::vector<std::vector<uint8_t>> blocks;
    };
    const Case cases[] = {
        {"an empty block", {{}}},
        {"one byte", {{42}}},
        {"two bytes", {{1, 2}}},
        {"a run just long enough, and one too short", {{5, 5, 5, 5, 9, 9, 9, 1}}},
        {"a run of many maximal matches", {std::vector<uint8_t>(100000, 0)}},
        {"every byte value, no runs", {bytes(70000, [&] { return rng(); })}},
        {"runs of every length", {[&] {
             std::vector<uint8_t> v;
             for (int len = 1; len <= 300; ++len) v.insert(v.end(), size_t(len), uint8_t(len));
             return v;
         }()}},
        {"skewed frequencies", {skewed}},
        {"filtered rows of a drawing", {bytes(65536, [&] { return rng() % 4 ? 0 : rng() % 5; }),
                                        bytes(65536, [&] { return rng() % 9 ? 0 : rng(); }), {7}}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> all;
        for (const auto& b : c.blocks) all.insert(all.end(), b.begin(), b.end());
        for (bool sync : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (sync ? ", sync points between blocks" : ""));
            EXPECT_EQ(inflateAll(deflated(c.blocks, sync), all.size()), all);
        }
    }
}

TEST(RunDeflate, FlatDataComesOutSmall) {
    std::vector<uint8_t> flat(65536, 0);
    flat[0] = 1;
    EXPECT_LT(deflated({flat}, false).size(), size_t(400)) << "runs of zeros are a few bits a 258 bytes";
}

}  // namespace
