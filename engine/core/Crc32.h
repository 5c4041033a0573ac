// The CRC-32 of zip and PNG (zlib's crc32, and Python's zlib.crc32 in the baker), of a
// byte run of any length.
#pragma once

#include <cstddef>
#include <cstdint>

namespace eng {

uint32_t crc32Of(const uint8_t* data, size_t size);

}  // namespace eng
