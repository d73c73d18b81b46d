/*
 * Checks collisions at two levels. check_player_collisions takes an entity list and a
 * CollisionContext, changes the entities in place and returns damage, food, score and events, so
 * the tests read both the list and the result. process_entity_collisions works on the whole game
 * state and carries the outcome on into score, lives, popups, power-ups, ladders, caves,
 * springboards and lifts. Many cases come in pairs, the last value that acts and the first that
 * does not, and these pin the exact edges of a zone or a counter.
 */
#include "systems/collisions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "core/game_tables.h"
#include "tests/systems/sim_fixtures.h"

namespace quorlix::systems {
namespace {

using core::Entity;
using core::ObjectType;

// Fields not set here keep the Entity defaults, and the tests lean on them: an entity is live and
// visible unless a test clears active or visible.
Entity at(ObjectType type, int x, int y) {
    Entity e;
    e.type = type;
    e.x = x;
    e.y = y;
    return e;
}

// The context starts without a swing, so a test that wants a strike has to set attack_phase to 1
// itself; otherwise it measures what the body touches.
CollisionContext player_at(int x, int y) {
    CollisionContext c;
    c.x = x;
    c.y = y;
    return c;
}

TEST(Collisions, KnockbackInPassOneBlocksDamageInPassTwo) {
    Entity m = at(ObjectType::walker, 120, 100);
    m.state = 3;
    std::vector<Entity> list = {m};
    auto c = player_at(101, 100);
    const auto touch = check_player_collisions(list, c);
    EXPECT_EQ(touch.damage, 2);  // walking into it hurts
    c.attack_phase = 1;
    // Same list and same spot as the call that hurt, now with a swing. The first pass moves the
    // walker from state 3 to 4, so the second pass no longer finds a walking monster to take
    // damage from.
    const auto swing = check_player_collisions(list, c);
    EXPECT_EQ(swing.damage, 0);
    EXPECT_EQ(swing.hit_sound, 1);
    EXPECT_EQ(list[0].state, 4);
    EXPECT_EQ(list[0].dir, 1);
}

TEST(Collisions, WalkingMonsterReachByType) {
    struct Case {
        ObjectType type;
        int px;
        int damage;
    };
    // e.x 100: the long-reach walker reaches px 159, the plain walker only 129.
    constexpr auto kLong = ObjectType::long_reach_walker;
    constexpr auto kPlain = ObjectType::walker;
    constexpr auto kNear = ObjectType::near_reach_walker;
    constexpr auto kFar = ObjectType::far_reach_walker;
    constexpr auto kShort = ObjectType::short_reach_walker;
    constexpr auto kThrower = ObjectType::fireball_thrower;
    // Each pair holds the last px that hurts and the first that does not. For the long reach that
    // is 159 and 160 on the right, 81 and 80 on the left, so its zone is px 81 to 159 for a
    // monster at 100.
    const Case cases[] = {{kLong, 159, 2},    {kLong, 160, 0},   {kPlain, 129, 2}, {kPlain, 130, 0},
                          {kLong, 80, 0},     {kLong, 81, 2},    {kNear, 124, 2},  {kNear, 125, 0},
                          {kFar, 148, 2},     {kFar, 149, 0},    {kShort, 119, 2}, {kShort, 120, 0},
                          {kThrower, 119, 2}, {kThrower, 120, 0}};
    for (const auto& c : cases) {
        Entity m = at(c.type, 100, 100);
        m.state = 3;
        std::vector<Entity> list = {m};
        EXPECT_EQ(check_player_collisions(list, player_at(c.px, 100)).damage, c.damage)
            << core::type_number(c.type) << " " << c.px;
    }
}

TEST(Collisions, AtLeastRaisesAndSetsOverwrites) {
    Entity deadly = at(ObjectType::deadly_block, 100, 120);
    deadly.counter = 3;
    Entity flicker = at(ObjectType::flickering_hazard, 100, 100);
    Entity spikes = at(ObjectType::static_hazard, 105, 120);
    const auto c = player_at(100, 100);
    // The order in the list decides. The deadly block gives 10, then the flicker overwrites it
    // with 1.
    std::vector<Entity> lowered = {deadly, flicker};
    EXPECT_EQ(check_player_collisions(lowered, c).damage, 1);
    // Spikes raise the damage to at least 1, so the 10 already there stays.
    std::vector<Entity> kept = {deadly, spikes};
    EXPECT_EQ(check_player_collisions(kept, c).damage, 10);
    std::vector<Entity> raised = {flicker, deadly};
    EXPECT_EQ(check_player_collisions(raised, c).damage, 10);
}

TEST(Collisions, StunnedMonstersCollectForFoodAndPoints) {
    struct Case {
        ObjectType type;
        int hits;
        int points;
    };
    // A monster whose stun has run out (no hits left) is not collected.
    const Case cases[] = {{ObjectType::scoreless_walker, 30, 0},
                          {ObjectType::fireball_thrower, 30, 500},
                          {ObjectType::short_reach_walker, 30, 200},
                          {ObjectType::tall_walker, 30, 100},
                          {ObjectType::walker, 1, 100},
                          {ObjectType::walker, 0, -1}};
    for (const auto& c : cases) {
        Entity m = at(c.type, 100, 100);
        // State 5 is the stunned state that can be collected, and hits is what is left of the
        // stun: 1 is still enough, 0 is not.
        m.state = 5;
        m.hits = c.hits;
        std::vector<Entity> list = {m};
        const auto r = check_player_collisions(list, player_at(105, 100));
        // Points of -1 mark the case where nothing is collected. Zero points is a real pick-up, so
        // the test for it must be >= 0.
        const bool collected = c.points >= 0;
        EXPECT_EQ(r.food, collected ? 1 : 0) << c.hits;
        EXPECT_EQ(r.score, std::max(c.points, 0));
        // An event is raised for points, not for the pick-up: the scoreless walker gives food but
        // no event.
        EXPECT_EQ(r.events.size(), c.points > 0 ? 1U : 0U);
        EXPECT_EQ(list[0].state, collected ? 6 : 5);
    }
}

TEST(Collisions, AxeBreaksBlocksInOneSwing) {
    // A count of 2 is the telling case: with the axe it must drop to 0 in a single swing, not to
    // 1.
    for (int hits_left : {1, 2}) {
        Entity block = at(ObjectType::breakable_block, 120, 109);
        block.counter = hits_left;
        std::vector<Entity> list = {block};
        auto c = player_at(100, 100);
        c.attack_phase = 1;
        c.has_axe = true;
        const auto r = check_player_collisions(list, c);
        EXPECT_EQ(list[0].counter, 0);
        EXPECT_EQ(list[0].active, 0);
        EXPECT_EQ(r.food, 1);
        EXPECT_EQ(r.score, 50);
    }
}

TEST(Collisions, BonusBoxOpensOnlyWhileShownBefore65) {
    struct Case {
        int counter, flags, flags_after;
    };
    // The strike sets bit 7 and leaves every other bit of `flags` alone.
    const Case cases[] = {{40, 2, 0x82}, {40, 0x302, 0x382}, {65, 2, 2},
                          {20, 2, 2},    {21, 2, 0x82},      {64, 2, 0x82}};
    for (const auto& k : cases) {
        Entity box = at(ObjectType::bonus_box, 100, 100);
        box.counter = k.counter;
        box.flags = k.flags;
        std::vector<Entity> list = {box};
        auto c = player_at(100, 100);
        c.attack_phase = 1;
        check_player_collisions(list, c);
        EXPECT_EQ(list[0].flags, k.flags_after) << k.counter << " " << k.flags;
        if (k.counter == 40) {
            EXPECT_EQ(list[0].pop_speed, -20);
            // The bonus starts 10 below the y of 100 that box and player share here.
            EXPECT_EQ(list[0].pop_y, 110);
        }
    }
}

TEST(Collisions, CaveExitTriggersPastTheCaveSizeLimit) {
    // The exit sits at 0, 0, far from the player, and is not visible, yet it works: the player's x
    // against the cave's limit sets it off, not a touch.
    Entity exit = at(ObjectType::cave_exit, 0, 0);
    exit.visible = 0;
    // counter holds the screen the exit leads to, home_x and home_y the spot there.
    exit.counter = 7;
    exit.home_x = 30;
    exit.home_y = 40;
    std::vector<Entity> list = {exit};
    auto c = player_at(208, 100);
    // The limit is 216 and the player leaves once x + 8 passes it: 208 + 8 is not past 216, 209 +
    // 8 is. A result of -1 means no exit was taken.
    c.cave_limit = 224 - 8;
    EXPECT_EQ(check_player_collisions(list, c).cave_exit_screen, -1);
    c.x = 209;
    const auto r = check_player_collisions(list, c);
    EXPECT_EQ(r.cave_exit_screen, 7);
    EXPECT_EQ(r.cave_exit_x, 30);
}

TEST(Collisions, SecretItemScoresFromTheTable) {
    struct Case {
        int index, points;
        std::size_t events;
    };
    // Index 2 takes its 500 from the table. Index 3 has an entry of 0, which scores nothing and
    // raises no event but still counts as food. -1 cannot index the table and falls back to 10
    // points.
    const Case cases[] = {{2, 500, 1}, {3, 0, 0}, {12, 10, 1}, {-1, 10, 1}};
    for (const auto& c : cases) {
        Entity item = at(ObjectType::secret_item, 100, 116);
        item.state = 1;
        item.hit_h = 16;
        item.base_sprite = c.index;
        std::vector<Entity> list = {item};
        CollisionContext ctx = player_at(100, 100);
        ctx.tables.secret_scores[2] = 500;
        ctx.tables.secret_scores[3] = 0;
        const auto r = check_player_collisions(list, ctx);
        EXPECT_EQ(r.score, c.points) << c.index;
        EXPECT_EQ(r.events.size(), c.events) << c.index;
        EXPECT_EQ(r.food, 1);
    }
}

TEST(ProcessCollisions, ScoreCapAndALifePerTenThousand) {
    struct Case {
        std::int64_t score;
        int points, lives;
        std::int64_t score_after, next_after;
        int lives_after;
    };
    // 999990 + 50 stops at 999999, just short of the next life at 1000000, so the cap gives no
    // life. 29990 + 500 passes 30000 and moves the threshold on to 40000.
    const Case cases[] = {
        {999990, 50, 3, 999999, 1000000, 3},
        {9950, 100, 3, 10050, 20000, 4},
        {29990, 500, 98, 30490, 40000, 99},
    };
    for (const auto& c : cases) {
        auto s = testing::standing_state();
        s.score = c.score;
        // Rounds down to a multiple of 10000 and adds one step: 29990 - 9990 + 10000 = 30000.
        s.next_life_score = c.score - c.score % 10000 + 10000;
        s.lives = c.lives;
        s.entities = {at(ObjectType::breakable_rock, 120, 147)};
        // One hit left, so a single swing without the axe breaks the rock and pays its 50 points
        // in this call.
        s.entities[0].counter = 1;
        s.attack_phase = 1;
        s.has_axe = 0;
        s.entities[0].x = 120;
        // The rock gives 50 points; the rest of the case's points are added first.
        s.score += c.points - 50;
        // In the second case the score stands at 10000 before the call and at 10050 after it. The
        // life is judged on the total, not on the points gained here.
        process_entity_collisions(s);
        EXPECT_EQ(s.score, c.score_after) << c.score;
        EXPECT_EQ(s.next_life_score, c.next_after) << c.score;
        EXPECT_EQ(s.lives, c.lives_after) << c.score;
    }
}

TEST(ProcessCollisions, CrossingSeveralThresholdsGivesALifeEach) {
    auto s = testing::standing_state();
    s.lives = 97;
    Entity food = at(ObjectType::hidden_food, 60, 140);
    // State 1 is food already uncovered, so touching it pays 100 without a swing.
    food.state = 1;
    s.entities = {food};
    s.score = 35000 - 100;  // crossing 10000, 20000 and 30000 at once
    s.next_life_score = 10000;
    process_entity_collisions(s);
    EXPECT_EQ(s.score, 35000);
    // The threshold moves 10000 to 20000, 30000 and 40000, the first value above 35000. That is
    // three lives, and 97 + 3 is held at 99.
    EXPECT_EQ(s.next_life_score, 40000);
    EXPECT_EQ(s.lives, 99);
    EXPECT_EQ(s.food, 1);
    EXPECT_EQ(s.sfx_generic, 1);
}

TEST(ProcessCollisions, ElevenScoringEventsShowTenPopups) {
    auto s = testing::standing_state(100, 100);
    for (int i = 0; i < 11; ++i) {
        Entity item = at(ObjectType::secret_item, 100, 116);
        item.state = 1;
        item.hit_h = 16;
        item.base_sprite = 20;  // outside the table: 10 points each
        s.entities.push_back(item);
    }
    process_entity_collisions(s);
    // The sum covers all eleven items, 11 * 10, although the popups stop at ten: running out of
    // slots must not cost points.
    EXPECT_EQ(s.score, 110);
    for (const auto& popup : s.score_popups) {
        EXPECT_EQ(popup.timer, 10);
        EXPECT_EQ(popup.sprite, 33);
        EXPECT_EQ(popup.active, 0);
    }
}

TEST(ProcessCollisions, PowerUpsAndTheirNames) {
    auto s = testing::standing_state();
    s.timer = 50;
    grant_power_up(s, 0);
    EXPECT_EQ(s.jump_profile, 34);
    grant_power_up(s, 1);
    EXPECT_EQ(s.bomb_active, 1);
    EXPECT_EQ(s.bomb_flash, 20);
    grant_power_up(s, 2);
    // The clock gains 30, from 50 to 80. The second grant would make 110 and is held at 99, the
    // same ceiling the lives have below.
    EXPECT_EQ(s.timer, 80);
    EXPECT_EQ(s.timer_flash, 60);
    grant_power_up(s, 2);
    EXPECT_EQ(s.timer, 99);
    s.lives = 99;
    grant_power_up(s, 3);
    EXPECT_EQ(s.lives, 99);
    grant_power_up(s, 4);
    EXPECT_EQ(s.hurt_timer, 99);
    grant_power_up(s, 5);
    EXPECT_EQ(s.has_axe, 1);
    // 6 and -1 name no power-up. Nothing is checked after these calls; they have to return without
    // touching memory outside a table.
    grant_power_up(s, 6);
    grant_power_up(s, -1);
    EXPECT_EQ(kPowerUpNames[3], "EXTRA LIFE");
}

TEST(ProcessCollisions, DeliveredBonusIsGrantedOnce) {
    auto s = testing::standing_state();
    Entity box = at(ObjectType::bonus_box, 0, 0);
    box.delivered = 1;
    // For a delivered box flags is the power-up number, and 5 is the axe.
    box.flags = 5;
    s.entities = {box};
    process_entity_collisions(s);
    EXPECT_EQ(s.has_axe, 1);
    // Switching the box off is what stops the next tick from granting the bonus again.
    EXPECT_EQ(s.entities[0].active, 0);
    EXPECT_EQ(s.sfx_generic, 1);
}

TEST(ProcessCollisions, CaveEntranceNeedsAKnownCaveNumber) {
    for (int number : {4, 53, -2, 1000}) {
        auto s = testing::standing_state(100, 100);
        Entity door = at(ObjectType::cave_entrance, 103, 100);
        door.visible = 0;
        door.counter = number;
        s.entities = {door};
        s.input_down = 1;
        process_entity_collisions(s);
        const bool known = number == 4 || number == 1000;
        // The entry packs the cave number above two low bits: 4 gives 4 * 4 + 2 = 18. Unknown
        // numbers leave cave_entry at 0.
        EXPECT_EQ(s.cave_entry, known ? number * 4 + 2 : 0) << number;
        // Entering snaps the player to the door's x; a refused door leaves the player where he
        // stood.
        EXPECT_EQ(s.x, known ? 103 : 100) << number;
    }
}

TEST(ProcessCollisions, LadderStartAndClamp) {
    auto s = testing::standing_state(100, 140);
    Entity ladder = at(ObjectType::ladder, 96, 140);
    // y grows downwards, so range_lo, the foot, is the larger number and range_hi, the top, the
    // smaller. They become climb_bottom and climb_top.
    ladder.range_lo = 140;
    ladder.range_hi = 60;
    ladder.visible = 0;
    s.entities = {ladder};
    s.input_up = 1;
    process_entity_collisions(s);
    EXPECT_EQ(s.climbing, 1);
    EXPECT_EQ(s.x, 100);
    EXPECT_EQ(s.climb_top, 60);
    EXPECT_EQ(s.climb_bottom, 140);
    s.input_up = 0;
    // 30 is above the ladder's top. Without up held the player is put back to 60 and stays on the
    // ladder; stepping off takes up held at the top, which the next call does.
    s.y = 30;
    process_entity_collisions(s);
    EXPECT_EQ(s.climbing, 1);
    EXPECT_EQ(s.y, 60);
    s.input_up = 1;
    process_entity_collisions(s);  // at the top with up held: off the ladder
    EXPECT_EQ(s.climbing, 0);
    // One pixel above the top, so the player is clear of the ladder's range after letting go.
    EXPECT_EQ(s.y, 59);
}

TEST(ProcessCollisions, SpringboardLaunchesUnlessHeld) {
    for (bool held : {false, true}) {
        auto s = testing::standing_state(100, 140);
        s.entities = {at(ObjectType::springboard, 95, 152)};
        s.enhanced = held ? 1 : 0;
        // With enhanced on and a transition still waiting, the springboard does nothing: profile,
        // position and the saved profile stay as they were.
        s.transition_wait = held ? 3 : 0;
        process_entity_collisions(s);
        EXPECT_EQ(s.jump_profile, held ? 20 : 168);
        // The launch stores the ordinary profile, 20, before replacing it with 168, so the jump in
        // use before the launch is not lost.
        EXPECT_EQ(s.saved_jump_profile, held ? 0 : 20);
        EXPECT_EQ(s.x, held ? 100 : 105);
        EXPECT_EQ(s.y, held ? 140 : 130);
    }
}

}  // namespace
}  // namespace quorlix::systems

