/*
 * Checks what a single tick of the entity rules does to a list: a test sets fields on hand-built
 * entities, ticks the list and compares the fields afterwards. State lives only in the list, so
 * tests that follow a sequence tick the same list again, while the generator made inside the
 * helper starts over on each call. The frame number matters mainly through its parity, since
 * several counters move on odd ticks only and others on even ones. Expected positions rest on the
 * fixed player position in the tick helper. Rules that draw random numbers are checked apart, with
 * a generator the test holds itself.
 */
#include "systems/entities.h"

#include <gtest/gtest.h>

#include "core/rng.h"
#include "systems/spawn.h"
#include "tests/systems/sim_fixtures.h"

namespace quorlix::systems {
namespace {

using core::Entity;
using core::ObjectType;

// The monster stands exactly on its home position. With y at 140 the ground probe, 30 rows lower,
// falls on row 170, which the gap test relies on.
Entity monster(ObjectType type, int state, int respawns) {
    Entity e;
    e.type = type;
    e.state = state;
    e.respawns = respawns;
    e.x = e.home_x = 100;
    e.y = e.home_y = 140;
    e.hit_w = e.hit_h = 32;
    return e;
}

// One tick of the list from a generator at its first state; the rules whose
// draws matter are checked against their generator below.
EntityUpdate update(std::vector<Entity>& list, const EntityTick& tick) {
    // Several calls in one test all see the same first draws, so a sequence of ticks here does not
    // advance the generator from one tick to the next.
    core::Rng rng;
    return update_entities(list, tick, rng);
}

// Many expected values below depend on the player being at (10, 20), such as the bonus that
// follows to x 10 and the ambusher's choice of direction. Moving the player here means working
// those numbers out again.
EntityTick tick_at(int frame, const core::CollisionBitmap* bitmap = nullptr) {
    EntityTick t;
    t.player_x = 10;
    t.player_y = 20;
    t.frame_counter = frame;
    t.collision = bitmap;
    t.light_cycle = 20;
    return t;
}

TEST(Entities, EmptyListKeepsCycleAndReportsCleared) {
    std::vector<Entity> none;
    const auto odd = update(none, tick_at(1));
    EXPECT_EQ(odd.light_cycle, 20);
    EXPECT_TRUE(odd.monsters_cleared);
    // The cycle moves on the even tick. Both results fit a step of one modulo 32 that stays
    // non-negative: 31 + 1 = 32 gives 0, and -5 + 1 = -4 gives 28.
    auto t = tick_at(2);
    t.light_cycle = 31;
    EXPECT_EQ(update(none, t).light_cycle, 0);
    t.light_cycle = -5;  // a damaged save
    EXPECT_EQ(update(none, t).light_cycle, 28);
}

// Respawns count the lives after the first, so 2 respawns allow three deaths: the first leaves 1,
// the second leaves 0, and the third finds none and deactivates the entity.
TEST(Entities, MonsterWithTwoRespawnsIsGoneAfterItsThirdDeath) {
    std::vector<Entity> list = {monster(ObjectType::walker, 6, 2)};
    for (int death = 1; death <= 3; ++death) {
        // State 6 is the dead state. It is set again on each pass because a respawn puts the
        // monster back to state 0.
        list[0].state = 6;
        const auto r = update(list, tick_at(1));
        // Finished only once no respawn is left.
        EXPECT_EQ(r.monsters_cleared, death == 3) << death;
        // A respawned monster stays active but hidden in state 0, where it waits to be woken, so
        // it still counts against monsters_cleared.
        if (death < 3) {
            EXPECT_EQ(list[0].active, 1);
            EXPECT_EQ(list[0].state, 0);
            EXPECT_EQ(list[0].visible, 0);
            EXPECT_EQ(list[0].respawns, 2 - death);
        }
    }
    EXPECT_EQ(list[0].active, 0);
}

// The three entries cover the three outcomes: a walking monster (state 3) is stunned, one already
// dead (state 6) goes through its normal removal, and a hazard that is no monster keeps its state.
TEST(Entities, BombStunsTheLivingAndLeavesTheDead) {
    std::vector<Entity> list = {monster(ObjectType::short_reach_walker, 3, 4),
                                monster(ObjectType::long_reach_walker, 6, 0),
                                monster(ObjectType::static_hazard, 0, 0)};
    // Starting from 0 shows that the 8000 checked below is put there by the bomb. The bomb also
    // takes the respawns from 4 to 0, so the stunned monster has none left to come back with.
    list[0].hits = 0;
    auto t = tick_at(1);
    t.bomb_active = true;
    update(list, t);
    EXPECT_EQ(list[0].state, 5);
    EXPECT_EQ(list[0].hits, 8000);
    EXPECT_EQ(list[0].respawns, 0);
    EXPECT_EQ(list[1].active, 0);  // dead with no respawn: gone
    EXPECT_EQ(list[2].state, 0);
}

// The step of 4 takes x from 100 to 104, whose probe column 124 lies past the last ground column
// 119. Going back a pixel at a time, x 100 still probes column 120, and x 99 is the first to probe
// 119.
TEST(Entities, WalkerFacingAGapTurnsAndStepsBackOntoGround) {
    core::CollisionBitmap bitmap{};
    // Ground from x 0 to 119 at the probe row (y + 30 = 170).
    for (int x = 0; x < 120; ++x) core::set_solid(bitmap, x, 170);
    Entity e = monster(ObjectType::walker, 3, 0);
    e.x = 100;
    e.dir = 0;  // walking right
    std::vector<Entity> list = {e};
    update(list, tick_at(2, &bitmap));
    EXPECT_EQ(list[0].dir, 1);
    EXPECT_EQ(list[0].x, 99);  // 104 failed; walked back until x + 20 is solid
    EXPECT_EQ(list[0].anim, 1);
}

// The field hits has two meanings: in state 3 it counts the blows taken, here 1 of the 5 hit
// points, and in state 5 it is the time left of the stun. The same knockback therefore ends with 1
// or with 40, depending on the axe.
TEST(Entities, KnockbackStunsWithTheAxe) {
    for (bool axe : {false, true}) {
        Entity e = monster(ObjectType::fireball_thrower, 4, 0);
        e.hit_points = 5;
        std::vector<Entity> list = {e};
        auto t = tick_at(1);
        t.has_axe = axe;
        update(list, t);
        update(list, t);
        EXPECT_EQ(list[0].state, axe ? 5 : 3);
        EXPECT_EQ(list[0].hits, axe ? 40 : 1);
    }
}

// The speed grows by 4 before it is added to pop_y. The ten speeds listed below sum to 20, so the
// bonus ends at 110 + 20 = 130; adding the old speed instead would end at 90.
TEST(Entities, BonusBoxRisesForTenTicksAfterTheHit) {
    Entity box;
    box.type = ObjectType::bonus_box;
    box.x = 60;
    box.y = 100;
    // Bit 0x80 marks the box as hit and the low bits hold which bonus it gives. The bit is cleared
    // once the bonus is delivered, which leaves 3.
    box.flags = 0x80 | 3;
    box.counter = 65;
    box.pop_speed = -20;
    box.pop_y = 110;
    std::vector<Entity> list = {box};
    const int speeds[] = {-16, -12, -8, -4, 0, 4, 8, 12, 16, 20};
    for (int i = 0; i < 10; ++i) {
        // Checked before each tick, so delivery must come on the tenth tick and no earlier.
        EXPECT_EQ(list[0].delivered, 0) << i;
        update(list, tick_at(i));
        EXPECT_EQ(list[0].pop_speed, speeds[i]);
        EXPECT_EQ(list[0].x, 10);  // follows the player
        EXPECT_EQ(list[0].sprite, 130);
    }
    EXPECT_EQ(list[0].delivered, 1);
    EXPECT_EQ(list[0].flags, 3);
    EXPECT_EQ(list[0].y, 130);
}

TEST(Entities, AnimatedObjectPhasesAndCounterWrap) {
    // The counter only moves on odd ticks, and its tests run on every tick,
    // so phases 1 and 3 each show for two ticks.
    Entity e;
    // For this type base_sprite holds the current phase, not the first sprite of a set.
    e.type = ObjectType::animated_object;
    e.counter = 14;
    std::vector<Entity> list = {e};
    const int phases[] = {1, 1, 2, 2};  // ticks 1-4: counter 15, 15, 16, 16
    for (int i = 0; i < 4; ++i) {
        update(list, tick_at(i + 1));
        EXPECT_EQ(list[0].base_sprite, phases[i]) << i;
    }
    EXPECT_EQ(list[0].sprite, 83);
    list[0].counter = 29;
    update(list, tick_at(5));  // counter 30: phase 3
    EXPECT_EQ(list[0].base_sprite, 3);
    update(list, tick_at(6));
    EXPECT_EQ(list[0].base_sprite, 3);
    // An odd tick takes the counter from 30 to 31, which ends phase 3 and returns to phase 0.
    update(list, tick_at(7));
    EXPECT_EQ(list[0].base_sprite, 0);
    EXPECT_EQ(list[0].sprite, 94);
    // From 44 the next step reaches 45 and wraps to 14, not to 0. The following odd tick then
    // gives 15, so the cycle starts again directly with phase 1.
    list[0].counter = 44;
    update(list, tick_at(5));
    EXPECT_EQ(list[0].counter, 14);
}

// The counter is the number of hits left: it picks the sprite while it is above zero, and at zero
// the entity is deactivated. The other two blocks are copied from the first, so they differ only
// in type and counter.
TEST(Entities, BlocksShowTheirHitsAndVanishAtZero) {
    Entity block;
    block.type = ObjectType::breakable_block;
    block.counter = 1;
    Entity deadly = block;
    deadly.type = ObjectType::deadly_block;
    deadly.counter = 3;
    Entity rock = block;
    rock.type = ObjectType::breakable_rock;
    rock.counter = 0;
    std::vector<Entity> list = {block, deadly, rock};
    update(list, tick_at(1));
    EXPECT_EQ(list[0].sprite, 126);
    EXPECT_EQ(list[1].sprite, 143);
    EXPECT_EQ(list[2].active, 0);
}

// Three ticks pass through states 1 and 2, and the third throws and falls back to state 0.
TEST(Entities, ThrowerThrowsAndItemFliesOff) {
    Entity t;
    t.type = ObjectType::item_thrower;
    t.x = 200;
    t.y = 100;
    std::vector<Entity> list = {t};
    update(list, tick_at(1));  // 0 -> 1
    update(list, tick_at(1));  // 1 -> 2
    update(list, tick_at(1));  // 2 -> 3: throws
    EXPECT_EQ(list[0].carrying, 1);
    EXPECT_EQ(list[0].state, 0);
    // The item starts 12 pixels left of the thrower and already flies its first 12 in the tick of
    // the throw, which gives 176.
    EXPECT_EQ(list[0].carry_x, 200 - 12 - 12);
    EXPECT_EQ(list[0].carry_y, 118);
}

// Negative positions must be brought into range before they index a table. In C++ -7 % 3 is -1,
// which would read before the first walk frame; the non-negative remainder is 2, and that frame
// holds 3.
TEST(Entities, CorruptIndicesFromASaveStayInsideTheTables) {
    Entity bird;
    bird.type = ObjectType::bird;
    bird.state = 1;
    bird.base_sprite = 40;
    bird.extra[4] = -9;
    bird.extra[5] = -3;
    Entity walker = monster(ObjectType::walker, 3, 0);
    walker.walk_frames = {1, 2, 3};
    walker.anim = -7;
    std::vector<Entity> list = {bird, walker};
    update(list, tick_at(1));
    EXPECT_EQ(list[0].sprite, 40 + kBirdSprTable[5]);
    EXPECT_EQ(list[1].sprite, 0 + 3);  // anim -7 wraps to frame 2 of 3
}

}  // namespace
}  // namespace quorlix::systems

