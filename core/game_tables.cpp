/*
 * Builds the fixed-size table from two lists of any length.
 */
#include "core/game_tables.h"

#include <algorithm>

namespace quorlix::core {

GameTables GameTables::from(std::span<const std::int32_t> cave_sizes,
                            std::span<const std::int32_t> secret_scores) {
    // Zeroed first, since a short list ends its copy early: 50 cave sizes leave entries 50-52 at
    // 0.
    GameTables fresh{};
    std::copy_n(cave_sizes.begin(), std::min(cave_sizes.size(), fresh.cave_sizes.size()),
                fresh.cave_sizes.begin());
    std::copy_n(secret_scores.begin(), std::min(secret_scores.size(), fresh.secret_scores.size()),
                fresh.secret_scores.begin());
    return fresh;
}

}  // namespace quorlix::core
