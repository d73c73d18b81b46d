/*
 * Keeps one process-wide generator state that callers read and write by reference.
 */
#include "core/rng.h"

namespace quorlix::core {

std::uint32_t& global_rng() {
    static std::uint32_t state = 1;
    return state;
}

void reset_global_rng(std::uint32_t state) {
    global_rng() = state;
}

}  // namespace quorlix::core
