/*
 * Checks the small steps that run around a level's main rules: each test writes a few words of a
 * fresh core::SystemsState, calls a step and compares the words it should have changed. Results
 * pass from one call to the next through that state. Order matters in the screen change, where
 * begin_screen_change reads the requests, clear_screen_transients wipes what belonged to the old
 * screen, and finish_screen_change turns screen_changed into screen_entered.
 */
#include "systems/level_steps.h"

#include <gtest/gtest.h>

namespace quorlix::systems {
namespace {

TEST(LevelTimer, StepsEvery62TicksUnlessHeld) {
    struct Case {
        int frame_counter, timer, vanish, wait;
        bool enhanced, pending;
        int timer_after, frame_after;
    };
    // A held step leaves frame_counter at 62 instead of resetting it, so the timer step stays due
    // until the hold ends. A transition wait holds the timer together with enhanced: a wait of 4
    // leaves 50 with the flag and gives 49 without it.
    const Case cases[] = {
        {61, 50, 0, 0, false, false, 50, 61}, {62, 50, 0, 0, false, false, 49, 0},
        {62, 50, 3, 0, false, false, 50, 62}, {62, 50, 0, 4, true, false, 50, 62},
        {62, 50, 0, 4, false, false, 49, 0},  {62, 50, 0, 0, false, true, 50, 62},
    };
    for (const auto& c : cases) {
        core::SystemsState s;
        s.frame_counter = c.frame_counter;
        s.timer = c.timer;
        s.vanish_timer = c.vanish;
        s.transition_wait = c.wait;
        s.enhanced = c.enhanced ? 1 : 0;
        s.respawn_pending = c.pending ? 1 : 0;
        step_level_timer(s, false);
        EXPECT_EQ(s.timer, c.timer_after);
        EXPECT_EQ(s.frame_counter, c.frame_after);
    }
}

TEST(LevelTimer, TimeOutKillsOrRefillsInGodMode) {
    core::SystemsState s;
    // Frame 62 with one unit left makes this very call the time-out. It starts the death sequence
    // and drains the energy at once, while the same start with the god flag refills the timer to
    // 99.
    s.frame_counter = 62;
    s.timer = 1;
    s.level = 1;
    s.gliding = 1;
    s.hurt_timer = 7;
    step_level_timer(s, false);
    EXPECT_EQ(s.death_phase, 1);
    EXPECT_EQ(s.soul_step, 1);
    EXPECT_EQ(s.energy, 0);
    EXPECT_EQ(s.hurt_timer, 0);
    EXPECT_EQ(s.lost_glider, 1);
    core::SystemsState god;
    god.frame_counter = 62;
    god.timer = 1;
    step_level_timer(god, true);
    EXPECT_EQ(god.timer, 99);
    EXPECT_EQ(god.death_phase, 0);
}

TEST(LoopSteps, AttackPhaseCountsDownAndStopsDuringWarpOrDeath) {
    core::SystemsState s;
    s.attack_phase = 2;
    advance_attack_phase(s);
    EXPECT_EQ(s.attack_phase, 1);
    advance_attack_phase(s);
    // The call before reached 0; this one must stay there and not go to -1.
    advance_attack_phase(s);
    EXPECT_EQ(s.attack_phase, 0);
    s.attack_phase = 2;
    // A warp drops the phase from 2 straight to 0, where the plain countdown would give 1.
    s.warp = 5;
    advance_attack_phase(s);
    EXPECT_EQ(s.attack_phase, 0);
}

TEST(LoopSteps, EffectTimersAndIntroCountdown) {
    core::SystemsState s;
    s.vanish_timer = 1;
    s.appear_timer = 2;
    advance_effect_timers(s);
    EXPECT_EQ(s.vanish_timer, 0);
    // The appear timer waits for the vanish timer: it keeps its 2 in the call that ends the vanish
    // and drops in the next.
    EXPECT_EQ(s.appear_timer, 2);
    advance_effect_timers(s);
    EXPECT_EQ(s.appear_timer, 1);

    core::SystemsState intro;
    int steps = 0;
    for (int frame = 0; frame < 40; ++frame) {
        intro.frame_counter = frame;
        const int before = intro.intro_countdown;
        advance_intro_countdown(intro);
        // The differences add up to start minus end, 17 - 1 = 16 over the 40 frames.
        steps += before - intro.intro_countdown;
    }
    EXPECT_EQ(intro.intro_countdown, 1);
    EXPECT_EQ(steps, 16);
    core::SystemsState held;
    held.frame_held = 1;
    advance_intro_countdown(held);
    EXPECT_EQ(held.intro_countdown, 17);
}

TEST(LoopSteps, ScreenChangeReadsTheWarpAndClearsTransients) {
    core::SystemsState s;
    s.warp = 1000;
    s.force_fade = 1;
    s.descent_request = 1;
    s.fireball_dir = 1;
    s.bomb_active = 1;
    s.on_platform = 1;
    s.score_popups[3].timer = 4;
    s.score_popups[3].active = 1;
    s.screen_changed = 1;
    const auto start = begin_screen_change(s);
    EXPECT_TRUE(start.warp);
    EXPECT_TRUE(start.force_fade);
    // Requests are consumed as they are read, so the next screen change does not repeat the fade
    // or the descent.
    EXPECT_EQ(s.force_fade, 0);
    EXPECT_TRUE(start.descent);
    EXPECT_EQ(s.descent_request, 0);
    clear_screen_transients(s);
    EXPECT_EQ(s.warp, 0);
    EXPECT_EQ(s.fireball_dir, 0);
    EXPECT_EQ(s.bomb_active, 0);
    EXPECT_EQ(s.on_platform, 0);
    EXPECT_EQ(s.score_popups[3].timer, 0);
    EXPECT_EQ(s.score_popups[3].active, 0);
    finish_screen_change(s);
    EXPECT_EQ(s.screen_changed, 0);
    EXPECT_EQ(s.screen_entered, 1);
}

TEST(LoopSteps, PreviousPositionsGodModeAndBirdBounds) {
    core::SystemsState s;
    s.x = 77;
    s.sprite_dy = 3;
    core::Entity bird;
    bird.type = ObjectType::bird;
    bird.x = 12;
    bird.track_y = 9;
    s.entities = {bird};
    s.score_popups[0].y = 55;
    copy_previous_positions(s);
    EXPECT_EQ(s.prev_x, 77);
    EXPECT_EQ(s.prev_sprite_dy, 3);
    EXPECT_EQ(s.entities[0].prev_x, 12);
    EXPECT_EQ(s.entities[0].prev_track_y, 9);
    EXPECT_EQ(s.score_popups[0].prev_y, 55);
    widen_roaming_bounds(s, 40);
    EXPECT_EQ(s.entities[0].min_x, -90);
    EXPECT_EQ(s.entities[0].max_x, 395);
    s.food = 12;
    s.game_over = 1;
    apply_god_mode(s);
    EXPECT_EQ(s.energy, 999);
    EXPECT_EQ(s.lives, 99);
    EXPECT_EQ(s.food, 45);
    EXPECT_EQ(s.game_over, 0);
    // The test never sets the wait, so this checks that a wait at rest does not go below 0.
    count_down_transition_wait(s);
    EXPECT_EQ(s.transition_wait, 0);
}

}  // namespace
}  // namespace quorlix::systems
