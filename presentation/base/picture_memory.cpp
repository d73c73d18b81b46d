#include "presentation/base/picture_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quorlix::presentation {

void keep_picture_memory_in_heap() {
#if defined(__GLIBC__)
    // The largest threshold glibc accepts on 64-bit: every picture up to a
    // 32 MB canvas comes from the heap.
    constexpr int kMapAbove = 32 * 1024 * 1024;
    // Freed memory at the heap's top is kept up to this much.
    constexpr int kKeepFreed = 1024 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, kMapAbove);
    mallopt(M_TRIM_THRESHOLD, kKeepFreed);
    // The upscalers' worker threads allocate only row scratch: in arenas of
    // their own, the memory each keeps would add up to megabytes unshared.
    mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace quorlix::presentation
