/*
 * Moves the boss-arena player by one tick and then shows the club. Running out of lives, the entry
 * descent and a death each end the tick early; otherwise falling, walking, jumping and swinging
 * are applied in that order to the same position. The two public functions share attack_phase: the
 * update starts a swing at 2 and picks the body sprite from it, and the weapon step must come
 * after, because it counts the phase down.
 */
#include "systems/boss_player.h"

#include <cstddef>

#include "systems/table_index.h"

namespace quorlix::systems {
namespace {

using core::kBossFloorY;

// Returns true when the death or the respawn took the whole tick.
bool step_death(BossPlayerState& p, bool attack) {
    if (p.death_phase <= 0) return false;
    // Phases 1 to 8 show one death sprite each, with x pinned to the spot saved in phase 1. From
    // phase 9 on, the soul rises instead.
    if (p.death_phase <= 8) {
        if (p.death_phase == 1) {
            p.soul_x = p.x;
            p.soul_y = p.y;
        }
        p.sprite = core::kBossDeathSpr[static_cast<std::size_t>(p.death_phase - 1)];
        p.sprite_dx = -5;
        p.sprite_dy = 0;
        p.x = p.soul_x;
        ++p.death_phase;
        return true;
    }
    const std::int32_t old_soul_y = p.soul_y;
    p.sprite = core::kBossSprSoul + (p.soul_step & 1);
    ++p.soul_step;
    p.soul_y -= 4;
    p.x = p.soul_x;
    p.y = p.soul_y;
    p.sprite_dx = 0;
    p.sprite_dy = 0;
    // The test uses the row before this tick's rise: a soul at row 8 moves to 4 and goes on, and
    // the next tick respawns the player. Pressing attack respawns him at once.
    if (!attack && old_soul_y > 4) return true;

    p.x = p.safe_x;
    p.y = p.safe_y;
    p.hurt_timer = 39;
    p.facing_left = 0;
    p.walk_frame = 0;
    p.jump_step = 0;
    p.attack_phase = 0;
    p.death_phase = 0;
    p.soul_step = 0;
    p.killed = 0;
    if (p.timer <= 29) p.timer += 10;
    // Losing a life at 0 gives -1, which stops both player functions and makes the run report the
    // fight lost.
    --p.lives;
    return true;
}

// One ground walk step to the left (dir -1) or right (dir +1).
void walk_on_ground(BossPlayerState& p, int dir) {
    p.walk_frame = wrap_index(static_cast<std::int64_t>(p.walk_frame) + 1,
                              static_cast<std::int32_t>(core::kBossWalkSpr.size()));
    const auto frame = static_cast<std::size_t>(p.walk_frame);
    p.sprite = core::kBossWalkSpr[frame];
    // On a turn the sprite offset stays at the 0 set by the caller, but x still moves by the
    // frame's speed.
    const bool already_facing = (dir < 0) == (p.facing_left != 0);
    if (already_facing) {
        p.sprite_dx = dir < 0 ? -core::kBossWalkDx[frame] : core::kBossWalkDx[frame];
    } else {
        p.sprite = core::kBossSprTurn;
    }
    p.facing_left = dir < 0 ? 1 : 0;
    p.x += dir * core::kBossWalkXVel[frame];
}

}  // namespace

void update_boss_player(BossPlayerState& p, bool left, bool right, bool up, bool attack) {
    if (p.lives < 0) return;

    if (p.descent > 0) {
        p.sprite = core::kBossSprDescent;
        p.sprite_dx = p.descent & 1;
        p.y += 4;
        p.sprite_dy = -4;
        --p.descent;
        p.facing_left = 0;
        return;
    }

    if (step_death(p, attack)) return;

    p.sprite = core::kBossSprStand;
    p.sprite_dx = 0;
    p.sprite_dy = 0;
    // Taken before a new swing can start, so a swing already under way blocks walking, while one
    // that begins this tick does not.
    const std::int32_t attack_at_start = p.attack_phase;

    bool falling = false;
    if (p.jump_step == 0 && p.y <= kBossFloorY - 1) {
        falling = true;
        p.sprite = core::kBossSprAir;
        // The fall is 10 rows a tick, and the last 9 rows snap to the floor so that the player
        // can't sink past it.
        p.y = p.y >= kBossFloorY - 9 ? kBossFloorY : p.y + 10;
    }
    bool airborne = falling || p.jump_step > 0;

    if (attack_at_start == 0 && (left || right)) {
        const int dir = left ? -1 : 1;  // with both held only left applies
        if (airborne) {
            p.facing_left = dir < 0 ? 1 : 0;
            p.x += dir * (p.jump_step > 0 ? 7 : 5);
        } else {
            walk_on_ground(p, dir);
        }
    }

    if (p.jump_step > 0) {
        const std::int32_t j = p.jump_step;
        const std::int32_t len = p.jump_length;
        if (len > 20 && j == 1) p.sfx_jump = 1;
        // Each tick covers four jump steps. With length 17 the rises are 8, 8, 6, 3 and 0 rows, 25
        // in all; then jump_step is 0 and the fall above takes over on the next tick.
        for (std::int32_t c = j + 1; c <= j + 4; ++c) {
            if (c < len - 6) p.y -= 2;
            if (c >= len - 7 && c < len) p.y -= 1;
        }
        p.jump_step = j + 3 >= len ? 0 : j + 4;
        p.sprite = core::kBossSprAir;
        airborne = true;
    } else if (!airborne && up) {
        p.jump_step = 1;
        p.jump_length = 17;
        airborne = true;
    }

    if (attack_at_start == 0 && attack) p.attack_phase = 2;
    if (p.attack_phase > 0) {
        // On the ground phases 2 and 1 give rows 0 and 1, in the air rows 2 and 3. The clamp keeps
        // a larger phase from indexing before the table.
        std::int32_t row = (airborne ? 4 : 2) - p.attack_phase;
        if (row < 0) row = 0;
        const auto& body = core::kClubBody[static_cast<std::size_t>(row)];
        p.sprite = body.sprite;
        p.sprite_dy = body.dy;
        if (left || right) {
            p.facing_left = left ? 1 : 0;
            p.x += left ? -5 : 5;
        }
    }

    // This is where a respawn puts the player, so it is saved only while he stands on the floor
    // and is not killed.
    if (p.jump_step == 0 && !airborne && p.killed == 0) {
        p.safe_x = p.x;
        p.safe_y = p.y;
    }

    if (p.hurt_timer >= 1 && p.hurt_timer <= 99) {
        --p.hurt_timer;
        p.hurt_blink = 1 - p.hurt_blink;
    }
}

void boss_weapon_step(BossPlayerState& p) {
    // Cleared first, so that each early return below leaves no club to draw.
    p.weapon_sprite = -1;
    if (p.lives < 0) return;
    if (p.descent != 0 || p.killed != 0) {
        p.attack_phase = 0;
        return;
    }
    const std::int32_t phase = p.attack_phase;
    if (phase == 0) return;
    // Only phases 2 and 1 have a weapon row; any other value just counts down.
    if (phase == 1 || phase == 2) {
        const auto& row = core::kClubWeapon[static_cast<std::size_t>(2 - phase)];
        p.weapon_sprite = row.sprite;
        p.weapon_dx = p.facing_left != 0 ? -row.dx : row.dx;
        p.weapon_dy = row.dy;
    }
    p.attack_phase = phase - 1;
}

}  // namespace quorlix::systems
