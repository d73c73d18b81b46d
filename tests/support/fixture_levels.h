// The fixture game's levels, described screen by screen: the tiles of each
// screen and its object list, plus the caves, secret rooms and the other
// executable tables. Everything the fixture executable holds comes from here,
// so more content is added by editing one screen's description, each record
// with all the parameter words its type stores:
//
//   WorldPlan world = fixture_world();
//   world.level(1).screens[4].object(core::ObjectType::hidden_food, {120, 151, 2, 0});
//
// Coordinates are game pixels; a player standing on a floor whose top row is
// R has y = R - 29 (the feet row is y + 29).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "core/object_type.h"
#include "prepare/exe_tables.h"
#include "tests/support/dur_writer.h"
#include "tests/support/exe_builder.h"

namespace quorlix::test {

struct ScreenPlan {
    std::vector<prepare::TilePlacement> tiles;
    std::vector<prepare::ObjectRecord> objects;

    // Ground tiles from x to x_end (multiples of 32) with their top row at `row`.
    ScreenPlan& floor(int x, int x_end, int row = 168);
    // `count` ledge tiles side by side from x, their top row at `row`.
    ScreenPlan& ledge(int x, int row, int count = 1);
    ScreenPlan& tile(int tile, int x, int y);
    ScreenPlan& object(core::ObjectType type, std::vector<std::int16_t> params);
};

inline constexpr std::size_t kScreensPerLevel = prepare::kMaxTileScreens;

struct LevelPlan {
    int level = 0;  // internal level 1, 3, 5 or 7
    std::uint32_t object_table = 0;
    std::array<ScreenPlan, kScreensPerLevel> screens;
};

struct WorldPlan {
    std::vector<LevelPlan> levels;      // levels 1, 3, 5 and 7 in that order
    prepare::ObjectTable caves;         // cave i is screen 100 + i
    prepare::ObjectTable secret_rooms;  // secret room i is screen 100 + i
    prepare::L3CaveLayouts l3_caves;
    prepare::CaveSizeTable cave_sizes{};
    prepare::SecretScoreTable secret_scores{};
    prepare::AdlibSfxVoices adlib_voices;
    std::map<std::uint32_t, prepare::MonsterTable> monsters;  // by data-segment offset

    LevelPlan& level(int number);
    const LevelPlan& level(int number) const;
};

// Every surface level walkable from screen 0 to screen 18 on a solid floor,
// with a ledge to jump onto on each screen and the ledges that each level's
// special exits stand on. Level 1 holds a walking monster, a thrower, a bonus
// box, more hidden food than its end needs and the pits down to its two
// secret rooms; level 3 a cave entrance on screen 1 (see fixture_levels.cpp).
WorldPlan fixture_world();

// The collision shapes of the fixture tile set (the same for every level).
DurTable fixture_dur_table();

// The executable tables of a world, ready for ExeBuilder::tables.
ExeTables exe_tables_of(const WorldPlan& world);

}  // namespace quorlix::test
