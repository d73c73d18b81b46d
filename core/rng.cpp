#include "core/rng.h"

namespace quorlix::core {

std::uint32_t& global_rng() {
    static std::uint32_t state = 1;
    return state;
}

}  // namespace quorlix::core
