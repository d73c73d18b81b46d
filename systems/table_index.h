// Indexing the rules' tables with values that may come from a save or the
// executable.
#pragma once

#include <cstdint>

namespace quorlix::systems {

// A remainder that is never negative, so a damaged value can never index
// outside a table of n entries.
inline std::int32_t wrap_index(std::int64_t value, std::int32_t n) {
    const std::int64_t r = value % n;
    return static_cast<std::int32_t>(r < 0 ? r + n : r);
}

}  // namespace quorlix::systems
