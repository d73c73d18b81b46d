// The values the simulation reads from the game executable: the 53 cave sizes
// followed by the 10 secret-room scores. The level load reads them into the
// run's state (`SystemsState::tables`); all zero before that.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace quorlix::core {

inline constexpr int kCaveCount = 53;
inline constexpr int kSecretScoreCount = 10;

struct GameTables {
    std::array<std::int32_t, kCaveCount> cave_sizes{};
    std::array<std::int32_t, kSecretScoreCount> secret_scores{};

    // The table from the executable's two lists: shorter lists leave the
    // missing entries 0, longer ones are cut to the table's size.
    static GameTables from(std::span<const std::int32_t> cave_sizes,
                           std::span<const std::int32_t> secret_scores);

    // A cave's size, or none for a cave number outside 0-52 (a damaged save
    // or a foreign executable), which callers treat as "not in a valid cave".
    std::optional<std::int32_t> cave_size(std::int32_t cave) const {
        if (cave < 0 || cave >= kCaveCount) return std::nullopt;
        return cave_sizes[static_cast<std::size_t>(cave)];
    }

    std::optional<std::int32_t> secret_score(std::int32_t index) const {
        if (index < 0 || index >= kSecretScoreCount) return std::nullopt;
        return secret_scores[static_cast<std::size_t>(index)];
    }

    bool operator==(const GameTables&) const = default;
};
static_assert(sizeof(GameTables) == 63 * 4, "the table is 63 int32 laid one after another");

}  // namespace quorlix::core