namespace quorlix::systems {
namespace {

// With the player at 250 the bird stays hidden in state 0, and at 219 it starts. The starting tick
// only places it at x 355; flight begins one tick later with a step of 8 to the left, to 347.
TEST(Entities, BirdStartsAtItsRightBoundThenFliesLeft) {
    Entity bird;
    bird.type = ObjectType::bird;
    bird.base_sprite = 40;
    bird.visible = 0;
    bird.extra = {30, 40, 50, 60, 0, 0};
    std::vector<Entity> list = {bird};
    auto t = tick_at(1);
    t.player_x = 250;
    update(list, t);
    EXPECT_EQ(list[0].state, 0);
    EXPECT_EQ(list[0].visible, 0);
    t.player_x = 219;
    update(list, t);
    EXPECT_EQ(list[0].state, 1);
    EXPECT_EQ(list[0].x, 355);
    EXPECT_EQ(list[0].y, 40);
    update(list, t);
    EXPECT_EQ(list[0].x, 347);
    EXPECT_EQ(list[0].sprite, 41);
}

}  // namespace
}  // namespace quorlix::systems

namespace quorlix::systems {
namespace {

// The stored speed is already beyond 20, so a landing test for exactly 20 would miss it and the
// leaper would fall on. It must land at once, at row 220 and not at 100 + 25.
TEST(Entities, LeaperWithAStoredSpeedPastTwentyStillLands) {
    Entity leaper;
    leaper.type = ObjectType::leaping_hazard;
    leaper.state = 1;  // falling
    leaper.speed = 25;
    leaper.y = 100;
    std::vector<Entity> list = {leaper};
    update(list, tick_at(1));
    EXPECT_EQ(list[0].state, 0);
    EXPECT_EQ(list[0].y, 220);
    EXPECT_EQ(list[0].visible, 0);
}

}  // namespace
}  // namespace quorlix::systems

