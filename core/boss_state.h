// The records of the three boss fights: the player of a boss arena, the three
// bosses, the tick's inputs and the fixed tables the boss rules draw from.
//
// The boss loop owns one record of each kind for a fight, fills them with the
// start values below (the member defaults, plus `start_boss_player` for the
// player) and lends them to the rules of systems/boss_fights.h once per tick.
// The arena has no collision bitmap: its floor is the fixed row y = 166.
#pragma once

#include <array>
#include <cstdint>

namespace quorlix::core {

// The arena's floor row; every "on the ground" test of the boss rules means y == kBossFloorY.
inline constexpr int kBossFloorY = 166;

// Energy bars start full at column 317; a boss is beaten when its energy reaches this column.
inline constexpr int kBossEnergyFull = 317;
inline constexpr int kBossEnergyBeaten = 272;

// One boss tick's inputs, each 0 or 1, in the order the boss loop gathers them.
struct BossInputs {
    std::uint8_t left = 0;
    std::uint8_t right = 0;
    std::uint8_t up = 0;  // jump
    std::uint8_t attack = 0;
};

// The player of a boss arena. Any hit kills; there is no energy.
struct BossPlayerState {
    std::int32_t x = 60;
    std::int32_t y = -40;
    std::int32_t prev_x = 60;  // copied by the boss loop before each step when it draws sub-frames
    std::int32_t prev_y = -40;
    std::uint8_t facing_left = 0;
    std::int32_t walk_frame = 0;    // 0-5
    std::int32_t jump_step = 0;     // sub-step of the jump under way; 0 when not jumping
    std::int32_t jump_length = 17;  // sub-steps of the jump under way
    std::int32_t attack_phase = 0;  // 2 when a swing starts, counted down by the weapon step
    std::int32_t death_phase = 0;   // 0 alive, 1-8 dying, 9 and more the soul rise
    std::int32_t soul_step = 0;
    std::int32_t soul_y = 0;
    std::int32_t soul_x = 0;
    std::int32_t safe_x = 150;
    std::int32_t safe_y = kBossFloorY;
    std::int32_t descent = 42;     // ticks left of the entry descent
    std::int32_t hurt_timer = 39;  // invulnerability; counts down while 1-99
    std::int32_t hurt_blink = 0;
    std::int32_t killed = 0;  // level 2: 1 from a kill until the respawn
    std::int32_t timer = 0;   // reported in the boss trace; grows at respawns
    std::int32_t lives = 0;   // below 0 the fight is lost
    std::int64_t score = 0;   // carried through the fight unchanged
    std::int32_t sprite = 0;  // index in the arena's player sprite sheet
    std::int32_t sprite_dx = 0;
    std::int32_t sprite_dy = 0;
    std::int32_t weapon_sprite = -1;  // -1 none
    std::int32_t weapon_dx = 0;
    std::int32_t weapon_dy = 0;
    std::uint8_t sfx_jump = 0;  // asks the boss loop for "SFX_JUMP_APEX"; it clears the flag

    bool operator==(const BossPlayerState&) const = default;
};

// The player's start values for a fight of the given kind (2, 4 or 6).
inline BossPlayerState start_boss_player(int kind, std::int32_t lives, std::int64_t score) {
    BossPlayerState p;
    if (kind == 4) p.x = 210;  // prev_x stays 60 on every level
    p.lives = lives;
    p.score = score;
    return p;
}

// One creature running across the level-2 arena.
struct L2Runner {
    std::int32_t state = 0;  // 0 free, 1 running, 2 knocked away
    std::int32_t dir_left = 0;
    std::int32_t x = 0;
    std::int32_t anim = 0;    // running animation 0-3
    std::int32_t prev_x = 0;  // the boss loop's copy before the tick
    float shown_x = 0.0F;     // the boss loop's interpolated x