namespace quorlix::systems {
namespace {

TEST(ProcessCollisions, DamagedLifeThresholdDoesNotStallTheTick) {
    auto s = testing::standing_state();
    Entity food = at(ObjectType::hidden_food, 60, 140);
    food.state = 1;
    s.entities = {food};
    s.lives = 3;
    // Climbing from the lowest 64-bit value to 100 in steps of 10000 would take about 9.2 * 10^14
    // rounds, so the threshold has to be moved in one calculation. The lives gained are still held
    // at 99.
    s.next_life_score = std::numeric_limits<std::int64_t>::min();
    process_entity_collisions(s);
    EXPECT_EQ(s.score, 100);
    EXPECT_EQ(s.lives, 99);
    // The exact threshold depends on the remainder of the starting value, so the test fixes what
    // must hold: above the score, and at most one step of 10000 above it.
    EXPECT_GT(s.next_life_score, 100);
    EXPECT_LE(s.next_life_score, 100 + 10000);
}

}  // namespace
}  // namespace quorlix::systems

namespace quorlix::systems {
namespace {

TEST(ProcessCollisions, ClimbingWithCrossedLadderEndsHoldsTheFoot) {
    auto s = testing::standing_state(100, 90);
    s.climbing = 1;
    s.climb_top = 150;  // a damaged save: top below the foot
    s.climb_bottom = 120;
    process_entity_collisions(s);
    // The foot wins over the top. Held to the top first, 90 would become 150, and holding that to
    // the foot gives 120. std::clamp needs its low bound not above its high one, so it cannot take
    // these ends as they are.
    EXPECT_EQ(s.y, 120);
    EXPECT_EQ(s.climbing, 1);
}

}  // namespace
}  // namespace quorlix::systems

