#include "engine/render/RunDeflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

namespace eng::rundeflate {
namespace {

constexpr size_t kMaxRun = 258;  // the longest match deflate codes
constexpr int kMaxBits = 15;     // the longest literal/length or distance code
constexpr int kMaxCodeLengthBits = 7;

// Deflate's length codes: the symbol (257 to 285) and the extra bits of each length 3..258.
struct LengthCode {
    uint16_t symbol;
    uint8_t extraBits;
    uint16_t extra;
};

const std::array<LengthCode, kMaxRun + 1>& lengthCodes() {
    static const std::array<LengthCode, kMaxRun + 1> table = [] {
        static const int kBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        static const int kExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        std::array<LengthCode, kMaxRun + 1> t{};
        for (int c = 0; c < 29; ++c) {
            // 258 has a symbol of its own, so the one before it stops at 257.
            int last = c == 28 ? 258 : c == 27 ? 257 : kBase[c] + (1 << kExtra[c]) - 1;
            for (int len = kBase[c]; len <= last; ++len)
                t[size_t(len)] = {uint16_t(257 + c), uint8_t(kExtra[c]), uint16_t(len - kBase[c])};
        }
        return t;
    }();
    return table;
}

// Code lengths of at most maxBits for the symbols of nonzero frequency: a Huffman code,
// its longest codes folded to maxBits and the Kraft sum made whole again (as miniz does),
// so that the code is complete whenever two or more symbols are used.
void codeLengths(const uint32_t* freq, int n, int maxBits, uint8_t* len) {
    std::memset(len, 0, size_t(n));
    struct Symbol {
        uint32_t freq;
        int index;
    };
    Symbol used[320];
    int m = 0;
    for (int i = 0; i < n; ++i)
        if (freq[i]) used[m++] = {freq[i], i};
    if (m == 0) return;
    if (m == 1) {
        len[used[0].index] = 1;
        return;
    }
    std::sort(used, used + m, [](const Symbol& a, const Symbol& b) {
        return a.freq < b.freq || (a.freq == b.freq && a.index < b.index);
    });
    // Two queues: the sorted leaves 0..m-1, and the inner nodes in the order they are made.
    uint64_t weight[640];
    int parent[640];
    for (int i = 0; i < m; ++i) weight[i] = used[i].freq;
    int leaf = 0, inner = m, made = m;
    auto lightest = [&] {
        if (leaf < m && (inner >= made || weight[leaf] <= weight[inner])) return leaf++;
        return inner++;
    };
    while (made < 2 * m - 1) {
        int a = lightest(), b = lightest();
        weight[made] = weight[a] + weight[b];
        parent[a] = parent[b] = made;
        ++made;
    }
    int depth[640];
    depth[2 * m - 2] = 0;
    for (int i = 2 * m - 3; i >= 0; --i) depth[i] = depth[parent[i]] + 1;
    int count[64] = {0};
    for (int i = 0; i < m; ++i) count[std::min(depth[i], 63)]++;
    for (int i = maxBits + 1; i < 64; ++i) {
        count[maxBits] += count[i];
        count[i] = 0;
    }
    uint32_t kraft = 0;
    for (int i = maxBits; i > 0; --i) kraft += uint32_t(count[i]) << (maxBits - i);
    while (kraft != (1u << maxBits)) {
        count[maxBits]--;
        for (int i = maxBits - 1; i > 0; --i)
            if (count[i]) {
                count[i]--;
                count[i + 1] += 2;
                break;
            }
        kraft--;
    }
    // The shortest codes to the most frequent symbols.
    int k = m;
    for (int bits = 1; bits <= maxBits; ++bits)
        for (int c = count[bits]; c > 0; --c) len[used[--k].index] = uint8_t(bits);
}

// The canonical codes of the lengths, bit-reversed as deflate writes them.
void canonicalCodes(const uint8_t* len, int n, uint16_t* code) {
    int count[kMaxBits + 1] = {0};
    uint16_t next[kMaxBits + 2] = {0};
    for (int i = 0; i < n; ++i) count[len[i]]++;
    count[0] = 0;
    uint16_t c = 0;
    for (int bits = 1; bits <= kMaxBits; ++bits) {
        c = uint16_t((c + count[bits - 1]) << 1);
        next[bits] = c;
    }
    for (int i = 0; i < n; ++i) {
        if (!len[i]) continue;
        uint16_t v = next[len[i]]++, reversed = 0;
        for (int b = 0; b < len[i]; ++b) reversed = uint16_t((reversed << 1) | ((v >> b) & 1));
        code[i] = reversed;
    }
}

// Calls literal(byte) or run(length) over data in order; the same calls every time. A run
// is three or more bytes equal to the one before them.
template <class Literal, class Run>
void tokens(const uint8_t* d, size_t n, Literal&& literal, Run&& run) {
    if (n == 0) return;
    literal(d[0]);
    size_t i = 1;
    while (i < n) {
        const uint8_t p = d[i - 1];
        if (i + 2 < n && d[i] == p && d[i + 1] == p && d[i + 2] == p) {
            size_t j = i + 3;
            const size_t end = std::min(n, i + kMaxRun);
            // Eight bytes at a time: the first that differs ends the run.
            const uint64_t pattern = 0x0101010101010101ull * p;
            bool ended = false;
            while (j + 8 <= end) {
                uint64_t x;
                std::memcpy(&x, d + j, 8);
                x ^= pattern;
                if (x) {
                    j += size_t(__builtin_ctzll(x)) >> 3;  // the lowest byte is the first
                    ended = true;
                    break;
                }
                j += 8;
            }
            if (!ended)
                while (j < end && d[j] == p) ++j;
            run(int(j - i));
            i = j;
        } else {
            literal(d[i]);
            ++i;
        }
    }
}

}  // namespace

void BitWriter::reserve(size_t bytes) {
    // Within the capacity the caller reserved, growing only moves the end (the bytes are
    // not cleared); past it, by doubling.
    size_t need = at_ + bytes + 8;
    if (out_.size() < need) out_.resize(std::max(need, std::min(out_.capacity(), out_.size() * 2)));
}

void BitWriter::align() {
    while (bits_ > 0) {
        out_[at_++] = uint8_t(acc_);
        acc_ >>= 8;
        bits_ -= 8;
    }
    acc_ = 0;
    bits_ = 0;
}

void writeBlock(const uint8_t* d, size_t n, bool final, BitWriter& w, std::vector<uint16_t>* scratch) {
    static_assert(std::endian::native == std::endian::little, "runs are found eight bytes to a word");
    const auto& lengths = lengthCodes();
    uint32_t litFreq[286] = {0}, distFreq[30] = {0};
    // The block's tokens, found once for both the counting and the writing: a byte (below
    // 256) or 256 + the length of a run.
    std::vector<uint16_t> own;
    std::vector<uint16_t>& found = scratch ? *scratch : own;
    if (found.size() < n) found.resize(n);
    uint16_t* tok = found.data();
    size_t tokenCount = 0;
    tokens(
        d, n,
        [&](uint8_t b) {
            litFreq[b]++;
            tok[tokenCount++] = b;
        },
        [&](int len) {
            litFreq[lengths[size_t(len)].symbol]++;
            tok[tokenCount++] = uint16_t(256 + len);
        });
    litFreq[256] = 1;  // the end of the block
    distFreq[0] = 1;   // distance 1, the only one; a lone code is allowed for distances
    uint8_t litLen[286], distLen[30];
    codeLengths(litFreq, 286, kMaxBits, litLen);
    codeLengths(distFreq, 30, kMaxBits, distLen);
    int hlit = 286, hdist = 30;
    while (hlit > 257 && litLen[hlit - 1] == 0) --hlit;
    while (hdist > 1 && distLen[hdist - 1] == 0) --hdist;

    // The code lengths themselves, run-length coded (16: repeat the last 3-6 times, 17 and
    // 18: 3-10 and 11-138 zeros) and Huffman coded.
    uint8_t all[286 + 30];
    int count = 0;
    for (int i = 0; i < hlit; ++i) all[count++] = litLen[i];
    for (int i = 0; i < hdist; ++i) all[count++] = distLen[i];
    struct LengthToken {
        uint8_t symbol, extra, extraBits;
    };
    LengthToken lt[286 + 30];
    int tokensUsed = 0;
    for (int i = 0; i < count;) {
        const int v = all[i];
        int j = i + 1;
        while (j < count && all[j] == v) ++j;
        int left = j - i;
        if (v == 0) {
            while (left >= 11) {
                int k = std::min(left, 138);
                lt[tokensUsed++] = {18, uint8_t(k - 11), 7};
                left -= k;
            }
            if (left >= 3) {
                lt[tokensUsed++] = {17, uint8_t(left - 3), 3};
                left = 0;
            }
        } else {
            lt[tokensUsed++] = {uint8_t(v), 0, 0};
            --left;
            while (left >= 3) {
                int k = std::min(left, 6);
                lt[tokensUsed++] = {16, uint8_t(k - 3), 2};
                left -= k;
            }
        }
        while (left-- > 0) lt[tokensUsed++] = {uint8_t(v), 0, 0};
        i = j;
    }
    uint32_t clFreq[19] = {0};
    for (int i = 0; i < tokensUsed; ++i) clFreq[lt[i].symbol]++;
    // The code-length code must be complete: a lone symbol gets a partner.
    if (std::count_if(clFreq, clFreq + 19, [](uint32_t f) { return f != 0; }) < 2) clFreq[clFreq[0] ? 1 : 0]++;
    uint8_t clLen[19];
    codeLengths(clFreq, 19, kMaxCodeLengthBits, clLen);
    static const int kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    int hclen = 19;
    while (hclen > 4 && clLen[kOrder[hclen - 1]] == 0) --hclen;
    uint16_t litCode[286] = {0}, distCode[30] = {0}, clCode[19] = {0};
    canonicalCodes(litLen, 286, litCode);
    canonicalCodes(distLen, 30, distCode);
    canonicalCodes(clLen, 19, clCode);

    // At most 15 + 5 + 15 bits for three bytes or more, 15 for one, and the header.
    w.reserve(n * 2 + 512);
    w.put(final ? 1 : 0, 1);
    w.put(2, 2);  // dynamic Huffman codes
    w.put(uint32_t(hlit - 257), 5);
    w.put(uint32_t(hdist - 1), 5);
    w.put(uint32_t(hclen - 4), 4);
    for (int i = 0; i < hclen; ++i) w.put(clLen[kOrder[i]], 3);
    for (int i = 0; i < tokensUsed; ++i) {
        w.put(clCode[lt[i].symbol], clLen[lt[i].symbol]);
        if (lt[i].extraBits) w.put(lt[i].extra, lt[i].extraBits);
    }
    const uint32_t distance = distCode[0];
    const int distanceBits = distLen[0];
    for (size_t i = 0; i < tokenCount; ++i) {
        const unsigned t = tok[i];
        if (t < 256) {
            w.put(litCode[t], litLen[t]);
            continue;
        }
        const LengthCode& c = lengths[t - 256];
        w.put(litCode[c.symbol], litLen[c.symbol]);
        if (c.extraBits) w.put(c.extra, c.extraBits);
        w.put(distance, distanceBits);
    }
    w.put(litCode[256], litLen[256]);
}

void writeSyncPoint(BitWriter& w) {
    w.reserve(16);
    w.put(0, 3);  // not final, stored
    w.align();
    w.put(0xFFFF0000u, 32);  // LEN 0, NLEN its complement
}

}  // namespace eng::rundeflate
