/*
 * Changes the game state in place, in small steps that keep nothing of their own between calls.
 * Some belong to the tick: they save the old positions, run the level timer and wind down the
 * swing, effect and sign counters. The others serve a screen change, where `begin_screen_change`
 * has to take its requests before `clear_screen_transients` wipes the warp and fade words.
 */
#include "systems/level_steps.h"

#include "systems/screens.h"

namespace quorlix::systems {

void copy_previous_positions(core::SystemsState& s) {
    s.prev_x = s.x;
    s.prev_y = s.y;
    s.prev_sprite_dx = s.sprite_dx;
    s.prev_sprite_dy = s.sprite_dy;
    for (auto& e : s.entities) {
        e.prev_x = e.x;
        e.prev_y = e.y;
        e.prev_track_y = e.track_y;
        e.prev_carry_x = e.carry_x;
        e.prev_carry_y = e.carry_y;
        e.prev_lift = e.lift;
    }
    s.prev_hazard_x = s.hazard_x;
    s.prev_hazard_y = s.hazard_y;
    s.prev_fireball_x = s.fireball_x;
    s.prev_fireball_y = s.fireball_y;
    s.prev_glider_x = s.glider_x;
    s.prev_glider_y = s.glider_y;
    s.prev_lost_glider_x = s.lost_glider_x;
    s.prev_lost_glider_y = s.lost_glider_y;
    for (auto& popup : s.score_popups) {
        popup.prev_x = popup.x;
        popup.prev_y = popup.y;
    }
}

void widen_roaming_bounds(core::SystemsState& s, std::int32_t margin) {
    for (auto& e : s.entities) {
        if (e.type != core::ObjectType::bird) continue;
        // Set outright and not added to the old bounds, so repeated calls do not widen them
        // further; a margin of 40 gives -90 to 395.
        e.min_x = -50 - margin;
        e.max_x = 355 + margin;
    }
}

void apply_god_mode(core::SystemsState& s) {
    s.energy = 999;
    s.lives = 99;
    if (s.food <= 44) s.food = 45;
    s.game_over = 0;
}

void step_level_timer(core::SystemsState& s, bool god) {
    if (s.frame_counter < 62) return;
    const bool held = s.vanish_timer > 0 || s.appear_timer > 0 ||
                      (s.transition_wait > 0 && s.enhanced != 0 && s.death_phase == 0) ||
                      (s.vanish_timer == 0 && s.respawn_pending != 0);
    // Leaves the frame counter as it is, so a second that falls due during a hold is not dropped
    // but waits for a later call.
    if (held) return;
    s.frame_counter = 0;
    if (s.timer > 0) s.timer -= 1;
    if (s.timer != 0 || s.death_phase != 0) return;
    if (god) {
        s.timer = 99;
        return;
    }
    s.hurt_timer = 0;
    s.death_phase = 1;
    s.soul_step = 1;
    s.energy = 0;
    set_lost_glider(s);
}

void count_down_transition_wait(core::SystemsState& s) {
    if (s.transition_wait > 0) s.transition_wait -= 1;
}

void advance_attack_phase(core::SystemsState& s) {
    if (s.warp != 0 || s.death_phase != 0) {
        s.attack_phase = 0;
    } else if (s.attack_phase > 0) {
        s.attack_phase -= 1;
    }
}

void advance_effect_timers(core::SystemsState& s) {
    // The appear effect waits until the vanish has run out: with both at 2, two calls bring the
    // vanish to 0 and the third takes the appear to 1.
    if (s.vanish_timer > 0) {
        s.vanish_timer -= 1;
    } else if (s.appear_timer > 0) {
        s.appear_timer -= 1;
    }
}

void clamp_food_to_hud(core::SystemsState& s) {
    if (s.food > kHudMaxFood) s.food = kHudMaxFood;
}

void advance_intro_countdown(core::SystemsState& s) {
    // Steps from 17 down to 1 and rests there, as 1 lies below the range; a countdown of 0 is left
    // alone too.
    if (s.frame_held == 0 && s.intro_countdown >= 2 && s.intro_countdown <= 17 &&
        (s.frame_counter & 1) == 0) {
        s.intro_countdown -= 1;
    }
}

ScreenChangeStart begin_screen_change(core::SystemsState& s) {
    ScreenChangeStart start;
    // The warp word is only read here, whereas the two requests are cleared as they are taken, so
    // each is reported once.
    start.warp = s.warp == kWarpTarget;
    start.force_fade = s.force_fade != 0;
    s.force_fade = 0;
    start.descent = s.descent_request != 0;
    s.descent_request = 0;
    return start;
}

void clear_screen_transients(core::SystemsState& s) {
    s.fireball_dir = 0;
    s.bomb_active = 0;
    s.on_platform = 0;
    s.warp = 0;
    s.force_fade = 0;
    for (auto& popup : s.score_popups) {
        popup.timer = 0;
        popup.active = 0;
    }
}

void finish_screen_change(core::SystemsState& s) {
    s.screen_changed = 0;
    s.screen_entered = 1;
}

}  // namespace quorlix::systems