namespace quorlix::systems {
namespace {

// One tick of each object type from a given start, against the per-type rules.
// The player stands at (10, 20); frame 1 is an odd tick, frame 2 an even one.
TEST(Entities, PerTypeRulesOneTick) {
    // The lambdas capture nothing, so plain function pointers can hold them. A setup names only
    // the fields its rule needs; the rest keep the defaults of a new Entity.
    struct Case {
        const char* name;
        int frame;
        void (*setup)(Entity&);
        void (*check)(const Entity&);
    };
    const Case cases[] = {
        {"lift turns above its range", 1,
         [](Entity& e) { e.type = ObjectType::lift, e.track_y = 50, e.dir = 1, e.step = 2, e.range_hi = 51; },
         [](const Entity& e) {
             // The lift shows the track position from before the step, so y trails track_y by one
             // tick. The track moves to 50 + 2 = 52, past 51, and turns without being pulled back
             // to the limit.
             EXPECT_EQ(e.y, 50);
             EXPECT_EQ(e.track_y, 52);
             EXPECT_EQ(e.dir, 0);
         }},
        {"lift turns below its range", 1,
         [](Entity& e) { e.type = ObjectType::lift, e.track_y = 50, e.dir = 0, e.step = 3, e.range_lo = 48; },
         [](const Entity& e) {
             // Downward in value, 50 - 3 = 47 passes the limit of 48 and the direction flips; y
             // again shows the old 50.
             EXPECT_EQ(e.y, 50);
             EXPECT_EQ(e.track_y, 47);
             EXPECT_EQ(e.dir, 1);
         }},
        {"flicker flips on even ticks", 2,
         [](Entity& e) { e.type = ObjectType::flickering_hazard, e.base_sprite = 25; },
         [](const Entity& e) {
             EXPECT_EQ(e.counter, 1);
             // The sprite is base_sprite plus the counter just flipped: 25 + 1.
             EXPECT_EQ(e.sprite, 26);
             EXPECT_EQ(e.tick_count, 1);
         }},
        {"flicker holds on odd ticks", 1,
         [](Entity& e) { e.type = ObjectType::flickering_hazard, e.base_sprite = 25; },
         [](const Entity& e) {
             EXPECT_EQ(e.counter, 0);
             EXPECT_EQ(e.sprite, 25);
         }},
        {"pulse half up", 1, [](Entity& e) { e.type = ObjectType::pulsing_hazard, e.counter = 1; },
         [](const Entity& e) {
             EXPECT_EQ(e.sprite, 119);
             EXPECT_EQ(e.lift, 10);
             EXPECT_EQ(e.depth, 45);
         }},
        {"pulse full up", 1, [](Entity& e) { e.type = ObjectType::pulsing_hazard, e.counter = 4; },
         [](const Entity& e) {
             EXPECT_EQ(e.sprite, 120);
             EXPECT_EQ(e.lift, 16);
             EXPECT_EQ(e.depth, 64);
         }},
        {"pulse wraps after 17", 1,
         [](Entity& e) { e.type = ObjectType::pulsing_hazard, e.counter = 17, e.lift = 16; },
         [](const Entity& e) {
             // 17 is the last counter value, and the next step gives 0. The setup starts with lift
             // at 16 so that the check proves the wrap lowers it again.
             EXPECT_EQ(e.counter, 0);
             EXPECT_EQ(e.sprite, 118);
             EXPECT_EQ(e.lift, 0);
         }},
        {"jaw opening", 1,
         [](Entity& e) { e.type = ObjectType::snapping_hazard, e.x = 40, e.y = 60, e.counter = 10; },
         [](const Entity& e) {
             EXPECT_EQ(e.counter, 11);
             EXPECT_EQ(e.sprite, 151);
             EXPECT_EQ(e.part_sprite, 149);
             EXPECT_EQ(e.part_x, 40);
             // The main part sits 16 right of and 20 below the entity's own (40, 60), while the
             // other part keeps its x.
             EXPECT_EQ(e.main_x, 56);
             EXPECT_EQ(e.main_y, 80);
         }},
        {"jaw open on even ticks", 2, [](Entity& e) { e.type = ObjectType::snapping_hazard, e.counter = 15; },
         [](const Entity& e) {
             // On an even tick the counter stands still, but the sprite is still chosen from it.
             EXPECT_EQ(e.counter, 15);
             EXPECT_EQ(e.sprite, 152);
         }},
        {"jaw cycle wraps at 40", 1, [](Entity& e) { e.type = ObjectType::snapping_hazard, e.counter = 39; },
         [](const Entity& e) {
             EXPECT_EQ(e.counter, 0);
             EXPECT_EQ(e.sprite, 150);
         }},
        {"fish rises moving right", 1,
         [](Entity& e) { e.type = ObjectType::leaping_fish, e.dir = 1, e.x = 100, e.y = 150, e.speed = 5; },
         [](const Entity& e) {
             // The fish moves 3 sideways and rises by the speed it had before the tick, 150 - 5;
             // only then does the speed drop to 4. In the falling case the speed is likewise used
             // first, 100 + 10, and then grows to 11.
             EXPECT_EQ(e.x, 103);
             EXPECT_EQ(e.y, 145);
             EXPECT_EQ(e.speed, 4);
             EXPECT_EQ(e.sprite, 57);
         }},
        {"fish falls moving left", 1,
         [](Entity& e) {
             e.type = ObjectType::leaping_fish, e.state = 1, e.x = 100, e.y = 100, e.speed = 10;
         },
         [](const Entity& e) {
             EXPECT_EQ(e.x, 97);
             EXPECT_EQ(e.y, 110);
             EXPECT_EQ(e.speed, 11);
             EXPECT_EQ(e.sprite, 56);
         }},
        {"leaper shows once above row 200", 1,
         [](Entity& e) { e.type = ObjectType::leaping_hazard, e.y = 201, e.speed = 3, e.visible = 0; },
         [](const Entity& e) {
             // 201 - 3 = 198 crosses row 200, so the hidden leaper appears in this same tick.
             EXPECT_EQ(e.y, 198);
             EXPECT_EQ(e.speed, 2);
             EXPECT_EQ(e.visible, 1);
             EXPECT_EQ(e.sprite, 83);
         }},
        {"second thrower waits for its item", 1,
         [](Entity& e) { e.type = ObjectType::bobbing_thrower, e.carrying = 1, e.carry_x = 50; },
         [](const Entity& e) {
             // The thrower stays in state 0 while its item is in the air, and the item moves on by
             // 12, from 50 to 38.
             EXPECT_EQ(e.state, 0);
             EXPECT_EQ(e.sprite, 92);
             EXPECT_EQ(e.carry_x, 38);
         }},
        {"second thrower throws from 1 to 2", 1,
         [](Entity& e) { e.type = ObjectType::bobbing_thrower, e.state = 1, e.x = 200, e.y = 90; },
         [](const Entity& e) {
             // This thrower releases its item on entering state 2. The item's place follows the
             // same sums as for the other thrower: 200 - 12 - 12 and 90 + 18.
             EXPECT_EQ(e.state, 2);
             EXPECT_EQ(e.sprite, 93);
             EXPECT_EQ(e.lift, 5);
             EXPECT_EQ(e.carrying, 1);
             EXPECT_EQ(e.carry_x, 176);
             EXPECT_EQ(e.carry_y, 108);
         }},
        {"second thrower rests after 5", 1,
         [](Entity& e) { e.type = ObjectType::bobbing_thrower, e.state = 5, e.carrying = 1; },
         [](const Entity& e) { EXPECT_EQ(e.state, 0); }},
        {"second thrower flees off the right edge", 1,
         [](Entity& e) { e.type = ObjectType::bobbing_thrower, e.state = 7, e.x = 311; },
         [](const Entity& e) {
             // Fleeing moves 10 a tick, and 311 + 10 = 321 is past the edge, which ends the flight
             // in state 8. The next case stops at exactly 320 and is still fleeing, so 320 does
             // not count as past.
             EXPECT_EQ(e.state, 8);
             EXPECT_EQ(e.x, 321);
             EXPECT_EQ(e.sprite, 94);
         }},
        {"thrower still fleeing", 1,
         [](Entity& e) { e.type = ObjectType::item_thrower, e.state = 3, e.x = 310; },
         [](const Entity& e) {
             EXPECT_EQ(e.state, 3);
             EXPECT_EQ(e.x, 320);
             EXPECT_EQ(e.lift, 0);
         }},
        {"item lost past the left edge", 1,
         [](Entity& e) { e.type = ObjectType::item_thrower, e.state = 3, e.carrying = 1, e.carry_x = -59; },
         [](const Entity& e) {
             // -59 - 12 = -71 is far enough out for the item to be dropped, which frees the
             // thrower's carrying flag.
             EXPECT_EQ(e.carrying, 0);
             EXPECT_EQ(e.carry_x, -71);
         }},
        {"guard far from home only shows there", 1,
         [](Entity& e) {
             e.type = ObjectType::sentry, e.home_x = 100, e.home_y = 20, e.x = 5, e.visible = 0;
         },
         [](const Entity& e) {
             // The player is on the same row but 90 pixels away. That distance wakes a walker in a
             // later case, yet the sentry stays in state 0 and is only put back at its home x.
             EXPECT_EQ(e.state, 0);
             EXPECT_EQ(e.x, 100);
             EXPECT_EQ(e.sprite, 50);
             EXPECT_EQ(e.visible, 1);
         }},
        {"ambusher drops left of the player", 1,
         [](Entity& e) { e.type = ObjectType::ambusher, e.home_x = 100, e.home_y = 50; },
         [](const Entity& e) {
             // The state records the direction of the drop: 1 to the left, 2 straight down, 3 to
             // the right. It is chosen from where the player stands relative to home, here 10
             // against 100. The entity's own x and y follow the touch position.
             EXPECT_EQ(e.state, 1);
             EXPECT_EQ(e.touch_x, 98);
             EXPECT_EQ(e.touch_y, 62);
             EXPECT_EQ(e.sprite, 147);
             EXPECT_EQ(e.overlay_sprite, 146);
             EXPECT_EQ(e.x, 98);
             EXPECT_EQ(e.y, 62);
         }},
        {"ambusher drop under way", 1,
         [](Entity& e) {
             e.type = ObjectType::ambusher, e.home_x = 0, e.home_y = 50, e.state = 3, e.touch_x = 20,
             e.touch_y = 75;
         },
         [](const Entity& e) {
             EXPECT_EQ(e.state, 3);
             // A drop to the right moves 6 across and 7 down per tick: 20 to 26 and 75 to 82.
             EXPECT_EQ(e.touch_x, 26);
             EXPECT_EQ(e.touch_y, 82);
             EXPECT_EQ(e.sprite, 148);
             EXPECT_EQ(e.overlay_sprite, 145);
         }},
        {"ambusher above the player drops straight", 1,
         [](Entity& e) { e.type = ObjectType::ambusher, e.home_x = 20, e.home_y = 50; },
         [](const Entity& e) {
             EXPECT_EQ(e.state, 2);
             EXPECT_EQ(e.touch_x, 25);
             EXPECT_EQ(e.sprite, 153);
         }},
        {"ambusher ends at the bottom", 1,
         [](Entity& e) {
             e.type = ObjectType::ambusher, e.home_x = 20, e.home_y = 50, e.state = 2, e.touch_y = 195;
         },
         [](const Entity& e) {
             EXPECT_EQ(e.state, 0);
             // 195 + 7 = 202 is low enough to end the drop, and the ambusher goes back to state 0.
             EXPECT_EQ(e.touch_y, 202);
         }},
        {"monster wakes near the player", 1,
         [](Entity& e) {
             e.type = ObjectType::walker, e.x = 100, e.y = 20, e.appear_sprite = 60, e.visible = 0;
         },
         [](const Entity& e) {
             EXPECT_EQ(e.state, 1);
             // Direction 1 is left, towards the player at x 10.
             EXPECT_EQ(e.dir, 1);
             EXPECT_EQ(e.visible, 1);
             EXPECT_EQ(e.sprite, 60);
         }},
        {"monster ignores a player off its row", 1,
         [](Entity& e) { e.type = ObjectType::walker, e.x = 100, e.y = 50, e.visible = 0; },
         [](const Entity& e) {
             // A row difference of 30 is enough to keep the monster asleep.
             EXPECT_EQ(e.state, 0);
             EXPECT_EQ(e.visible, 0);
         }},
        {"monster appearing, second tick", 1,
         [](Entity& e) { e.type = ObjectType::walker, e.state = 1, e.anim = 1, e.appear_sprite = 60; },
         [](const Entity& e) {
             // The second appearing sprite is 60 + 1. Once it is shown the monster starts walking
             // in state 3, with anim back at 0 for the walk frames.
             EXPECT_EQ(e.sprite, 61);
             EXPECT_EQ(e.state, 3);
             EXPECT_EQ(e.anim, 0);
         }},
        {"stunned monster recovers", 2,
         [](Entity& e) {
             e.type = ObjectType::short_reach_walker, e.state = 5, e.hits = 1, e.dying_sprite = 70;
         },
         [](const Entity& e) {
             // The last unit of the countdown runs out on this even tick and the monster walks
             // again. Even ticks show dying_sprite + 1 and odd ones dying_sprite itself, which
             // makes the blinking.
             EXPECT_EQ(e.sprite, 71);
             EXPECT_EQ(e.state, 3);
             EXPECT_EQ(e.hits, 0);
         }},
        {"stunned monster blinks on odd ticks", 1,
         [](Entity& e) {
             e.type = ObjectType::short_reach_walker, e.state = 5, e.hits = 0, e.dying_sprite = 70;
         },
         [](const Entity& e) {
             // A stun that arrives with hits at 0 is given its full 40 instead of ending at once.
             EXPECT_EQ(e.hits, 40);
             EXPECT_EQ(e.sprite, 70);
             EXPECT_EQ(e.state, 5);
         }},
        {"thrower monster turns and throws", 2,
         [](Entity& e) {
             e.type = ObjectType::fireball_thrower, e.state = 3, e.x = 100, e.y = 20, e.dir = 1,
             e.base_sprite = 30;
         },
         [](const Entity& e) {
             EXPECT_EQ(e.x, 96);
             EXPECT_EQ(e.dir, 1);
             EXPECT_EQ(e.throw_request, 2);
             EXPECT_EQ(e.sprite, 32);
         }},
    };
    for (const auto& c : cases) {
        Entity e;
        c.setup(e);
        std::vector<Entity> list = {e};
        update(list, tick_at(c.frame));
        // The checks run inside lambdas shared by one loop, so the trace names the case that
        // failed.
        SCOPED_TRACE(c.name);
        c.check(list[0]);
    }
}

}  // namespace
}  // namespace quorlix::systems

