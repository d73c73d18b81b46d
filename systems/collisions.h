// What the player and the club touch in one frame, and how the frame applies
// it: damage, power-ups, food, score with extra lives, score popups,
// springboards, ladders, cave entrances and exits, lifts.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/entity.h"
#include "core/state.h"

namespace quorlix::systems {

struct CollisionContext {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 32;
    std::int32_t height = 30;
    std::int32_t attack_phase = 0;
    bool facing_left = false;
    bool up = false;
    bool down = false;
    bool climbing = false;
    std::int32_t cave_limit = -1;  // inside a valid cave its size - 8, else -1
    bool has_axe = false;
    std::int32_t level = 1;
    std::int32_t jump_step = 0;
    core::GameTables tables;  // the secret-room scores a prize pays
};

// Three passes over the entities: club hits, touches, thrown items. Changes
// the entities it hits; everything for the player goes into the result.
core::CollisionResult check_player_collisions(std::vector<core::Entity>& entities,
                                              const CollisionContext& ctx);

void add_score_event(core::CollisionResult& result, std::int32_t x, std::int32_t y, std::int32_t value);

// The frame's collision step; nothing while the player is dying.
void process_entity_collisions(core::SystemsState& s);

// Power-up numbers 0-5; the cheat picker prints these names.
inline constexpr std::string_view kPowerUpNames[6] = {"SPRING",     "BOMB",   "TIMER",
                                                      "EXTRA LIFE", "SHIELD", "AXE"};

// Grants power-up n (0 SPRING ... 5 AXE); any other number does nothing.
void grant_power_up(core::SystemsState& s, std::int32_t n);

// The frame's shared damage rule: hurts when energy exceeds the damage,
// otherwise kills (unless a warp is under way or god mode is on).
void apply_damage(core::SystemsState& s, std::int32_t damage);

}  // namespace quorlix::systems
