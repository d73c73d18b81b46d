// Turning a screen's object list from the executable into its entities.
//
// The level load builds `MonsterTables` once per level and spawns every
// screen's list once; binding a screen later reuses the stored list.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "core/entity.h"
#include "core/game_tables.h"
#include "core/rng.h"
#include "formats/bytes.h"
#include "prepare/exe_objects.h"

namespace quorlix::systems {

// Sprites of the bonus numbers 0-5 (SPRING, BOMB, TIMER, EXTRA LIFE, SHIELD, AXE).
inline constexpr std::array<std::int32_t, 6> kBonusSprites = {90, 81, 89, 130, 131, 139};
// Sprites of the four phases of the level-3 animated object (type 24).
inline constexpr std::array<std::int32_t, 4> kAnimFoodL3Sprites = {94, 84, 83, 84};

// The monster parameter records by object type: the primary map and the
// alternate records (light-cycle sprites; only type 26 has one).
struct MonsterTables {
    std::map<int, prepare::MonsterTable> primary;
    std::map<int, prepare::MonsterTable> alternate;

    // Reads every record the reference list names; a later reference of the
    // same type overwrites an earlier one. Throws prepare::ExeTableError.
    static MonsterTables from_exe(formats::ByteSpan exe);
};

// One entity per record in list order (type 8 gives two). `cave` is the cave
// number the list belongs to (-1 for none); with its size in `game_tables`
// it only sets the right bound of type 23. Draws from `rng` for types 9, 22,
// 29, 31, 35, 36.
std::vector<core::Entity> spawn_screen_entities(const std::vector<prepare::ObjectRecord>& records,
                                                const MonsterTables& tables, int cave,
                                                const core::GameTables& game_tables, core::Rng& rng);

}  // namespace quorlix::systems
