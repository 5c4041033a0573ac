// The photo's deflate writer (RunDeflate) under libFuzzer: any bytes, cut into blocks where
// the input says, with or without sync points between them, must inflate back to exactly
// those bytes.
//
// Run it with the others: make fuzz (fuzz/CMakeLists.txt says how to run one by hand).
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/render/RunDeflate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first byte picks the block length (1 to 256 times 64 bytes), the second whether
    // blocks are joined at sync points; the rest is the data.
    const size_t block = (size_t(data[0]) + 1) * 64;
    const bool sync = data[1] & 1;
    data += 2;
    size -= 2;
    eng::PixelBytes out;
    eng::rundeflate::BitWriter w(out);
    size_t at = 0;
    do {
        size_t n = size - at < block ? size - at : block;
        bool last = at + n == size;
        eng::rundeflate::writeBlock(data + at, n, last, w);
        if (!last && sync) eng::rundeflate::writeSyncPoint(w);
        at += n;
    } while (at < size);
    w.align();
    w.finish();
    std::vector<uint8_t> back(size + 1);
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) std::abort();
    z.next_in = out.data();
    z.avail_in = uInt(out.size());
    z.next_out = back.data();
    z.avail_out = uInt(back.size());
    int r = inflate(&z, Z_FINISH);
    size_t got = z.total_out;
    inflateEnd(&z);
    if (r != Z_STREAM_END || got != size || (size && std::vector<uint8_t>(back.begin(), back.begin() + long(size)) !=
                                                         std::vector<uint8_t>(data, data + size)))
        std::abort();
    return 0;
}
