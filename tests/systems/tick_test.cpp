/*
 * Checks the rules that run every tick, at several depths. The fireball, damage and hazard tests
 * call one rule directly; the others go through run_tick, run_frame or run_post_frame_steps to
 * show which steps run, which are held back and in what order. Each state is built by hand with
 * just the timers and flags that matter, and timers are often set directly between calls instead
 * of being run down.
 */
#include "systems/tick.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "systems/collisions.h"
#include "tests/systems/sim_fixtures.h"

namespace quorlix::systems {
namespace {

// One tick from a generator at its first state; no rule checked here draws.
void tick_once(core::SystemsState& s, const core::FrameInputs& in, bool frozen) {
    core::Rng rng;
    run_tick(s, in, frozen, rng);
}

// run_frame takes no frozen flag. It is used where the result needs more than the bare tick, such
// as a thrown fireball that launches and moves within one frame.
void frame_once(core::SystemsState& s, const core::FrameInputs& in) {
    core::Rng rng;
    run_frame(s, in, rng);
}

using testing::kIdle;
using testing::press;
using testing::standing_state;

TEST(Fireball, EndsPastEitherEdge) {
    struct Case {
        int dir, x, after, dir_after;
    };
    // Direction 1 flies right and 2 flies left, 8 per call, and the limit is checked after the
    // move. To the left -16 is still in flight and -17 is gone; to the right 336 flies on and 338
    // is gone. The last position is kept even when the flight ends.
    const Case cases[] = {{1, 330, 338, 0}, {2, -8, -16, 2}, {2, -9, -17, 0}, {1, 328, 336, 1}};
    for (const auto& c : cases) {
        core::SystemsState s;
        // The player stands far from both edges, so a cleared direction can't come from a hit.
        s.x = 150;
        s.fireball_dir = c.dir;
        s.fireball_x = c.x;
        update_fireball(s);
        EXPECT_EQ(s.fireball_x, c.after);
        EXPECT_EQ(s.fireball_dir, c.dir_after);
    }
}

TEST(Fireball, HitsAnAwakePlayerAndPassesABlinkingOne) {
    core::SystemsState s;
    s.x = 100;
    s.y = 100;
    s.fireball_dir = 1;
    s.fireball_x = 80;
    s.fireball_y = 104;
    // A running hurt timer lets the fireball through without using it up: it keeps its direction
    // and can hit on the very next call, once the timer is 0.
    s.hurt_timer = 5;
    update_fireball(s);
    EXPECT_EQ(s.fireball_dir, 1);
    EXPECT_EQ(s.energy, 10);
    s.hurt_timer = 0;
    update_fireball(s);
    EXPECT_EQ(s.fireball_dir, 0);
    EXPECT_EQ(s.energy, 9);
    EXPECT_EQ(s.hurt_timer, 19);
}

TEST(DamageRule, HurtsWhenEnergyExceedsDamageElseKillsUnlessWarping) {
    struct Case {
        int energy, damage, warp;
        bool god;
        int energy_after, death_phase, hurt_timer;
    };
    // Energy has to be greater than the damage: 4 against 3 survives with 1, 3 against 3 dies. A
    // deadly hit during a warp changes nothing, not even the timer. With god set, energy ends at
    // 999 whether it began at 999 or at 1, but the player still blinks for 19.
    const Case cases[] = {
        {10, 1, 0, false, 9, 0, 19}, {3, 3, 0, false, 0, 1, 0},     {1, 1, 0, false, 0, 1, 0},
        {1, 1, 7, false, 1, 0, 0},   {999, 2, 0, true, 999, 0, 19}, {1, 2, 0, true, 999, 0, 19},
        {4, 3, 0, false, 1, 0, 19},
    };
    for (const auto& c : cases) {
        core::SystemsState s;
        s.energy = c.energy;
        s.warp = c.warp;
        s.god = c.god ? 1 : 0;
        s.hurt_timer = 0;
        apply_damage(s, c.damage);
        EXPECT_EQ(s.energy, c.energy_after) << c.energy << "/" << c.damage;
        EXPECT_EQ(s.death_phase, c.death_phase) << c.energy << "/" << c.damage;
        EXPECT_EQ(s.hurt_timer, c.hurt_timer) << c.energy << "/" << c.damage;
    }
}

TEST(DamageRule, DeathOnTheGliderLosesIt) {
    core::SystemsState s;
    s.level = 5;
    s.gliding = 1;
    // One point of energy makes the next hit deadly, and it is the death that turns the glider
    // into a lost one, placed 30 rows above the player: 60 - 30 = 30.
    s.energy = 1;
    s.x = 50;
    s.y = 60;
    apply_damage(s, 1);
    EXPECT_EQ(s.lost_glider, 1);
    EXPECT_EQ(s.lost_glider_x, 50);
    EXPECT_EQ(s.lost_glider_y, 30);
}

TEST(RunTick, SecondUpByteLatchesUp) {
    auto s = standing_state();
    core::FrameInputs in;
    // The ordinary up flag stays off, so the jump that starts in this same tick can come from the
    // second byte alone.
    in.up2 = 1;
    tick_once(s, in, false);
    EXPECT_EQ(s.input_up, 1);
    EXPECT_EQ(s.jump_step, 1);
}

TEST(RunTick, FrozenTickOnlyStepsTheCaveEntrance) {
    auto s = standing_state();
    // The entrance is at cave 5, phase 2, packed as cave * 4 + phase. A frozen tick has to move it
    // on to phase 3 while the left key and the frame counter are ignored.
    s.cave_entry = 5 * 4 + 2;
    tick_once(s, press(true, false, false, false, false), true);
    EXPECT_EQ(s.cave_entry, 5 * 4 + 3);
    EXPECT_EQ(s.sprite, 45);
    EXPECT_EQ(s.descending, 1);
    EXPECT_EQ(s.frame_held, 0);
    EXPECT_EQ(s.x, 100);
    EXPECT_EQ(s.frame_counter, 2);
}

TEST(RunTick, EnhancedTransitionWaitHoldsTheFrame) {
    // The wait holds the frame just in the enhanced look. In the plain one the same wait is
    // running, yet the player walks 6 to the right, from 100 to 106.
    for (bool enhanced : {true, false}) {
        auto s = standing_state();
        s.enhanced = enhanced ? 1 : 0;
        s.transition_wait = 5;
        tick_once(s, press(false, true, false, false, false), false);
        EXPECT_EQ(s.frame_held, enhanced ? 1 : 0);
        EXPECT_EQ(s.x, enhanced ? 100 : 106);
    }
    // Death takes priority over the wait: it is dropped to 0 at once, so that the death sequence
    // moves on from 3 to 4 in this tick instead of standing still.
    auto dying = standing_state();
    dying.enhanced = 1;
    dying.transition_wait = 5;
    dying.death_phase = 3;
    tick_once(dying, kIdle, false);
    EXPECT_EQ(dying.transition_wait, 0);
    EXPECT_EQ(dying.frame_held, 0);
    EXPECT_EQ(dying.death_phase, 4);
}

TEST(RunTick, PopupRisesForTenTicksAfterItsTick) {
    auto s = standing_state();
    s.score_popups[0].timer = 10;  // as the collisions of tick N leave it
    s.score_popups[0].y = 100;
    // The popup starts inactive although its timer is set; the next tick is what shows it.
    s.score_popups[0].active = 0;
    for (int tick = 1; tick <= 10; ++tick) {
        tick_once(s, kIdle, false);
        EXPECT_EQ(s.score_popups[0].active, 1);
        EXPECT_EQ(s.score_popups[0].y, 100 - 4 * tick);
    }
    // Ten ticks at 4 rows each bring it from 100 to 60. The eleventh switches it off without
    // another move, so y has to stay at 60.
    tick_once(s, kIdle, false);
    EXPECT_EQ(s.score_popups[0].active, 0);
    EXPECT_EQ(s.score_popups[0].y, 60);
}

TEST(RunTick, CaveExitMoveWaitsForTheVanishEffect) {
    auto s = standing_state();
    s.in_cave = 1;
    s.cave_id = 3;
    s.respawn_pending = 1;
    s.respawn_screen = 4;
    s.respawn_x = 70;
    s.respawn_y = 80;
    // While this timer runs, the tick holds the frame and keeps the move pending, so the player
    // does not jump away in the middle of the effect.
    s.vanish_timer = 2;
    tick_once(s, kIdle, false);
    EXPECT_EQ(s.frame_held, 1);
    EXPECT_EQ(s.respawn_pending, 1);
    // The timer is cleared by hand, and the move then happens in the very next tick.
    s.vanish_timer = 0;
    tick_once(s, kIdle, false);
    EXPECT_EQ(s.respawn_pending, 0);
    EXPECT_EQ(s.screen, 4);
    EXPECT_EQ(s.x, 70);
    // The safe_ position moves along with the player, so it no longer points to the place he left.
    EXPECT_EQ(s.safe_y, 80);
    EXPECT_EQ(s.appear_timer, 15);
    EXPECT_EQ(s.screen_changed, 1);
    EXPECT_EQ(s.frame_held, 1);  // the appear effect now holds the frame
}

TEST(RunFrame, SceneryHidesWhileGlidingAndTheFirstThrowLaunches) {
    for (int level : {1, 3}) {
        auto s = standing_state();
        s.level = level;
        s.gliding = 1;
        s.screen = 4;
        core::Entity scenery;
        scenery.type = ObjectType::scenery_pair;
        core::Entity first;
        first.type = ObjectType::inert;
        first.x = 200;
        first.y = 60;
        // Both throwers ask in the same frame, but the state holds one fireball, so the first in
        // the list gets it. The second differs in direction and x, which would show if it won.
        first.throw_request = 2;
        core::Entity second = first;
        second.x = 250;
        second.throw_request = 1;
        s.entities = {scenery, first, second};
        frame_once(s, kIdle);
        // Gliding hides the scenery on level 1 but not on level 3; the throw works the same on
        // both.
        EXPECT_EQ(s.entities[0].visible, level == 1 ? 0 : 1);
        EXPECT_EQ(s.fireball_dir, 2);
        EXPECT_EQ(s.fireball_x, 192);  // launched at 200, then its first move
        EXPECT_EQ(s.fireball_y, 64);
    }
}

TEST(RunFrame, GliderDriftsOnScreensTenAndEleven) {
    struct Case {
        int x, y;
        core::FrameInputs in;
        int x_after, y_after;
    };
    // Sideways the glider moves 5, and not at all when there is no room, as at x = 4. Near the top
    // the up key has no effect, so y = 28 still sinks to 30. Holding down gives 7 rows in all,
    // from 80 to 87.
    const Case cases[] = {
        {100, 80, kIdle, 100, 82},                                  // sinks 2
        {100, 80, press(true, false, true, false, false), 95, 74},  // up: 6 above the old y
        {4, 28, press(true, false, true, false, false), 4, 30},     // no room left or above
        {100, 80, press(false, true, false, true, false), 105, 87},
    };
    for (const auto& c : cases) {
        core::SystemsState s;
        s.level = 5;
        s.screen = 10;
        s.gliding = 1;
        s.x = c.x;
        s.y = c.y;
        frame_once(s, c.in);
        EXPECT_EQ(s.x, c.x_after) << c.x << "," << c.y;
        EXPECT_EQ(s.y, c.y_after) << c.x << "," << c.y;
        EXPECT_EQ(s.safe_x, c.x_after);
        // The saved height is a fixed 100, not the glider's own y, while the saved x follows the
        // player after this frame's move.
        EXPECT_EQ(s.safe_y, 100);
        EXPECT_EQ(s.safe_screen, 10);
        EXPECT_EQ(s.safe_gliding, 1);
    }
}

TEST(Hazard, FliesAndHitsOnlyOnPlatformLevels) {
    core::SystemsState s;
    s.x = 100;
    s.y = 100;
    s.hazard_dir = 1;
    s.hazard_x = 84;
    s.hazard_y = 100;
    // The hazard moves first, from 84 to 92, and is then tested against the player. The hit uses
    // it up and costs one energy.
    update_hazard(s);
    EXPECT_EQ(s.hazard_x, 92);
    EXPECT_EQ(s.hazard_dir, 0);
    EXPECT_EQ(s.energy, 9);
    // At either edge it still makes its move and is gone afterwards.
    struct Edge {
        int dir, x, x_after, dir_after;
    };
    // As with the fireball, the check comes after the move, with both limits still inside: 320 and
    // 0 fly on, 321 and -1 are gone. Direction 5 moves left just like 2.
    const Edge edges[] = {{1, 313, 321, 0}, {1, 312, 320, 1}, {2, 7, -1, 0}, {2, 8, 0, 2}, {5, 7, -1, 0}};
    for (const auto& c : edges) {
        core::SystemsState edge;  // player at (40, 100), the hazard far above it
        edge.hazard_dir = c.dir;
        edge.hazard_x = c.x;
        update_hazard(edge);
        EXPECT_EQ(edge.hazard_x, c.x_after) << c.dir << "/" << c.x;
        EXPECT_EQ(edge.hazard_dir, c.dir_after) << c.dir << "/" << c.x;
        EXPECT_EQ(edge.energy, 10);
    }
    // On level 2 the rule does nothing at all, so even the position has to stay where it was.
    core::SystemsState boss;
    boss.level = 2;
    boss.hazard_dir = 2;
    boss.hazard_x = 100;
    update_hazard(boss);
    EXPECT_EQ(boss.hazard_x, 100);
}

TEST(PostFrame, FallingOffTheBottomKillsAtRow181) {
    struct Case {
        int y;
        bool god, gliding;
        int death_phase, y_after;
    };
    // Row 181 is the first that kills. God alone does not prevent this death; together with
    // gliding it does, and the player is then put back at row 180.
    const Case cases[] = {{181, false, false, 1, 181},
                          {180, false, false, 0, 180},
                          {190, true, true, 0, 180},
                          {190, true, false, 1, 190}};
    for (const auto& c : cases) {
        core::SystemsState s;
        s.level = 2;  // no screen rules
        s.y = c.y;
        s.god = c.god ? 1 : 0;
        s.gliding = c.gliding ? 1 : 0;
        // A running hurt timer does not protect from the fall, and the death sets it back to 0.
        s.hurt_timer = 5;
        run_post_frame_steps(s);
        EXPECT_EQ(s.death_phase, c.death_phase) << c.y;
        EXPECT_EQ(s.y, c.y_after) << c.y;
        if (c.death_phase == 1) {
            EXPECT_EQ(s.hurt_timer, 0);
        }
    }
}

TEST(PostFrame, ClampsXUnlessTheScreenChanged) {
    core::SystemsState s;
    s.level = 2;
    s.x = 305;
    run_post_frame_steps(s);
    EXPECT_EQ(s.x, 300);
    // After a screen change x belongs to the new screen and may lie outside the usual range for a
    // moment, so the clamp has to leave -4 alone.
    s.x = -4;
    s.screen_changed = 1;
    run_post_frame_steps(s);
    EXPECT_EQ(s.x, -4);
}

}  // namespace
}  // namespace quorlix::systems
