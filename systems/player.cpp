/*
 * Advances the player by one tick as a chain of states, where the first that applies ends the
 * tick: a warp, the death animation, a climb, a glide, and last ordinary movement. Ordinary
 * movement settles falling first, because the safe position, walking, jumping and the swing depend
 * on it. Standing on firm ground records the safe fields, and the respawn reads them back once the
 * death animation is over. The steps pass data through the state, so their order matters.
 */
#include "systems/player.h"

#include "systems/entities.h"

namespace quorlix::systems {

namespace {

using core::SystemsState;

bool warp_level(const SystemsState& s) {
    return s.level == 3 || s.level == 7;
}

// Returns true when the death animation used the whole tick.
bool update_dying(SystemsState& s) {
    // Phases 1 to 8 pick entries 0 to 7 of the table; phase 8 leaves 9 behind, which sends the
    // next tick to the soul.
    if (s.death_phase <= 8) {
        if (s.death_phase == 1) {
            s.soul_x = s.x;
            s.soul_y = s.y;
        }
        s.sprite = kDeathSpr[static_cast<std::size_t>(s.death_phase - 1)];
        s.sprite_dx = -5;
        s.death_phase += 1;
        return true;
    }
    // A soul step of 0 skips the ascent and respawns at once. Otherwise the soul climbs 4 pixels a
    // tick until its old height is 4 or less: from 100 it uses 24 whole ticks and the 25th
    // respawns. Attack cuts it short.
    if (s.soul_step != 0) {
        const std::int32_t old_step = s.soul_step;
        const std::int32_t old_soul_y = s.soul_y;
        s.soul_step += 1;
        s.soul_y -= 4;
        s.sprite = 38 + ((old_step % 2) != 0 ? 1 : 0);
        s.sprite_dx = s.soul_x - s.x;
        s.sprite_dy = s.soul_y - s.y;
        if (s.input_attack == 1) {
            s.soul_y = -1;
        } else if (old_soul_y > 4) {
            return true;
        }
    }
    return false;
}

void respawn(SystemsState& s) {
    const std::int32_t old_lives = s.lives;
    s.lives -= 1;
    // Tests the count from before the decrement: with 1 life left the player returns with 0, with
    // 0 the game ends and nothing below is reset.
    if (old_lives <= 0) {
        s.game_over = 1;
        return;
    }
    // Keeps x within 6 to 285: a safe x of 2 becomes 6, and 300 becomes 285.
    s.x = s.safe_x < 6 ? 6 : (s.safe_x >= 286 ? 285 : s.safe_x);
    s.y = s.safe_y;
    const bool was_cave = s.in_cave != 0;
    const bool was_secret = s.in_secret != 0;
    if (s.safe_cave >= 0) {
        s.in_cave = 1, s.cave_id = s.safe_cave, s.in_secret = 0, s.secret_id = -1;
    } else if (s.safe_secret >= 0) {
        s.in_secret = 1, s.secret_id = s.safe_secret, s.in_cave = 0, s.cave_id = -1;
    } else {
        s.in_cave = 0, s.cave_id = -1, s.in_secret = 0, s.secret_id = -1;
    }
    if (s.safe_screen != s.screen) {
        s.screen = s.safe_screen;
        // The same screen number can stand for outdoors, a cave or a secret room, so a change of
        // mode alone also has to raise the flag.
        s.screen_changed = 1;
    } else if (was_cave != (s.in_cave != 0) || was_secret != (s.in_secret != 0)) {
        s.screen_changed = 1;
    }
    s.death_phase = 0;
    s.soul_step = 0;
    s.jump_profile = 20;
    s.jump_step = s.facing_left = s.walk_frame = s.attack_phase = s.axe_flag = s.climbing = 0;
    s.has_axe = 0;
    s.energy = 10;
    s.hurt_timer = 39;
    s.hurt_blink = 0;
    s.cave_entry = 0;
    s.warp_ready = 0;
    s.gliding = s.safe_gliding;
    s.bomb_flash = 0;
    // Gives time back only when little is left: 0 becomes 50, 7 becomes 17, and 11 or more stays.
    if (s.timer == 0) {
        s.timer = 50;
    } else if (s.timer >= 1 && s.timer <= 10) {
        s.timer += 10;
    }
    s.frame_counter = 0;
}

// Falls up to 10 pixels, stopping on the first solid row. Returns whether the
// player is falling.
bool fall(SystemsState& s) {
    const std::int32_t feet = s.y + 29;
    if (core::solid_at(s, s.x + 8, feet) || core::solid_at(s, s.x + 23, feet) || s.on_platform != 0)
        return false;
    s.sprite = 3;
    // If the row 4 below the feet is the first solid one, y grows by 4 and the feet rest on it.
    // The tick still counts as falling, so ground moves wait for the next one.
    std::int32_t k = 1;
    for (; k <= 9; ++k) {
        if (core::solid_at(s, s.x + 8, feet + k) || core::solid_at(s, s.x + 23, feet + k)) break;
    }
    s.y += k;  // 10 when no row within reach was solid
    return true;
}

void walk(SystemsState& s, bool left, bool on_ground) {
    if (!on_ground) {
        s.facing_left = left ? 1 : 0;
        const std::int32_t speed = s.jump_step != 0 ? 7 : 5;
        s.x += left ? -speed : speed;
        return;
    }
    // The frame indexes the three walk tables, so it must stay within 0 to 5. A full cycle covers
    // 4+6+6+4+6+6 = 32 pixels.
    s.walk_frame = wrap_index(static_cast<std::int64_t>(s.walk_frame) + 1, 6);
    const auto f = static_cast<std::size_t>(s.walk_frame);
    s.sprite = kWalkSpr[f];
    const bool already_facing = (s.facing_left != 0) == left;
    if (already_facing) {
        s.sprite_dx = left ? -kWalkDx[f] : kWalkDx[f];
    } else {
        // The tick that turns the player shows the turning sprite without a walk offset, but still
        // moves by the frame's speed.
        s.sprite = 134;
        s.facing_left = left ? 1 : 0;
    }
    s.x += left ? -kWalkVel[f] : kWalkVel[f];
}

// Applies four sub-steps of the jump; returns whether the jump ended.
bool jump(SystemsState& s) {
    // A jump starts at step 1, so its first call covers sub-steps 2 to 5. With length 20,
    // sub-steps 2 to 12 rise 2 pixels, 13 rises 3 and 14 to 19 rise 1: 31 pixels in five calls.
    // Lengths below 8 do not rise.
    const std::int32_t j = s.jump_step;
    const std::int32_t length = s.jump_profile & 0x7f;
    const bool boosted = (s.jump_profile & 0x80) != 0;
    for (std::int32_t c = j + 1; c <= j + 4; ++c) {
        if (length >= 8) {
            std::int32_t rise = c < length - 6 ? 2 : 0;
            if (length - 7 <= c && c < length) rise += 1;
            s.y -= rise;
        }
        if (length >= 21 && !boosted && c == 2) s.sfx_jump = 1;
    }
    s.sprite = 3;
    if (j + 3 >= length) {
        s.jump_step = 0;
        // A boosted profile serves one jump; the saved one then takes its place.
        if (boosted) s.jump_profile = s.saved_jump_profile;
        return true;
    }
    s.jump_step = j + 4;
    return false;
}

}  // namespace

void latch_attack(core::SystemsState& s) {
    if (s.input_attack != 0) {
        if (s.attack_latch == 0 && s.attack_phase == 0) {
            s.attack_phase = 2;
            s.attack_latch = 1;
        }
    } else {
        s.attack_latch = 0;
    }
}

void update_player(SystemsState& s) {
    const std::int32_t warp_phase = s.warp % 4;
    const bool warping = warp_level(s) && warp_phase != 0;
    // Outside the warp animation a positive warp is a countdown that toggles the blink each tick.
    if (!warping && s.warp > 0) {
        s.warp -= 1;
        s.warp_blink = 1 - s.warp_blink;
    }
    if (warping) {
        s.sprite = 43 + warp_phase;
        s.sprite_dx = 4;
        s.sprite_dy = 0;
        if (warp_phase < 3) {
            s.warp += 1;
        } else {
            // Phase 3 does not advance the warp, so the last sprite, 46, holds.
            s.warp_ready = 1;
        }
        return;
    }

    s.sprite_dx = s.sprite_dy = s.sprite = 0;

    if (s.death_phase > 0) {
        if (!update_dying(s)) respawn(s);
        return;
    }

    if (s.climbing != 0) {
        s.jump_step = 0;
        if (s.input_up != 0) {
            s.y -= 4;
            s.walk_frame ^= 1;
        }
        if (s.input_down != 0) {
            s.y += 4;
            s.walk_frame ^= 1;
        }
        s.sprite = 15 + (s.walk_frame & 1);
        return;
    }

    if (s.gliding != 0) return;

    // The fall is not tried during a jump, since it would pull y down against the rise.
    const bool falling = s.jump_step == 0 && fall(s);

    if (s.jump_step == 0 && !falling && s.on_platform == 0) {
        s.safe_x = s.x;
        s.safe_y = s.y;
        s.safe_screen = s.screen;
        s.safe_cave = s.in_cave != 0 ? s.cave_id : -1;
        s.safe_secret = s.in_secret != 0 ? s.secret_id : -1;
        s.safe_gliding = 0;
    }

    // Runs before walking, so a swing that starts on this tick already blocks it.
    latch_attack(s);

    const bool on_ground = s.jump_step == 0 && !falling;
    if (s.attack_phase == 0 && s.input_left != 0) walk(s, true, on_ground);
    if (s.attack_phase == 0 && s.input_right != 0) walk(s, false, on_ground);

    bool jump_ended = false;
    if (s.jump_step != 0) jump_ended = jump(s);

    // A jump that ended on this tick cannot restart until the next, even with up held. The new one
    // first rises on the next tick.
    if (s.jump_step == 0 && !falling && !jump_ended && s.input_up != 0) s.jump_step = 1;

    if (s.attack_phase != 0) {
        const bool airborne = falling || s.jump_step != 0;
        // On the ground phases 2 and 1 give rows 0 and 1, in the air 2 and 3; a row outside the
        // table keeps the sprite already chosen.
        const std::int32_t row = (airborne ? 4 : 2) - s.attack_phase;
        if (row >= 0 && row < static_cast<std::int32_t>(kHittingSpr.size())) {
            s.sprite = kHittingSpr[static_cast<std::size_t>(row)].sprite;
            s.sprite_dy = kHittingSpr[static_cast<std::size_t>(row)].sprite_dy;
        }
        if (s.input_left != 0) {
            s.facing_left = 1;
            s.x -= 5;
        }
        if (s.input_right != 0) {
            s.facing_left = 0;
            s.x += 5;
        }
    }
}

}  // namespace quorlix::systems
