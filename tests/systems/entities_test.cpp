#include "systems/entities.h"

#include <gtest/gtest.h>

#include "core/rng.h"
#include "systems/spawn.h"
#include "tests/systems/sim_fixtures.h"

namespace quorlix::systems {
namespace {

using core::Entity;

Entity monster(int type, int state, int respawns) {
    Entity e;
    e.type = static_cast<std::uint8_t>(type);
    e.state = state;
    e.respawns = respawns;
    e.x = e.home_x = 100;
    e.y = e.home_y = 140;
    e.hit_w = e.hit_h = 32;
    return e;
}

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
    const auto odd = update_entities(none, tick_at(1));
    EXPECT_EQ(odd.light_cycle, 20);
    EXPECT_TRUE(odd.monsters_cleared);
    auto t = tick_at(2);
    t.light_cycle = 31;
    EXPECT_EQ(update_entities(none, t).light_cycle, 0);
    t.light_cycle = -5;  // a damaged save
    EXPECT_EQ(update_entities(none, t).light_cycle, 28);
}

TEST(Entities, MonsterWithTwoRespawnsIsGoneAfterItsThirdDeath) {
    std::vector<Entity> list = {monster(10, 6, 2)};
    for (int death = 1; death <= 3; ++death) {
        list[0].state = 6;
        const auto r = update_entities(list, tick_at(1));
        // Finished only once no respawn is left.
        EXPECT_EQ(r.monsters_cleared, death == 3) << death;
        if (death < 3) {
            EXPECT_EQ(list[0].active, 1);
            EXPECT_EQ(list[0].state, 0);
            EXPECT_EQ(list[0].visible, 0);
            EXPECT_EQ(list[0].respawns, 2 - death);
        }
    }
    EXPECT_EQ(list[0].active, 0);
}

TEST(Entities, BombStunsTheLivingAndLeavesTheDead) {
    std::vector<Entity> list = {monster(12, 3, 4), monster(13, 6, 0), monster(2, 0, 0)};
    list[0].hits = 0;
    auto t = tick_at(1);
    t.bomb_active = true;
    update_entities(list, t);
    EXPECT_EQ(list[0].state, 5);
    EXPECT_EQ(list[0].hits, 8000);
    EXPECT_EQ(list[0].respawns, 0);
    EXPECT_EQ(list[1].active, 0);  // dead with no respawn: gone
    EXPECT_EQ(list[2].state, 0);
}

TEST(Entities, WalkerFacingAGapTurnsAndStepsBackOntoGround) {
    core::CollisionBitmap bitmap{};
    // Ground from x 0 to 119 at the probe row (y + 30 = 170).
    for (int x = 0; x < 120; ++x) core::set_solid(bitmap, x, 170);
    Entity e = monster(10, 3, 0);
    e.x = 100;
    e.dir = 0;  // walking right
    std::vector<Entity> list = {e};
    update_entities(list, tick_at(2, &bitmap));
    EXPECT_EQ(list[0].dir, 1);
    EXPECT_EQ(list[0].x, 99);  // 104 failed; walked back until x + 20 is solid
    EXPECT_EQ(list[0].anim, 1);
}

TEST(Entities, KnockbackStunsWithTheAxe) {
    for (bool axe : {false, true}) {
        Entity e = monster(11, 4, 0);
        e.hit_points = 5;
        std::vector<Entity> list = {e};
        auto t = tick_at(1);
        t.has_axe = axe;
        update_entities(list, t);
        update_entities(list, t);
        EXPECT_EQ(list[0].state, axe ? 5 : 3);
        EXPECT_EQ(list[0].hits, axe ? 40 : 1);
    }
}

TEST(Entities, BonusBoxRisesForTenTicksAfterTheHit) {
    Entity box;
    box.type = 5;
    box.x = 60;
    box.y = 100;
    box.flags = 0x80 | 3;
    box.counter = 65;
    box.pop_speed = -20;
    box.pop_y = 110;
    std::vector<Entity> list = {box};
    const int speeds[] = {-16, -12, -8, -4, 0, 4, 8, 12, 16, 20};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(list[0].delivered, 0) << i;
        update_entities(list, tick_at(i));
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
    e.type = 24;
    e.counter = 14;
    std::vector<Entity> list = {e};
    const int phases[] = {1, 1, 2, 2};  // ticks 1-4: counter 15, 15, 16, 16
    for (int i = 0; i < 4; ++i) {
        update_entities(list, tick_at(i + 1));
        EXPECT_EQ(list[0].base_sprite, phases[i]) << i;
    }
    EXPECT_EQ(list[0].sprite, 83);
    list[0].counter = 29;
    update_entities(list, tick_at(5));  // counter 30: phase 3
    EXPECT_EQ(list[0].base_sprite, 3);
    update_entities(list, tick_at(6));
    EXPECT_EQ(list[0].base_sprite, 3);
    update_entities(list, tick_at(7));
    EXPECT_EQ(list[0].base_sprite, 0);
    EXPECT_EQ(list[0].sprite, 94);
    list[0].counter = 44;
    update_entities(list, tick_at(5));
    EXPECT_EQ(list[0].counter, 14);
}

TEST(Entities, BlocksShowTheirHitsAndVanishAtZero) {
    Entity block;
    block.type = 3;
    block.counter = 1;
    Entity deadly = block;
    deadly.type = 4;
    deadly.counter = 3;
    Entity rock = block;
    rock.type = 28;
    rock.counter = 0;
    std::vector<Entity> list = {block, deadly, rock};
    update_entities(list, tick_at(1));
    EXPECT_EQ(list[0].sprite, 126);
    EXPECT_EQ(list[1].sprite, 143);
    EXPECT_EQ(list[2].active, 0);
}

TEST(Entities, ThrowerThrowsAndItemFliesOff) {
    Entity t;
    t.type = 14;
    t.x = 200;
    t.y = 100;
    std::vector<Entity> list = {t};
    update_entities(list, tick_at(1));  // 0 -> 1
    update_entities(list, tick_at(1));  // 1 -> 2
    update_entities(list, tick_at(1));  // 2 -> 3: throws
    EXPECT_EQ(list[0].carrying, 1);
    EXPECT_EQ(list[0].state, 0);
    EXPECT_EQ(list[0].carry_x, 200 - 12 - 12);
    EXPECT_EQ(list[0].carry_y, 118);
}

TEST(Entities, CorruptIndicesFromASaveStayInsideTheTables) {
    Entity bird;
    bird.type = 15;
    bird.state = 1;
    bird.base_sprite = 40;
    bird.extra[4] = -9;
    bird.extra[5] = -3;
    Entity walker = monster(10, 3, 0);
    walker.walk_frames = {1, 2, 3};
    walker.anim = -7;
    std::vector<Entity> list = {bird, walker};
    update_entities(list, tick_at(1));
    EXPECT_EQ(list[0].sprite, 40 + kBirdSprTable[5]);
    EXPECT_EQ(list[1].sprite, 0 + 3);  // anim -7 wraps to frame 2 of 3
}

}  // namespace
}  // namespace quorlix::systems