namespace quorlix::systems {
namespace {

// What the player's body takes from each hazard type, inside and just outside its zone.
TEST(Collisions, TouchDamageByType) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the setup lambdas capture nothing.
        void (*setup)(Entity&);
        int px, py, damage;
    };
    // The entity stands at 100, 100 unless its setup moves a touch point, so px and py read as
    // offsets from it. The jaw is open for counters 11 to 20, tested at both ends with 10 and 21
    // just outside; open it reaches down to py 130, closed it hurts at 100 but not at 130. State,
    // depth, phase, flags and visibility each have a case that switches the damage off.
    const Case cases[] = {
        {"spikes", [](Entity& e) { e.type = ObjectType::static_hazard; }, 90, 80, 1},
        {"spikes below the zone", [](Entity& e) { e.type = ObjectType::static_hazard; }, 90, 84, 0},
        {"leaper", [](Entity& e) { e.type = ObjectType::leaping_hazard; }, 85, 100, 2},
        {"ranged leaper past its right", [](Entity& e) { e.type = ObjectType::ranged_leaping_hazard; }, 115,
         100, 0},
        {"flying bird", [](Entity& e) { e.type = ObjectType::bird, e.state = 1; }, 80, 100, 2},
        {"waiting bird", [](Entity& e) { e.type = ObjectType::bird; }, 80, 100, 0},
        {"flicker", [](Entity& e) { e.type = ObjectType::flickering_hazard; }, 90, 81, 1},
        {"flicker above its top", [](Entity& e) { e.type = ObjectType::flickering_hazard; }, 90, 80, 0},
        {"pulse up", [](Entity& e) { e.type = ObjectType::pulsing_hazard, e.depth = 45; }, 90, 130, 1},
        {"pulse down", [](Entity& e) { e.type = ObjectType::pulsing_hazard; }, 90, 130, 0},
        {"jitter", [](Entity& e) { e.type = ObjectType::jittering_hazard; }, 80, 90, 1},
        {"struck jitter", [](Entity& e) { e.type = ObjectType::jittering_hazard, e.flags = 2; }, 80, 90, 0},
        {"animated object in phase",
         [](Entity& e) { e.type = ObjectType::animated_object, e.base_sprite = 1; }, 90, 71, 1},
        {"animated object too high",
         [](Entity& e) { e.type = ObjectType::animated_object, e.base_sprite = 1; }, 90, 70, 0},
        {"animated object in phase 0", [](Entity& e) { e.type = ObjectType::animated_object; }, 90, 71, 0},
        {"open jaw", [](Entity& e) { e.type = ObjectType::snapping_hazard, e.counter = 15; }, 120, 130, 2},
        {"jaw opens at 11", [](Entity& e) { e.type = ObjectType::snapping_hazard, e.counter = 11; }, 120, 130,
         2},
        {"jaw open to 20", [](Entity& e) { e.type = ObjectType::snapping_hazard, e.counter = 20; }, 120, 130,
         2},
        {"jaw shut at 10", [](Entity& e) { e.type = ObjectType::snapping_hazard, e.counter = 10; }, 120, 130,
         0},
        {"jaw shut at 21", [](Entity& e) { e.type = ObjectType::snapping_hazard, e.counter = 21; }, 120, 130,
         0},
        {"closed jaw", [](Entity& e) { e.type = ObjectType::snapping_hazard; }, 120, 100, 2},
        {"closed jaw below", [](Entity& e) { e.type = ObjectType::snapping_hazard; }, 120, 130, 0},
        {"ambusher's drop",
         [](Entity& e) { e.type = ObjectType::ambusher, e.touch_x = 100, e.touch_y = 100; }, 90, 90, 1},
        {"fish to the right", [](Entity& e) { e.type = ObjectType::leaping_fish, e.dir = 1; }, 110, 100, 2},
        {"fish to the left", [](Entity& e) { e.type = ObjectType::leaping_fish; }, 110, 100, 0},
        {"walking type 27", [](Entity& e) { e.type = ObjectType::tall_walker, e.state = 3; }, 124, 129, 2},
        {"hidden spikes", [](Entity& e) { e.type = ObjectType::static_hazard, e.visible = 0; }, 90, 80, 0},
    };
    for (const auto& c : cases) {
        // The empty type is a placeholder; setup must assign the real one before the check.
        Entity e = at(ObjectType{}, 100, 100);
        c.setup(e);
        std::vector<Entity> list = {e};
        EXPECT_EQ(check_player_collisions(list, player_at(c.px, c.py)).damage, c.damage) << c.name;
    }
}

