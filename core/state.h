// The platform-level game state: the player block, the per-tick inputs and
// the whole `SystemsState` that every rule of a tick works on.
//
// Player block layout (152 bytes, little-endian, stored byte for byte by the
// quicksave; every field a signed 32-bit integer unless noted):
//
//   0 x              4 y               8 prev_x          12 prev_y
//  16 prev_sprite_dx 20 prev_sprite_dy 24 jump_profile   28 jump_step
//  32 facing_left    36 walk_frame     40 sprite_dx      44 sprite_dy
//  48 attack_phase   52 attack_latch   56 axe_flag       60 climbing
//  64 climb_top      68 climb_bottom   72 warp           76 descent_request (u8, 77-79 filler)
//  80 warp_blink     84 hurt_timer     88 hurt_blink     92 energy
//  96 on_platform   100 death_phase   104 soul_step     108 soul_x
// 112 soul_y        116 lives         120 safe_x        124 safe_y
// 128 safe_screen   132 safe_cave     136 safe_secret   140 safe_gliding (u8, 141-143 filler)
// 144 saved_jump_profile              148 sprite
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "core/entity.h"
#include "core/game_tables.h"

namespace quorlix::core {

struct PlayerState {
    std::int32_t x = 40;   // left edge of the 32x30 box
    std::int32_t y = 100;  // top of the box; the feet are at y + 29
    std::int32_t prev_x = 40;
    std::int32_t prev_y = 100;
    std::int32_t prev_sprite_dx = 0;
    std::int32_t prev_sprite_dy = 0;
    std::int32_t jump_profile = 20;  // bits 0-6 jump length, bit 7 reload saved_jump_profile at the end
    std::int32_t jump_step = 0;
    std::int32_t facing_left = 0;
    std::int32_t walk_frame = 0;
    std::int32_t sprite_dx = 0;
    std::int32_t sprite_dy = 0;
    std::int32_t attack_phase = 0;  // 2 swing starts, 1 swing lands, 0 idle
    std::int32_t attack_latch = 0;
    std::int32_t axe_flag = 0;
    std::int32_t climbing = 0;
    std::int32_t climb_top = 0;
    std::int32_t climb_bottom = 200;
    std::int32_t warp = 0;  // levels 3 and 7: target * 4 + phase; 1000 once the warp completed
    std::uint8_t descent_request = 0;
    std::uint8_t filler_77[3] = {};
    std::int32_t warp_blink = 0;
    std::int32_t hurt_timer = 0;
    std::int32_t hurt_blink = 0;
    std::int32_t energy = 10;
    std::int32_t on_platform = 0;
    std::int32_t death_phase = 0;  // 1-8 dying, 9 and more the soul rise
    std::int32_t soul_step = 0;
    std::int32_t soul_x = 0;
    std::int32_t soul_y = 0;
    std::int32_t lives = 3;
    std::int32_t safe_x = 40;
    std::int32_t safe_y = 100;
    std::int32_t safe_screen = 0;
    std::int32_t safe_cave = -1;
    std::int32_t safe_secret = -1;
    std::uint8_t safe_gliding = 0;
    std::uint8_t filler_141[3] = {};
    std::int32_t saved_jump_profile = 0;
    std::int32_t sprite = 0;
};

static_assert(std::is_standard_layout_v<PlayerState> && std::is_trivially_copyable_v<PlayerState>);
static_assert(sizeof(PlayerState) == 152);
static_assert(offsetof(PlayerState, x) == 0);
static_assert(offsetof(PlayerState, y) == 4);
static_assert(offsetof(PlayerState, prev_x) == 8);
static_assert(offsetof(PlayerState, prev_y) == 12);
static_assert(offsetof(PlayerState, prev_sprite_dx) == 16);
static_assert(offsetof(PlayerState, prev_sprite_dy) == 20);
static_assert(offsetof(PlayerState, jump_profile) == 24);
static_assert(offsetof(PlayerState, jump_step) == 28);
static_assert(offsetof(PlayerState, facing_left) == 32);
static_assert(offsetof(PlayerState, walk_frame) == 36);
static_assert(offsetof(PlayerState, sprite_dx) == 40);
static_assert(offsetof(PlayerState, sprite_dy) == 44);
static_assert(offsetof(PlayerState, attack_phase) == 48);
static_assert(offsetof(PlayerState, attack_latch) == 52);
static_assert(offsetof(PlayerState, axe_flag) == 56);
static_assert(offsetof(PlayerState, climbing) == 60);
static_assert(offsetof(PlayerState, climb_top) == 64);
static_assert(offsetof(PlayerState, climb_bottom) == 68);
static_assert(offsetof(PlayerState, warp) == 72);
static_assert(offsetof(PlayerState, descent_request) == 76);
static_assert(offsetof(PlayerState, filler_77) == 77);
static_assert(offsetof(PlayerState, warp_blink) == 80);
static_assert(offsetof(PlayerState, hurt_timer) == 84);
static_assert(offsetof(PlayerState, hurt_blink) == 88);
static_assert(offsetof(PlayerState, energy) == 92);
static_assert(offsetof(PlayerState, on_platform) == 96);
static_assert(offsetof(PlayerState, death_phase) == 100);
static_assert(offsetof(PlayerState, soul_step) == 104);
static_assert(offsetof(PlayerState, soul_x) == 108);
static_assert(offsetof(PlayerState, soul_y) == 112);
static_assert(offsetof(PlayerState, lives) == 116);
static_assert(offsetof(PlayerState, safe_x) == 120);
static_assert(offsetof(PlayerState, safe_y) == 124);
static_assert(offsetof(PlayerState, safe_screen) == 128);
static_assert(offsetof(PlayerState, safe_cave) == 132);
static_assert(offsetof(PlayerState, safe_secret) == 136);
static_assert(offsetof(PlayerState, safe_gliding) == 140);
static_assert(offsetof(PlayerState, filler_141) == 141);
static_assert(offsetof(PlayerState, saved_jump_profile) == 144);
static_assert(offsetof(PlayerState, sprite) == 148);

// One tick's inputs, each 0 or 1. The sixth byte is a second "up" that the
// tick treats like the third.
struct FrameInputs {
    std::uint8_t left = 0;
    std::uint8_t right = 0;
    std::uint8_t up = 0;
    std::uint8_t down = 0;
    std::uint8_t attack = 0;
    std::uint8_t up2 = 0;
};
static_assert(sizeof(FrameInputs) == 6);

// Where the presentation draws a score popup between two ticks.
struct PopupSmooth {
    float x = 0.0F;
    float y = 0.0F;
};

// A rising score number.
struct ScorePopup {
    std::int32_t timer = 0;  // ticks left
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t sprite = 0;  // 33-37
    std::int32_t prev_x = 0;  // presentation: position before the tick
    std::int32_t prev_y = 0;
    PopupSmooth smooth;       // presentation only
    std::uint8_t active = 0;  // moves this tick
};

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr std::size_t kCollisionBytes = 8000;

// 200 rows of 40 bytes, row 0 first; bit 7 of a byte is its leftmost pixel.
using CollisionBitmap = std::array<std::uint8_t, kCollisionBytes>;

// The collision test every rule shares: x is clamped to 0-319 and any row
// outside 0-198 reads row 199.
inline bool solid_at(const CollisionBitmap& collision, std::int32_t x, std::int32_t y) {
    const std::int32_t cx = x < 0 ? 0 : (x > 319 ? 319 : x);
    const std::int32_t row = (y >= 0 && y <= 198) ? y : 199;
    const auto byte = static_cast<std::size_t>(row) * 40U + static_cast<std::size_t>(cx) / 8U;
    return ((collision[byte] >> (7 - cx % 8)) & 1U) != 0;
}

inline void set_solid(CollisionBitmap& collision, std::int32_t x, std::int32_t y) {
    if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return;
    collision[static_cast<std::size_t>(y) * 40U + static_cast<std::size_t>(x) / 8U] |=
        static_cast<std::uint8_t>(0x80U >> (x % 8));
}

// Where the presentation draws the flying hazard, the fireball, the released
// glider and the lost glider between two ticks.
struct StateSmooth {
    float hazard_x = 0.0F;
    float hazard_y = 0.0F;
    float fireball_x = 0.0F;
    float fireball_y = 0.0F;
    float glider_x = 0.0F;
    float glider_y = -100.0F;
    float lost_glider_x = 0.0F;
    float lost_glider_y = 0.0F;
};

// The whole state of a running platform level. The player block comes first,
// so `static_cast<PlayerState&>(state)` is the 152 bytes the quicksave keeps.
struct SystemsState : PlayerState {
    // Right after the player block: the interpolated drawing positions of the
    // screen-wide extras. Only the presentation writes them.
    StateSmooth smooth;