namespace quorlix::systems {
namespace {

// The rules that draw from the generator, in list order, from a known state
// (first draws 346, 130, 10982, 1090).
TEST(Entities, DrawingRulesTakeTheirDrawsInListOrder) {
    // Each entity is set one step before the point where its rule draws. The leaper at speed 19
    // lands in this tick, both scenery animations are on their last frame and tick, and the box
    // goes from 21 to 22. The leaper takes one draw, the scenery two and the box one.
    Entity leaper;
    leaper.type = ObjectType::ranged_leaping_hazard;
    leaper.state = 1;
    leaper.speed = 19;
    leaper.y = 100;
    leaper.roam_min = 50;
    leaper.roam_max = 150;
    Entity scenery;
    scenery.type = ObjectType::roaming_scenery;
    scenery.roam_min = 10;
    scenery.roam_max = 110;
    scenery.main_frame = 61;
    scenery.main_tick = 2;
    scenery.part_frame = 81;
    scenery.part_tick = 2;
    scenery.part_home_x = 70;
    Entity box;
    box.type = ObjectType::bonus_box;
    box.counter = 21;
    box.x = 60;
    box.y = 100;
    std::vector<Entity> list = {leaper, scenery, box};
    core::Rng rng;
    update_entities(list, tick_at(1), rng);
    // Comparing generator states catches an extra or missing draw even where the entity fields
    // happen to agree.
    core::Rng four_draws;
    for (int i = 0; i < 4; ++i) four_draws.draw();
    EXPECT_EQ(rng, four_draws);

    EXPECT_EQ(list[0].state, 0);
    EXPECT_EQ(list[0].y, 220);
    // The range is roam_max - roam_min, so roam_max itself is not reached: 50 + 46 = 96.
    EXPECT_EQ(list[0].x, 50 + 346 % 100);
    EXPECT_EQ(list[0].visible, 1);

    EXPECT_EQ(list[1].sprite, 57);  // from the frame before the step
    EXPECT_EQ(list[1].main_frame, 56);
    EXPECT_EQ(list[1].main_tick, 0);
    EXPECT_EQ(list[1].x, 10 + 130 % 100);
    EXPECT_EQ(list[1].part_sprite, 77);
    // The second part is still shown at its old home, 70. The newly drawn home, 10 + 82 = 92, is
    // stored for later ticks, whereas the main part takes its new x at once.
    EXPECT_EQ(list[1].part_x, 70);
    EXPECT_EQ(list[1].part_y, 165);
    EXPECT_EQ(list[1].part_frame, 77);
    EXPECT_EQ(list[1].part_home_x, 10 + 10982 % 100);

    EXPECT_EQ(list[2].counter, 22);
    // 1090 % 6 = 4, so the drawn bonus is one of 0 to 5 and fits in the low bits of flags.
    EXPECT_EQ(list[2].flags, 1090 % 6);
    EXPECT_EQ(list[2].sprite, 88);
    EXPECT_EQ(list[2].y, 101);
    EXPECT_EQ(list[2].visible, 1);

    // The jitter draws y first, then x, on even ticks only; then the clamps.
    Entity jitter;
    jitter.type = ObjectType::jittering_hazard;
    jitter.x = 100;
    jitter.y = 141;
    jitter.range_lo = 40;
    jitter.range_hi = 130;
    std::vector<Entity> one = {jitter};
    // A new generator gives 346 and 130 again as its first two draws, which the sums below use.
    core::Rng again;
    update_entities(one, tick_at(2), again);
    EXPECT_EQ(one[0].x, 100);  // 100 + 130 % 11 - 5 = 104, held at 130 - 30
    EXPECT_EQ(one[0].y, 130);  // 141 + 346 % 7 - 3 = 141, above 140
    EXPECT_EQ(one[0].sprite, 122);
}

// The blow throws the bird 30 pixels back to the right, from 100 to 130, and within the same tick
// it returns to state 1, its normal flight. Its position in extra[5] moves on from 5 to 6.
TEST(Entities, StruckBirdFliesBackThenOn) {
    Entity bird;
    bird.type = ObjectType::bird;
    bird.state = 2;
    bird.x = 100;
    bird.extra = {30, 40, 50, 60, 2, 5};
    std::vector<Entity> list = {bird};
    update(list, tick_at(1));
    EXPECT_EQ(list[0].x, 130);
    EXPECT_EQ(list[0].y, 50);
    EXPECT_EQ(list[0].extra[5], 6);
    EXPECT_EQ(list[0].sprite, 43);
    EXPECT_EQ(list[0].state, 1);
}

}  // namespace
}  // namespace quorlix::systems