TEST(Collisions, ThrownItemHitsOnceEvenFromAGoneThrower) {
    Entity thrower = at(ObjectType::bobbing_thrower, 300, 50);
    // The thrower is inactive and far away at 300, 50. The item is followed by carrying, carry_x
    // and carry_y, so it must still hit after its thrower is gone.
    thrower.active = 0;
    thrower.carrying = 1;
    thrower.carry_x = 100;
    thrower.carry_y = 100;
    std::vector<Entity> list = {thrower};
    const auto r = check_player_collisions(list, player_at(95, 90));
    EXPECT_EQ(r.damage, 1);
    // The hit clears carrying, and that is why the second call on the same list does no damage.
    EXPECT_EQ(list[0].carrying, 0);
    EXPECT_EQ(check_player_collisions(list, player_at(95, 90)).damage, 0);
}

// A landing swing against each object type it can strike.
TEST(Collisions, ClubHitsByType) {
    struct Case {
        const char* name;
        void (*setup)(Entity&);
        bool facing_left;
        int level;
        // The check gets the entity and the result, since a swing may change either: states, flags
        // and counters in the entity, points and sounds in the result.
        void (*check)(const Entity&, const core::CollisionResult&);
    };
    const Case cases[] = {
        {"thrower flees", [](Entity& e) { e.type = ObjectType::item_thrower; }, false, 1,
         [](const Entity& e, const core::CollisionResult& r) {
             EXPECT_EQ(e.state, 3);
             EXPECT_EQ(r.score, 100);
             EXPECT_EQ(r.hit_sound, 1);
             // ASSERT returns from this lambda alone, which is enough to keep events[0] from being
             // read on an empty list.
             ASSERT_EQ(r.events.size(), 1U);
             EXPECT_EQ(r.events[0].y, 96);
         }},
        {"second thrower flees", [](Entity& e) { e.type = ObjectType::bobbing_thrower, e.state = 5; }, false,
         1,
         [](const Entity& e, const core::CollisionResult& r) {
             // This thrower flees in state 7, whereas the item thrower uses 3, so the two numbers
             // must not be mixed up.
             EXPECT_EQ(e.state, 7);
             EXPECT_EQ(r.score, 100);
         }},
        {"fleeing thrower is not struck again",
         [](Entity& e) { e.type = ObjectType::item_thrower, e.state = 3; }, false, 1,
         [](const Entity& e, const core::CollisionResult& r) {
             // State 3 is already fleeing, so a second swing earns no further points.
             EXPECT_EQ(e.state, 3);
             EXPECT_EQ(r.score, 0);
         }},
        {"jitter struck from the right", [](Entity& e) { e.type = ObjectType::jittering_hazard, e.x = 80; },
         true, 1,
         [](const Entity& e, const core::CollisionResult& r) {
             EXPECT_EQ(e.flags, 2);
             EXPECT_EQ(e.active, 0);
             EXPECT_EQ(r.score, 10);
             // A struck jitter scores and is switched off but raises no hit sound.
             EXPECT_EQ(r.hit_sound, 0);
         }},
        {"bird thrown back", [](Entity& e) { e.type = ObjectType::bird, e.state = 1, e.extra[5] = 4; }, false,
         1,
         [](const Entity& e, const core::CollisionResult& r) {
             EXPECT_EQ(e.state, 2);
             EXPECT_EQ(e.sprite, 43);
             // The strike restarts this counter; a left-over 4 would carry into the new state.
             EXPECT_EQ(e.extra[5], 0);
             EXPECT_EQ(r.hit_sound, 1);
         }},
        {"bird not struck facing left", [](Entity& e) { e.type = ObjectType::bird, e.state = 1; }, true, 1,
         [](const Entity& e, const core::CollisionResult& r) {
             EXPECT_EQ(e.state, 1);
             EXPECT_EQ(r.hit_sound, 0);
         }},
        {"deadly block chipped",
         [](Entity& e) { e.type = ObjectType::deadly_block, e.x = 120, e.y = 102, e.counter = 3; }, false, 1,
         [](const Entity& e, const core::CollisionResult& r) {
             // Without the axe a swing takes one from the counter and earns nothing while some is
             // left.
             EXPECT_EQ(e.counter, 2);
             EXPECT_EQ(r.hit_sound, 1);
             EXPECT_EQ(r.score, 0);
         }},
        {"hidden food uncovered",
         [](Entity& e) { e.type = ObjectType::hidden_food, e.state = 2, e.visible = 0; }, false, 1,
         [](const Entity& e, const core::CollisionResult& r) {
             EXPECT_EQ(e.state, 1);
             EXPECT_EQ(e.visible, 1);
             // The swing only uncovers the food. Eating it needs state 1 at the start of a tick.
             EXPECT_EQ(r.food, 0);
         }},
        {"rock chipped",
         [](Entity& e) { e.type = ObjectType::breakable_rock, e.x = 120, e.y = 107, e.counter = 2; }, false,
         1,
         [](const Entity& e, const core::CollisionResult& r) {
             EXPECT_EQ(e.counter, 1);
             EXPECT_EQ(e.active, 1);
             EXPECT_EQ(r.score, 0);
         }},
        {"block on level 5 sits 13 below",
         [](Entity& e) { e.type = ObjectType::breakable_block, e.x = 80, e.y = 113, e.counter = 1; }, true, 5,
         [](const Entity& e, const core::CollisionResult& r) {
             // On level 5 a block 13 below the player is in reach of the club.
             EXPECT_EQ(e.active, 0);
             EXPECT_EQ(r.food, 1);
             EXPECT_EQ(r.score, 50);
         }},
        {"block 9 below misses on level 7",
         [](Entity& e) { e.type = ObjectType::breakable_block, e.x = 80, e.y = 109, e.counter = 1; }, true, 7,
         [](const Entity& e, const core::CollisionResult& r) {
             // The reach depends on the level: 9 below the player misses on level 7.
             EXPECT_EQ(e.counter, 1);
             EXPECT_EQ(r.hit_sound, 0);
         }},
    };
    for (const auto& c : cases) {
        Entity e = at(ObjectType{}, 100, 100);
        c.setup(e);
        std::vector<Entity> list = {e};
        auto ctx = player_at(100, 100);
        ctx.attack_phase = 1;
        ctx.facing_left = c.facing_left;
        ctx.level = c.level;
        const auto r = check_player_collisions(list, ctx);
        // The checks run inside the lambdas, so without this trace a failure would not name its
        // case.
        SCOPED_TRACE(c.name);
        c.check(list[0], r);
    }
}