    std::uint8_t input_left = 0;
    std::uint8_t input_right = 0;
    std::uint8_t input_up = 0;
    std::uint8_t input_down = 0;
    std::uint8_t input_attack = 0;
    CollisionBitmap collision{};
    // The executable's cave sizes and secret-room scores, as the level load
    // read them; the rules look caves and secret rooms up here.
    GameTables tables;
    std::int32_t level = 1;   // internal level 1-7
    std::int32_t screen = 0;  // caves and secret rooms use 100 + their number
    std::uint8_t screen_changed = 0;
    std::uint8_t game_over = 0;
    std::int32_t frame_counter = 0;
    std::int32_t timer = 99;
    std::int32_t in_cave = 0;
    std::int32_t cave_id = -1;
    std::int32_t cave_return_screen = 0;
    std::int32_t cave_return_x = 0;
    std::int32_t cave_return_y = 0;
    std::int32_t in_secret = 0;
    std::int32_t secret_id = -1;
    std::int32_t secret_return_screen = 0;
    std::int32_t secret_return_x = 0;
    std::int32_t secret_return_y = 0;
    std::int32_t cave_entry = 0;  // cave number (or 1000) * 4 + phase 1-3
    std::uint8_t gliding = 0;
    std::int32_t glider_x = 0;
    std::int32_t glider_y = -100;
    std::int32_t has_axe = 0;
    std::uint8_t god = 0;
    std::int32_t bomb_flash = 0;
    std::int32_t transition_wait = 0;
    std::uint8_t warp_ready = 0;
    std::uint8_t enhanced = 0;
    std::uint8_t frame_held = 0;
    std::int32_t vanish_timer = 0;
    std::int32_t appear_timer = 0;
    std::uint8_t respawn_pending = 0;
    std::int32_t respawn_screen = 0;
    std::int32_t respawn_x = 0;
    std::int32_t respawn_y = 0;
    std::int32_t effect_x = 0;
    std::int32_t effect_y = 0;
    std::uint8_t sfx_jump = 0;
    std::vector<Entity> entities;
    std::int64_t score = 0;
    std::int64_t next_life_score = 10000;
    std::int32_t food = 0;
    std::int32_t bomb_active = 0;
    std::int32_t timer_flash = 0;
    std::int32_t light_cycle = 0;
    std::int32_t fireball_dir = 0;  // 0 none, 1 right, 2 left
    std::int32_t fireball_x = 0;
    std::int32_t fireball_y = 0;
    std::array<ScorePopup, 10> score_popups{};
    std::uint8_t skip_player_once = 0;
    std::uint8_t level_done = 0;
    std::int32_t intro_countdown = 17;
    std::uint8_t descending = 0;
    std::uint8_t sfx_hit = 0;
    std::uint8_t sfx_generic = 0;
    std::uint8_t sfx_jump_apex = 0;
    std::uint8_t monsters_cleared = 1;
    std::uint8_t lost_glider = 0;
    std::int32_t lost_glider_x = 0;
    std::int32_t lost_glider_y = 0;
    std::int32_t hazard_dir = 0;  // 0 none, 1 right, any other value left
    std::int32_t hazard_x = 0;
    std::int32_t hazard_y = 0;

