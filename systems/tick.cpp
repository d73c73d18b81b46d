/*
 * Advances a platform level by one tick, all of it through the shared SystemsState. The tick first
 * settles cave moves, descents and waits, and it runs the frame only when none of them holds it.
 * The frame moves entities and projectiles, resolves collisions and moves the player last, so
 * entities react to where the player stood before this tick's move. The post-frame steps then
 * apply limits, falls, exits and screen changes to the resulting position. They return early when
 * a cave rule has taken over.
 */
#include "systems/tick.h"

#include <algorithm>
#include <cstdlib>

#include "systems/collisions.h"
#include "systems/entities.h"
#include "systems/player.h"
#include "systems/screens.h"

namespace quorlix::systems {

namespace {

using core::SystemsState;

void latch_inputs(SystemsState& s, const core::FrameInputs& in) {
    s.input_left = in.left;
    s.input_right = in.right;
    s.input_down = in.down;
    s.input_attack = in.attack;
    // Any nonzero up2 counts as up and overrides a zero in up; otherwise up passes through
    // unchanged.
    s.input_up = in.up2 != 0 ? 1 : in.up;
}

// The effect position is copied after the placement, so it takes the coordinates that call leaves.
// The appear timer set here makes run_tick hold the frame in the same tick.
void finish_cave_exit_move(SystemsState& s) {
    s.respawn_pending = 0;
    place_at_cave_exit(s, s.respawn_screen, s.respawn_x, s.respawn_y);
    s.appear_timer = 15;
    s.effect_x = s.x;
    s.effect_y = s.y;
}

bool glider_level(const SystemsState& s) {
    return s.level == 1 || s.level == 5;
}

void move_player(SystemsState& s) {
    // run_tick has already stepped a descent that set this flag, so stepping it again here would
    // advance it twice in one tick. Both flags are used up, and the attack input is still latched.
    if (s.descending != 0 || s.skip_player_once != 0) {
        s.descending = 0;
        s.skip_player_once = 0;
        latch_attack(s);
        return;
    }
    if (tick_cave_descent(s)) return;
    if (s.gliding == 1 && s.death_phase <= 0 && (s.screen == 10 || s.screen == 11)) {
        const std::int32_t old_y = s.y;
        // Gliding sinks 2 a frame. From y 100, no input gives 102, up gives 94 because it starts
        // again from the old height, and down gives 107. Above y 29 up has no effect and the
        // glider goes on sinking.
        s.y += 2;
        if (s.input_left != 0 && s.x >= 5) s.x -= 5;
        if (s.input_right != 0) s.x += 5;
        if (s.input_up != 0 && old_y >= 29) s.y = old_y - 6;
        if (s.input_down != 0) s.y += 5;
        s.safe_x = s.x;
        // The safe point takes the current x but a fixed height.
        s.safe_y = 100;
        s.safe_screen = s.screen;
        s.safe_gliding = 1;
    }
    update_player(s);
}

// Starts a death directly, whatever energy was left. Step 1 of the post-frame steps has already
// run by then, so the lost glider is set here too.
void kill_player(SystemsState& s) {
    s.hurt_timer = 0;
    s.death_phase = 1;
    s.soul_step = 1;
    s.energy = 0;
    set_lost_glider(s);
}

}  // namespace

void run_tick(SystemsState& s, const core::FrameInputs& in, bool frozen, core::Rng& rng) {
    latch_inputs(s, in);
    // Done before the frozen check, so a death cancels the wait even while the picker is open.
    if (s.transition_wait > 0 && s.enhanced != 0 && s.death_phase > 0) s.transition_wait = 0;
    if (frozen) {
        s.descending = tick_cave_descent(s) ? 1 : 0;
        s.frame_held = 0;
        return;
    }
    // Must come before the timer test below: the move waits for the vanish to end, then starts the
    // appear timer, which that test sees.
    if (s.respawn_pending != 0 && s.vanish_timer == 0) finish_cave_exit_move(s);
    // Stepped before the hold tests, so a descent under way advances even in a held tick.
    s.descending = tick_cave_descent(s) ? 1 : 0;
    if (s.vanish_timer > 0 || s.appear_timer > 0) {
        s.frame_held = 1;
        return;
    }
    if (s.transition_wait > 0 && s.enhanced != 0 && s.death_phase == 0) {
        s.frame_held = 1;
        return;
    }
    s.frame_held = 0;
    run_frame(s, in, rng);
}

void run_frame(SystemsState& s, const core::FrameInputs& in, core::Rng& rng) {
    latch_inputs(s, in);
    // Runs before the collisions, so popups are aged before this frame's hits are handled.
    update_score_bonuses(s);

    EntityTick tick;
    tick.player_x = s.x;
    tick.player_y = s.y;
    tick.frame_counter = s.frame_counter;
    tick.collision = &s.collision;
    tick.light_cycle = s.light_cycle;
    tick.bomb_active = s.bomb_active != 0;
    tick.has_axe = s.has_axe != 0;
    tick.fireball_in_flight = s.fireball_dir != 0;
    const EntityUpdate update = update_entities(s.entities, tick, rng);
    s.light_cycle = update.light_cycle;
    s.monsters_cleared = update.monsters_cleared ? 1 : 0;

    if (glider_level(s)) {
        // Follows the entity update, so this visibility has the last word.
        for (auto& e : s.entities) {
            if (e.type == core::ObjectType::scenery_pair) e.visible = s.gliding == 0 ? 1 : 0;
        }
    }

    // One fireball flies at a time, and the first request in list order wins. It also moves in
    // this frame: thrown to the right from x 100, it stands at 108 after update_fireball.
    if (!s.entities.empty() && s.fireball_dir == 0) {
        for (const auto& e : s.entities) {
            if (e.throw_request == 0) continue;
            s.fireball_dir = e.throw_request;
            s.fireball_x = e.x;
            s.fireball_y = e.y + 4;
            break;
        }
    }
    update_fireball(s);
    update_hazard(s);
    process_entity_collisions(s);

    if (s.level == 1 && s.gliding != 0) {
        if (s.screen == 12) {
            // At x 58 the player is carried to 63, and the next frame ends the glide. The hurt
            // time of 39 set then drops to 38 in the countdown just below.
            if (s.x <= 59) {
                s.y = 80;
                s.x += 5;
            } else {
                s.gliding = 0;
                s.hurt_timer = 39;
            }
        } else if (s.screen == 9) {
            s.x += 3;
            s.y -= 3;
        }
    }

    // Values of 100 or more are left alone and do not run down here.
    if (s.hurt_timer >= 1 && s.hurt_timer <= 99) {
        s.hurt_timer -= 1;
        s.hurt_blink = 1 - s.hurt_blink;
    }

    move_player(s);

    for (auto& popup : s.score_popups) {
        if (popup.active == 1) popup.y -= 4;
    }
    s.frame_counter += 1;
}

// The timer counts the active frames: a timer of 2 gives two active frames, and the third turns
// the popup off.
void update_score_bonuses(SystemsState& s) {
    for (auto& popup : s.score_popups) {
        if (popup.timer > 0) {
            popup.timer -= 1;
            popup.active = 1;
        } else {
            popup.active = 0;
        }
    }
}

void update_fireball(SystemsState& s) {
    if (s.fireball_dir == 0) return;
    s.fireball_x += s.fireball_dir == 1 ? 8 : -8;
    if (s.fireball_x <= -17 || s.fireball_x >= 337) {
        s.fireball_dir = 0;
        return;
    }
    // A fireball that meets a hurt or dying player flies on and is not used up.
    if (s.hurt_timer == 0 && s.death_phase == 0 && std::abs(s.fireball_x - s.x) <= 19 &&
        std::abs(s.fireball_y - s.y) <= 15) {
        s.fireball_dir = 0;
        apply_damage(s, 1);
    }
}

void update_hazard(SystemsState& s) {
    const bool platform_level = s.level == 1 || s.level == 3 || s.level == 5 || s.level == 7;
    if (!platform_level || s.in_cave != 0 || s.in_secret != 0 || s.hazard_dir == 0) return;
    // It always moves; one that was already at the edge is gone after the move, hitting nothing.
    const std::int32_t old_x = s.hazard_x;
    const bool right = s.hazard_dir == 1;
    s.hazard_x += right ? 8 : -8;
    if (right ? old_x >= 313 : old_x <= 7) {
        s.hazard_dir = 0;
        return;
    }
    // The window is lopsided: a player at 100, 100 is hit from x 91 to 124 and y 88 to 115. A hit
    // removes the hazard even when the player takes no damage, and during a warp it passes
    // through.
    if (s.x - 10 < s.hazard_x && s.hazard_x < s.x + 25 && s.y - 13 < s.hazard_y && s.hazard_y < s.y + 16 &&
        s.warp == 0) {
        s.hazard_dir = 0;
        if (s.hurt_timer == 0 && s.death_phase == 0) apply_damage(s, 1);
    }
}

void run_post_frame_steps(SystemsState& s, const SimSwitches& switches) {
    // "Changed" below means a step of this call moved the player elsewhere;
    // a change pending from the tick itself is seen through screen_changed.
    const bool pending_before = s.screen_changed != 0;
    const std::int32_t screen_before = s.screen;
    const std::int32_t cave_before = s.in_cave;
    const std::int32_t secret_before = s.in_secret;
    auto changed_in_call = [&] {
        return (!pending_before && s.screen_changed != 0) || s.screen != screen_before ||
               s.in_cave != cave_before || s.in_secret != secret_before;
    };

    // 1. The lost glider.
    if (s.death_phase == 1) {
        // Set afresh throughout phase 1; it rises only in later phases.
        set_lost_glider(s);
    } else if (s.death_phase > 1) {
        if (s.lost_glider != 0) s.lost_glider_y -= 8;
    } else {
        s.lost_glider = 0;
    }

    // 2. The level-5 glider.
    if (s.level == 5) update_l5_glider(s);

    // 3. Keep the player on the screen.
    if (s.death_phase <= 0 && s.screen_changed == 0) s.x = std::clamp(s.x, 0, 300);

    // 4. Falling off the bottom.
    if (s.y >= 181) {
        // The clamp to 180 stays just short of the limit and covers only a gliding player in god
        // mode. The phase test below keeps a fall that is already fatal from restarting the death
        // on every call.
        if (s.god != 0 && s.gliding != 0) {
            s.y = 180;
        } else if (s.death_phase == 0) {
            kill_player(s);
        }
    }

    // 5. Cave and secret-room limits and exits.
    if (s.in_cave != 0) {
        // A true result ends the whole call, the warp step included.
        if (update_cave_limits(s)) return;
    } else if (s.in_secret != 0) {
        update_secret_room(s);
    }

    // 6. Developer switch: satisfy the conditions of the level-3 trunk descent.
    if (switches.force_l3_descent && s.level == 3 && s.screen == 17 && !changed_in_call()) {
        // Set before step 7 so that the screen check can see it in this call. Each frame
        // overwrites monsters_cleared, so it is forced again every time.
        s.food = kFoodNeeded;
        s.y = 68;
        s.monsters_cleared = 1;
    }

    // 7. Secret entrances and screen edges.
    if (s.in_cave != 0) return;
    // Tested afresh, because the secret-room step may have let the player out; the edges then
    // count in this same call.
    if (s.in_secret == 0) {
        s.secret_sign_high = 0;
        const bool entered = s.level == 1 && check_l1_secret_entrances(s);
        if (!entered) check_screen_transition(s);
        if (s.in_cave != 0) return;
    }

    // 8. The warp of levels 3 and 7.
    finish_warp(s);
}

}  // namespace quorlix::systems