TEST(ProcessCollisions, CaveExitAtOnceOrAfterTheVanishing) {
    for (bool enhanced : {false, true}) {
        auto s = testing::standing_state(220, 100);
        // Cave 3 is 224 wide, which puts the player at 220 well past the point where the exit
        // acts.
        s.tables.cave_sizes[3] = 224;
        s.in_cave = 1;
        s.cave_id = 3;
        s.screen = 103;
        s.enhanced = enhanced ? 1 : 0;
        Entity exit = at(ObjectType::cave_exit, 0, 0);
        exit.visible = 0;
        exit.counter = 7;
        exit.home_x = 30;
        exit.home_y = 40;
        s.entities = {exit};
        process_entity_collisions(s);
        if (!enhanced) {
            EXPECT_EQ(s.in_cave, 0);
            EXPECT_EQ(s.cave_id, -1);
            EXPECT_EQ(s.screen, 7);
            EXPECT_EQ(s.x, 30);
            EXPECT_EQ(s.safe_y, 40);
            // The safe spot moves out along with the player: safe_cave -1 matches cave_id, so a
            // later return does not lead back into the cave left behind.
            EXPECT_EQ(s.safe_cave, -1);
            EXPECT_EQ(s.hurt_timer, 39);
            EXPECT_EQ(s.screen_changed, 1);
            EXPECT_EQ(s.skip_player_once, 1);
        } else {
            // In the enhanced game the exit merely books the move. The player stays in the cave
            // while vanish_timer runs from 12, and the target waits in the respawn fields.
            EXPECT_EQ(s.in_cave, 1);
            EXPECT_EQ(s.respawn_pending, 1);
            EXPECT_EQ(s.respawn_screen, 7);
            EXPECT_EQ(s.respawn_x, 30);
            EXPECT_EQ(s.vanish_timer, 12);
            EXPECT_EQ(s.effect_x, 220);
            // The screen has not changed yet; raising this now would announce the new screen
            // before the vanishing is over.
            EXPECT_EQ(s.screen_changed, 0);
        }
    }
}

TEST(ProcessCollisions, StandingOnALift) {
    for (int jump_step : {0, 3}) {
        auto s = testing::standing_state(100, 60);
        s.jump_step = jump_step;
        // Set beforehand, so the jumping case proves that the flag is cleared and not just left
        // alone.
        s.on_platform = 1;
        Entity lift = at(ObjectType::lift, 105, 80);
        lift.track_y = 82;
        s.entities = {lift};
        process_entity_collisions(s);
        EXPECT_EQ(s.on_platform, jump_step == 0 ? 1 : 0);
        // Standing, the player is set onto the lift at y 53. In mid-jump, step 3, the lift must
        // not pull him, so y stays 60.
        EXPECT_EQ(s.y, jump_step == 0 ? 53 : 60);
    }
}

}  // namespace
}  // namespace quorlix::systems
