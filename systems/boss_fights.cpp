/*
 * Runs the boss fights of levels 2, 4 and 6, one step per call, on player and boss records that
 * the caller keeps between frames. Each update function mixes its own rules for hits and deaths
 * with the shared update_boss_player and boss_weapon_step. The order of these steps matters,
 * because the distance tests read positions that an earlier step may just have changed. A won
 * fight is reported through the boss record: levels 2 and 6 set won, while level 4 goes through
 * its phases until 100.
 */
#include "systems/boss_fights.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "systems/table_index.h"

namespace quorlix::systems {
namespace {

using core::kBossEnergyBeaten;
using core::kBossFloorY;

void start_dying(BossPlayerState& p) {
    p.death_phase = 1;
    p.soul_step = 1;
}

// A boss hit on levels 4 and 6: two columns while they remain, then straight to the last one.
std::int32_t energy_after_hit(std::int32_t energy) {
    // Counted in columns above kBossEnergyBeaten, 4 goes to 2 and then 0, and 3 goes to 1 and then
    // 0, so a hit never takes the energy below that mark.
    return energy >= kBossEnergyBeaten + 3 ? energy - 2 : kBossEnergyBeaten;
}

// ---- level 2 ----------------------------------------------------------------

// A running or knocked-away runner's tick: it moves, and a running one is either
// knocked away by the club or runs the player down.
void step_l2_runner(L2Runner& r, BossPlayerState& p, L2BossState& b) {
    const std::int32_t old_x = r.x;
    if (r.state == 2) {
        if (r.dir_left == 1) {
            r.x -= 16;
            if (old_x < -84) r.state = 0;
        } else {
            r.x += 16;
            if (old_x >= 385) r.state = 0;
        }
        return;
    }
    if (r.state != 1) return;

    r.anim = wrap_index(static_cast<std::int64_t>(r.anim) + 1, 4);  // kept in 0-3 whatever the record held
    if (r.dir_left == 1) {
        r.x -= 4;
        if (old_x < -96) r.state = 0;
    } else {
        r.x += 4;
        if (old_x >= 397) r.state = 0;
    }
    if (r.state != 1) return;

    const std::int32_t rx = r.x;
    const bool in_reach = p.facing_left == 0 ? (p.x + 3 < rx && rx < p.x + 40) : (rx < p.x && p.x < rx + 36);
    // The club is tested before the contact, so a swing in reach saves the player in the same
    // tick. The club also reaches higher, up to y 135, while a player above y 155 is out of the
    // runner's way.
    if (p.attack_phase == 1 && in_reach && p.y >= 135 && p.y <= 173) {
        r.state = 2;
        r.dir_left = p.facing_left == 0 ? 0 : 1;
        b.hit_flag = 1;
    } else if (p.x - 30 < rx && rx < p.x + 30 && p.y >= 155 && p.y <= 173 && p.hurt_timer == 0 &&
               p.killed == 0) {
        // Quirk: unlike every other death this one leaves soul_step alone.
        p.death_phase = 1;
        p.killed = 1;
    }
}

void spawn_l2_runner(L2Runner& r, L2BossState& b, core::Rng& rng, L2SpawnLog& log) {
    const bool from_left = rng.draw() % 100 < 51;
    r.x = from_left ? -40 : 360;
    r.dir_left = from_left ? 0 : 1;
    r.state = 1;
    r.anim = rng.draw() % 4;
    // The new wait, 30 to 39 frames for a draw that is not negative, also stops the next free slot
    // from spawning in the same frame.
    b.spawn_cooldown = rng.draw() % 10 + 30;
    log.count(!from_left);
}

// ---- level 4 ----------------------------------------------------------------

// The boss's walk; `turn_right` false is the ride-off, which walks on past the right wall.
void l4_walk(L4BossState& b, bool turn_right) {
    if (b.turn_anim != 0) return;
    const std::int32_t old_x = b.boss_x;
    if (b.dir_left != 0) {
        b.boss_x -= 6;
        // The test reads the old position and the step is then overwritten: a boss at -5 is set to
        // 10, facing right, and starts turning.
        if (old_x <= -5) {
            b.boss_x = 10;
            b.dir_left = 0;
            b.turn_anim = 1;
        }
    } else {
        b.boss_x += 6;
        if (turn_right && old_x >= 265) {
            b.boss_x = 240;
            b.dir_left = 1;
            b.turn_anim = 1;
        }
    }
    b.walk_cycle = wrap_index(static_cast<std::int64_t>(b.walk_cycle) + 1, 5);
}

void l4_walk_and_turn(L4BossState& b) {
    l4_walk(b, true);
    // The walk sets 1 and this moves it on at once, so it runs 2, 3, 0 and the boss stands still
    // for two frames.
    if (b.turn_anim > 0) b.turn_anim = (b.turn_anim + 1) % 4;
}

void l4_fight(BossPlayerState& p, L4BossState& b, const BossInputs& in) {
    l4_walk_and_turn(b);
    if (b.stun > 0) --b.stun;

    if (p.death_phase == 0 && p.descent == 0) {
        // After the trigger below, spring counts 1, 2, 3 and back to 0, lifting the player 15
        // three times, 45 in all, on top of what update_boss_player does.
        if (b.spring != 0) {
            p.y -= 15;
            b.spring = (b.spring + 1) % 4;
        } else if (p.x >= 140 && p.x <= 164 && p.y == kBossFloorY && p.killed == 0) {
            b.spring = 1;
            p.jump_step = 1;
            p.jump_length = 40;
            p.y = 151;
        }
    }

    update_boss_player(p, in.left != 0, in.right != 0, in.up != 0, in.attack != 0);
    boss_weapon_step(p);
    p.x = std::clamp(p.x, 10, 280);

    if (p.attack_phase == 1 && p.y >= 131) {
        // Only a swing from behind counts. With the boss at 100 walking left, the player hits from
        // 176 to 244 but is touched from 76 to 189 by the test below, which leaves 190 to 244
        // free.
        const bool hit = b.dir_left != 0
                             ? (p.facing_left != 0 && b.boss_x + 75 < p.x && p.x < b.boss_x + 145)
                             : (p.facing_left == 0 && b.boss_x - 80 < p.x + 30 && p.x < b.boss_x - 55);
        if (hit) {
            b.hit_flag = 1;
            b.stun = 6;
            b.energy = energy_after_hit(b.energy);
        }
    }

    if (p.killed == 0 && p.hurt_timer == 0 && p.y >= 131) {
        const bool touched = b.dir_left != 0 ? (b.boss_x - 25 < p.x && p.x < b.boss_x + 90)
                                             : (b.boss_x - 78 < p.x && p.x < b.boss_x + 50);
        if (touched && p.death_phase <= 0) start_dying(p);
    }

    if (b.energy <= kBossEnergyBeaten) {
        b.phase = 1;
        // The later phases no longer call update_boss_player, so the player is set down here. The
        // limit of 220 lets the boss, walking right, come within pick-up distance (x 241 to 279)
        // before its turn at 265.
        p.y = kBossFloorY;
        p.facing_left = 0;
        p.x = std::clamp(p.x, 20, 220);
    }
}

}  // namespace

std::string format_l2_spawn_line(bool from_right, std::uint64_t right, std::uint64_t left) {
    const std::uint64_t total = right + left;
    const double share = total == 0 ? 0.0 : 100.0 * static_cast<double>(right) / static_cast<double>(total);
    char line[128];
    std::snprintf(line, sizeof line,
                  "[L2-spawn] %-5s  running: right=%" PRIu64 " left=%" PRIu64 " (%.0f%% right)\n",
                  from_right ? "RIGHT" : "left", right, left, share);
    return line;
}

void L2SpawnLog::count(bool from_right) {
    if (!on) return;
    ++(from_right ? right : left);
    std::fputs(format_l2_spawn_line(from_right, right, left).c_str(), stderr);
}

void update_l2_boss_frame(BossPlayerState& p, L2BossState& b, const BossInputs& in, core::Rng& rng,
                          L2SpawnLog& log) {
    const std::int32_t old_stomp = b.stomp_timer;
    ++b.stomp_timer;
    if (old_stomp >= 54) b.stomp_timer = rng.draw() % 30 + 20;

    // Quirk: the hit and the push-back below test the same starting x, so at 121-128 a swing
    // both hits the boss and kills the player.
    if (p.facing_left == 0 && p.y == kBossFloorY && p.x >= 97 && p.x <= 128 && p.attack_phase == 1 &&
        b.jaw == 0) {
        b.hit_flag = 1;
        b.arm = 1;
        b.jaw = 1;
    }
    if (p.x >= 121) {
        p.x -= 20;
        if (p.hurt_timer == 0 && p.killed == 0) {
            start_dying(p);
            p.killed = 1;
        }
    }

    update_boss_player(p, in.left != 0, in.right != 0, in.up != 0, in.attack != 0);
    boss_weapon_step(p);
    if (p.x <= 5) p.x = 6;

    if (p.descent == 0) {
        if (b.spawn_cooldown > 0) --b.spawn_cooldown;
        for (auto& r : b.runners) {
            if (r.state == 0) {
                if (b.spawn_cooldown == 0) spawn_l2_runner(r, b, rng, log);
            } else {
                step_l2_runner(r, p, b);
            }
        }
    }

    if (b.energy == kBossEnergyBeaten) b.won = 1;
}

void update_l4_boss_frame(BossPlayerState& p, L4BossState& b, const BossInputs& in) {
    switch (b.phase) {
        case 0:
            l4_fight(p, b, in);
            break;
        case 1:
            l4_walk_and_turn(b);
            if (b.dir_left == 0 && b.boss_x - 60 < p.x && p.x < b.boss_x - 20) b.phase = 2;
            break;
        case 2: {
            // Lifts by 8 a frame and lands exactly on 119: 130 goes to 122, and from there to 119
            // rather than 114.
            const std::int32_t old_y = p.y;
            p.y -= 8;
            if (old_y <= 127) {
                p.y = 119;
                b.phase = 3;
            }
            break;
        }
        case 3:
            // l4_walk alone does not advance turn_anim, so this phase must be entered with it at 0
            // or the boss never moves.
            l4_walk(b, false);
            if (b.boss_x >= 361) b.phase = 100;
            break;
        default:
            break;
    }
}

void update_l6_boss_frame(BossPlayerState& p, L6BossState& b, const BossInputs& in, bool slow_punch) {
    if (b.spring > 0) {
        // spring starts at 2, so it lifts twice here. Raising y to at least -25 before the step
        // keeps the result from passing -40.
        p.y = std::max(p.y, -25) - 15;
        b.spring = (b.spring + 1) % 4;
    } else if (b.spring == 0 && p.x >= 100 && p.x <= 124 && p.y == kBossFloorY && p.killed == 0) {
        p.jump_step = 1;
        p.jump_length = 70;
        p.y = 151;
        b.spring = 2;
    }

    const bool punching = b.boss_frame >= 16 && b.boss_frame <= 20;
    if (b.stun <= 0) {
        std::int32_t next = (b.boss_frame + 1) % 32;
        if (next == 0) next = 7;
        if (punching && slow_punch) {
            // In slow mode the toggle lets only every second tick advance, so each punch frame
            // from 16 to 20 lasts two.
            const std::int32_t was = b.slow_toggle;
            b.slow_toggle = b.slow_toggle != 0 ? 0 : 1;
            if (was == 1) b.boss_frame = next;
        } else {
            b.boss_frame = next;
        }
    }

    // Tested again because boss_frame may just have moved. A hit sets frame 19, inside the punch
    // range, so the boss cannot be hit again until it is past 20, and the tests for frames 17 and
    // 18 below cannot strike the player in that call.
    const bool punching_now = b.boss_frame >= 16 && b.boss_frame <= 20;
    if (!punching_now && p.attack_phase == 1 && p.y <= 49 && p.x >= 183) {
        b.hit_flag = 1;
        b.energy = energy_after_hit(b.energy);
        b.boss_frame = 19;
        b.stun = 3;
    }

    // These tests use the player's position before this frame's move, unlike level 4, which moves
    // the player first.
    if (p.killed == 0 && p.hurt_timer == 0) {
        const bool hit =
            (b.boss_frame == 18 && p.y >= 121 && p.y <= 129 && p.x >= 93 && p.x <= 149) ||
            (b.boss_frame == 17 && ((p.x >= 101 && p.x <= 129) || (p.x >= 121 && p.x <= 179 && p.y < 40)));
        if (hit && p.death_phase <= 0) start_dying(p);
    }

    update_boss_player(p, in.left != 0, in.right != 0, in.up != 0, in.attack != 0);
    boss_weapon_step(p);
    p.x = std::clamp(p.x, 10, 280);

    if (b.energy <= kBossEnergyBeaten) b.won = 1;
}

}  // namespace quorlix::systems