namespace quorlix::systems {
namespace {

TEST(Entities, BirdStartsAtItsRightBoundThenFliesLeft) {
    Entity bird;
    bird.type = 15;
    bird.base_sprite = 40;
    bird.visible = 0;
    bird.extra = {30, 40, 50, 60, 0, 0};
    std::vector<Entity> list = {bird};
    auto t = tick_at(1);
    t.player_x = 250;
    update_entities(list, t);
    EXPECT_EQ(list[0].state, 0);
    EXPECT_EQ(list[0].visible, 0);
    t.player_x = 219;
    update_entities(list, t);
    EXPECT_EQ(list[0].state, 1);
    EXPECT_EQ(list[0].x, 355);
    EXPECT_EQ(list[0].y, 40);
    update_entities(list, t);
    EXPECT_EQ(list[0].x, 347);
    EXPECT_EQ(list[0].sprite, 41);
}

}  // namespace
}  // namespace quorlix::systems

namespace quorlix::systems {
namespace {

TEST(Entities, LeaperWithAStoredSpeedPastTwentyStillLands) {
    Entity leaper;
    leaper.type = 9;
    leaper.state = 1;  // falling
    leaper.speed = 25;
    leaper.y = 100;
    std::vector<Entity> list = {leaper};
    update_entities(list, tick_at(1));
    EXPECT_EQ(list[0].state, 0);
    EXPECT_EQ(list[0].y, 220);
    EXPECT_EQ(list[0].visible, 0);
}

}  // namespace
}  // namespace quorlix::systems
