// RunDeflate: a deflate (RFC 1951) writer made for filtered picture rows, where a flat area
// is a long run of one byte: it codes runs of one byte as matches at distance 1 and every
// other byte as a literal, with Huffman codes made for each block. Several times faster
// than zlib's fastest level on a rendered frame, for a somewhat larger stream
// (docs/frame-png.md); any inflater reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/assets/Texture.h"

namespace eng::rundeflate {

// Bits written least significant first, as deflate packs them, into a growing buffer.
class BitWriter {
public:
    explicit BitWriter(PixelBytes& out) : out_(out), at_(out.size()) {}
    // Room for `bytes` more before the next puts (each put writes at most 32 bits).
    void reserve(size_t bytes);
    void put(uint32_t value, int count) {
        acc_ |= uint64_t(value) << bits_;
        bits_ += count;
        if (bits_ >= 32) {
            const uint32_t word = uint32_t(acc_);
            __builtin_memcpy(out_.data() + at_, &word, 4);
            at_ += 4;
            acc_ >>= 32;
            bits_ -= 32;
        }
    }
    // Pads with zero bits to a byte boundary.
    void align();
    // Trims the buffer to what was written (after align()).
    void finish() { out_.resize(at_); }

private:
    PixelBytes& out_;
    size_t at_;
    uint64_t acc_ = 0;
    int bits_ = 0;
};

// Writes data[0, n) as one block with its own Huffman codes; `final` marks the last block
// of the stream. A block's matches never reach before its own first byte. `scratch`, when
// given, holds the block's tokens (a caller writing many blocks keeps one).
void writeBlock(const uint8_t* data, size_t n, bool final, BitWriter& out, std::vector<uint16_t>* scratch = nullptr);
// An empty stored block, which brings the stream to a byte boundary: what follows may be
// blocks written apart (by another thread) and joined after it.
void writeSyncPoint(BitWriter& out);

}  // namespace eng::rundeflate