    // Presentation words: the positions before the tick (the turn copies
    // them) and words the screen transitions keep. The rules never read them.
    std::int32_t prev_hazard_x = 0;
    std::int32_t prev_hazard_y = 0;
    std::int32_t prev_fireball_x = 0;
    std::int32_t prev_fireball_y = 0;
    std::int32_t prev_glider_x = 0;
    std::int32_t prev_glider_y = -100;
    std::int32_t prev_lost_glider_x = 0;
    std::int32_t prev_lost_glider_y = 0;
    std::uint8_t screen_entered = 0;  // set by a screen change
    std::uint8_t force_fade = 0;      // one-shot: the next screen change fades
    std::array<std::int32_t, 40> descent_digits{};

    std::uint8_t secret_sign_high = 0;
    std::int32_t secret_exit_x = 0;

    PlayerState& player() { return *this; }
    const PlayerState& player() const { return *this; }
};

inline bool solid_at(const SystemsState& state, std::int32_t x, std::int32_t y) {
    return solid_at(state.collision, x, y);
}

}  // namespace quorlix::core

// The rules and their callers name these records from the simulation's side.
namespace quorlix::systems {
using core::FrameInputs;
using core::PlayerState;
using core::ScorePopup;
using core::SystemsState;
}  // namespace quorlix::systems
