// The game's order of levels and the files each surface level is built from.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorlix::presentation {

// Display level n (1 to 7) plays internal level kOrder[n - 1]; internal
// levels 2, 4 and 6 are boss fights, 1, 3, 5 and 7 surface levels.
inline constexpr std::array<int, 7> kOrder = {1, 2, 5, 4, 3, 6, 7};

// The internal level a display level plays, or none outside 1 to 7.
constexpr std::optional<int> internal_level_of(int display_level) {
    if (display_level < 1 || display_level > 7) return std::nullopt;
    return kOrder[static_cast<std::size_t>(display_level - 1)];
}

constexpr bool is_surface_level(int level) {
    return level == 1 || level == 3 || level == 5 || level == 7;
}

// One surface level's files and start point. An empty name means the level
// has no such file.
struct LevelDef {
    int level = 0;                    // internal level number
    std::string_view background_pc1;  // background picture
    bool show_background = false;     // the picture is drawn behind level screens
    std::string_view tile_mat;        // tile sprite sheet
    std::string_view extra_tile_mat;  // a second tile sheet appended to the first
    std::string_view sprite_mat;      // object and monster sprite sheet
    std::string_view cave_mat;        // cave tile sheet
    std::string_view collision_dur;   // tile-shape table
    std::uint32_t object_table = 0;   // data-segment offset of the level's object table
    int start_x = 0;                  // the player's start point in game pixels
    int start_y = 0;
};

// Level 7 loads its picture only for its palette; level 5 appends GROT5.MAT
// to its tile sheet and also uses it as its cave sheet.
inline constexpr std::array<LevelDef, 4> kLevels = {{
    {1, "FOND1.PC1", true, "ELEML1.MAT", "", "L1SPR.MAT", "GROT1.MAT", "LEVEL1.DUR", 13250, 100, 66},
    {3, "", false, "ELEML3.MAT", "ELEML3B.MAT", "L3SPR.MAT", "GROT3.MAT", "LEVEL3.DUR", 18414, 115, 110},
    {5, "FOND5.PC1", true, "ELEML5.MAT", "GROT5.MAT", "L5SPR.MAT", "GROT5.MAT", "LEVEL5.DUR", 22592, 140, 65},
    {7, "FOND7.PC1", false, "ELEML7.MAT", "", "L7SPR.MAT", "", "LEVEL7.DUR", 29948, 95, 10},
}};

// The row of a surface level, or null for any other level.
constexpr const LevelDef* find_level_def(int level) {
    for (const auto& def : kLevels) {
        if (def.level == level) return &def;
    }
    return nullptr;
}

}  // namespace quorlix::presentation
