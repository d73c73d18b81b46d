// The values the simulation reads from the game executable: the 53 cave sizes
// followed by the 10 secret-room scores. One process-wide record, zero until
// the game session (and again each level load) installs it as a whole.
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
};
static_assert(sizeof(GameTables) == 63 * 4, "the table is 63 int32 laid one after another");

// Read directly by the rules. Only the functions below write it (the table
// itself lives in game_tables.cpp, its one owner).
extern const GameTables& g_tables;

// Replaces the whole table. Shorter inputs leave the missing entries 0,
// longer ones are cut to the table's size.
void install_game_tables(std::span<const std::int32_t> cave_sizes,
                         std::span<const std::int32_t> secret_scores);
void install_game_tables(const GameTables& tables);

// Back to all zeros, as before any installation.
void reset_game_tables();

// A cave's size, or none for a cave number outside 0-52 (a damaged save or a
// foreign executable), which callers treat as "not in a valid cave".
inline std::optional<std::int32_t> cave_size(std::int32_t cave) {
    if (cave < 0 || cave >= kCaveCount) return std::nullopt;
    return g_tables.cave_sizes[static_cast<std::size_t>(cave)];
}

inline std::optional<std::int32_t> secret_score(std::int32_t index) {
    if (index < 0 || index >= kSecretScoreCount) return std::nullopt;
    return g_tables.secret_scores[static_cast<std::size_t>(index)];
}

}  // namespace quorlix::core
