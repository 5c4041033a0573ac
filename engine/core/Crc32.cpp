#include "engine/core/Crc32.h"

#include <zlib.h>

#include <algorithm>

namespace eng {

uint32_t crc32Of(const uint8_t* data, size_t size) {
    uLong c = crc32(0L, Z_NULL, 0);
    // zlib takes at most 4 GiB a call.
    while (size > 0) {
        uInt n = uInt(std::min<size_t>(size, size_t(1) << 30));
        c = crc32(c, data, n);
        data += n;
        size -= n;
    }
    return uint32_t(c);
}

}  // namespace eng
