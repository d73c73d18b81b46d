// The per-tick rules of a screen's entities: monsters (through their state
// machine), blocks, bonus boxes, hazards, platforms, throwers and scenery.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/entity.h"
#include "core/rng.h"
#include "core/state.h"
#include "systems/table_index.h"

namespace quorlix::systems {

// What the frame hands the entity rules.
struct EntityTick {
    std::int32_t player_x = 0;
    std::int32_t player_y = 0;
    std::int32_t frame_counter = 0;                    // its parity tells even and odd ticks
    const core::CollisionBitmap* collision = nullptr;  // none: every ground probe succeeds
    std::int32_t light_cycle = 0;                      // 0-31
    bool bomb_active = false;
    bool has_axe = false;
    bool fireball_in_flight = false;
};

struct EntityUpdate {
    std::int32_t light_cycle = 0;
    bool monsters_cleared = true;  // every monster is dead with no respawn left
};

inline constexpr std::array<std::int32_t, 8> kBirdSprTable = {1, 0, 1, 2, 1, 0, 1, 2};

// Moves every active entity one tick, in list order, drawing from `rng`.
EntityUpdate update_entities(std::vector<core::Entity>& entities, const EntityTick& tick, core::Rng& rng);

// The monster state machine (waiting, appearing, walking, knocked back,
// stunned, dead).
void update_monster(core::Entity& e, const EntityTick& tick);

// Whether a waiting monster at `e`'s height comes out of hiding this tick
// for a player at (player_x, player_y), and what waking does to it.
bool wakes_for(const core::Entity& e, std::int32_t player_x, std::int32_t player_y);
void wake(core::Entity& e, std::int32_t player_x);

}  // namespace quorlix::systems