    bool operator==(const L2Runner&) const = default;
};

struct L2BossState {
    std::int32_t energy = kBossEnergyFull;  // the energy bar's last remaining column
    std::int32_t jaw = 0;                   // 1 on a hit, stepped by the post-render step
    std::int32_t stomp_timer = 40;
    std::int32_t arm = 0;  // 1 on a hit, stepped by the post-render step
    std::uint8_t won = 0;
    std::array<L2Runner, 4> runners{};
    std::int32_t spawn_cooldown = 0;
    std::uint8_t hit_flag = 0;       // read and cleared by the boss loop ("SFX_HIT")
    std::uint8_t drain_pending = 0;  // a bar column is due; the post-render step sets and clears it

    bool operator==(const L2BossState&) const = default;
};

struct L4BossState {
    std::int32_t energy = kBossEnergyFull;
    std::int32_t boss_x = 180;
    std::int32_t boss_y = 136;  // never changed
    std::int32_t prev_boss_x = 180;
    std::int32_t prev_boss_y = 136;
    float shown_boss_x = 180.0F;
    float shown_boss_y = 136.0F;
    std::int32_t walk_cycle = 0;  // 0-4
    std::int32_t dir_left = 0;
    std::int32_t turn_anim = 0;  // 0-3; the boss stands while it is non-zero
    std::int32_t stun = 0;       // ticks of the hurt pose after a hit
    std::int32_t spring = 0;     // springboard push 0-3
    std::int32_t phase = 0;      // 0 fight, 1 beaten, 2 player lifted, 3 riding off, 100 done
    std::uint8_t hit_flag = 0;

    bool operator==(const L4BossState&) const = default;
};

struct L6BossState {
    std::int32_t energy = kBossEnergyFull;
    std::int32_t boss_frame = 15;  // 7-31; 16-20 are the punch
    std::int32_t spring = 0;       // springboard push 0-3
    std::int32_t won = 0;
    // Words of the boss loop's victory ending; the rules never touch them.
    std::int32_t landing_count = 0;
    std::int32_t victory_frame = 0;
    std::int32_t victory_tick = 0;
    std::int32_t stun = 0;  // ticks the frame is held after a hit; the post-render step counts it down
    std::int32_t slow_toggle = 0;
    std::uint8_t hit_flag = 0;

    bool operator==(const L6BossState&) const = default;
};

// Walk sprite, pixels moved and sprite_dx (facing right) by walk_frame.
inline constexpr std::array<std::int32_t, 6> kBossWalkSpr{0, 1, 18, 0, 2, 19};
inline constexpr std::array<std::int32_t, 6> kBossWalkXVel{4, 6, 6, 4, 6, 6};
inline constexpr std::array<std::int32_t, 6> kBossWalkDx{0, -6, -5, 0, -6, -5};

// Player sprite of death phases 1-8.
inline constexpr std::array<std::int32_t, 8> kBossDeathSpr{7, 7, 22, 23, 24, 25, 25, 25};

struct ClubBodyRow {
    std::int32_t sprite;
    std::int32_t dy;
};
// Player body during a swing, by row 0-3 (ground rows 0-1, airborne rows 2-3).
inline constexpr std::array<ClubBodyRow, 4> kClubBody{{{4, -1}, {4, -7}, {3, 0}, {3, 0}}};

struct ClubWeaponRow {
    std::int32_t dx;
    std::int32_t dy;
    std::int32_t sprite;
};
// The club drawn beside the player: row 0 on the tick a swing starts, row 1 on the next.
inline constexpr std::array<ClubWeaponRow, 2> kClubWeapon{{{14, -15, 13}, {20, 3, 6}}};

// Other player sprites of the boss arenas.
inline constexpr std::int32_t kBossSprStand = 0;
inline constexpr std::int32_t kBossSprAir = 3;
inline constexpr std::int32_t kBossSprSoul = 16;  // and 17
inline constexpr std::int32_t kBossSprTurn = 28;
inline constexpr std::int32_t kBossSprDescent = 48;

}  // namespace quorlix::core
