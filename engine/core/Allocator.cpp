#include "engine/core/Allocator.h"

#include <cstdlib>  // defines __GLIBC__ where it is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace eng {

void keepFreedBlocksForReuse() {
#if defined(__GLIBC__)
    // Blocks up to the largest threshold the allocator takes come from the heap, and the
    // heap gives memory back only past twice that free at its top.
    constexpr int kMapThreshold = 32 << 20;
    mallopt(M_MMAP_THRESHOLD, kMapThreshold);
    mallopt(M_TRIM_THRESHOLD, 2 * kMapThreshold);
#endif
}

}  // namespace eng
