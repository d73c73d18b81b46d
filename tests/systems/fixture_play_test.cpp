// Playing the synthetic game folder's levels through the headless driver,
// from the folder's own executable tables (object lists, monster records,
// cave sizes, secret scores, tile tables, level 3's cave layouts) and its
// tile shapes: every screen collides as the game binds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/game_tables.h"
#include "formats/dur.h"
#include "systems/harness.h"
#include "tests/support/exe_builder.h"
#include "tests/support/fixture_levels.h"
#include "tests/support/level_one_walker.h"
#include "tests/systems/sim_fixtures.h"

namespace quorlix::systems {
namespace {

struct Hold {
    int ticks;
    core::FrameInputs in;
};

std::vector<core::FrameInputs> script(std::initializer_list<Hold> holds) {
    std::vector<core::FrameInputs> out;
    for (const auto& h : holds) out.insert(out.end(), static_cast<std::size_t>(h.ticks), h.in);
    return out;
}

const auto kRight = testing::press(false, true, false, false, false);
const auto kLeft = testing::press(true, false, false, false, false);
const auto kSwing = testing::press(false, false, false, false, true);
const auto kJumpRight = testing::press(false, true, true, false, false);
const auto kDown = testing::press(false, false, false, true, false);
const core::FrameInputs kWait{};

// The folder's `level` as the harness plays it from `start`, with the
// folder's cave sizes and secret scores.
HarnessLevel folder_level(int level, HarnessLevel start) {
    const test::WorldPlan world = test::fixture_world();
    test::ExeBuilder builder;
    builder.tables(test::exe_tables_of(world));
    const auto exe = builder.build();
    start.level = level;
    return level_from_files(exe, world.level(level).object_table, start,
                            formats::parse_dur(test::dur_file(test::fixture_dur_table())));
}

using Ticks = std::vector<HarnessTick>;
using Shown = HarnessTick::Shown;

// Plays the folder's `level` from `start` and returns one record per tick.
Ticks play(int level, HarnessLevel start, const std::vector<core::FrameInputs>& inputs) {
    return play_harness(folder_level(level, std::move(start)), inputs);
}

HarnessLevel start_at(std::int32_t screen, std::int32_t x, std::int32_t y) {
    HarnessLevel start;
    start.start_screen = screen;
    start.start_x = x;
    start.start_y = y;
    return start;
}

// Index of the first tick from `from` on for which `holds` is true, or ticks.size().
template <typename Pred>
std::size_t find_tick(const Ticks& ticks, std::size_t from, Pred holds) {
    while (from < ticks.size() && !holds(ticks[from])) ++from;
    return from;
}

// The active entity `index` of a tick, when it has the given type.
std::optional<Shown> entity_of(const HarnessTick& t, std::size_t index, ObjectType type) {
    const auto e = t.entity(index);
    if (!e || e->type != type) return std::nullopt;
    return e;
}

bool any_of_type(const HarnessTick& t, ObjectType type) {
    return std::any_of(t.entities.begin(), t.entities.end(),
                       [type](const Shown& e) { return e.type == type; });
}

// Level 1 from its start: drop onto the floor, reveal the hidden food with a
// swing and pick it up, club the walking monster twice until it is stunned
// and collect it, jump onto the ledge, walk on into screen 1, where the
// thrower's item hurts, and club the thrower, which flees.
TEST(FixturePlay, LevelOneWalkJumpFoodMonsterAndNextScreen) {
    const auto inputs = script({{10, kWait},  // drop onto the floor
                                {8, kRight},  // to the hidden food at x 150
                                {1, kSwing},  // reveal it
                                {3, kWait},
                                {6, kRight},  // pick it up
                                {1, kSwing},  // knock the walker back
                                {11, kWait},
                                {1, kSwing},  // and again: stunned
                                {5, kWait},
                                {8, kRight},      // collect it
                                {1, kJumpRight},  // onto the ledge
                                {20, kRight},     // into screen 1
                                {26, kRight},     // under the thrower
                                {1, kSwing},      // club it
                                {10, kWait}});
    const Ticks ticks = play(1, start_at(0, 100, 66), inputs);
    EXPECT_EQ(ticks, play(1, start_at(0, 100, 66), inputs));
    ASSERT_EQ(ticks.size(), inputs.size());

    const auto food = find_tick(ticks, 0, [](const HarnessTick& t) { return t.food == 1; });
    ASSERT_LT(food, ticks.size());
    ASSERT_GT(food, 0U);
    EXPECT_EQ(ticks[food].score, 100);
    const auto revealed = entity_of(ticks[food - 1], 0, ObjectType::hidden_food);  // then taken
    ASSERT_TRUE(revealed);
    EXPECT_EQ(std::make_tuple(revealed->x, revealed->y, revealed->state), std::make_tuple(150, 151, 1));

    const auto walker = [](const HarnessTick& t) { return entity_of(t, 1, ObjectType::walker); };
    const auto in_state = [&](const HarnessTick& t, int state) {
        const auto e = walker(t);
        return e && e->state == state;
    };
    const auto stunned = find_tick(ticks, food, [&](const HarnessTick& t) { return in_state(t, 5); });
    ASSERT_LT(stunned, ticks.size());
    EXPECT_TRUE(std::any_of(ticks.begin() + static_cast<std::ptrdiff_t>(food),
                            ticks.begin() + static_cast<std::ptrdiff_t>(stunned),
                            [&](const HarnessTick& t) { return in_state(t, 4); }));
    const auto collected = find_tick(ticks, stunned, [](const HarnessTick& t) { return t.food == 2; });
    ASSERT_LT(collected + 1, ticks.size());
    EXPECT_EQ(ticks[collected].score, 200);
    EXPECT_TRUE(in_state(ticks[collected], 6));  // dead, gone on the next tick
    EXPECT_FALSE(any_of_type(ticks[collected + 1], ObjectType::walker));

    const auto jump = find_tick(ticks, collected, [](const HarnessTick& t) { return t.jump_step == 1; });
    ASSERT_LT(jump, ticks.size());
    EXPECT_EQ(ticks[jump].screen, 0);

    const auto next = find_tick(ticks, 0, [](const HarnessTick& t) { return t.screen == 1; });
    ASSERT_LT(next, ticks.size());
    EXPECT_GT(next, jump);
    EXPECT_EQ(std::make_pair(ticks[next].x, ticks[next].y), std::make_pair(6, 139));
    const auto thrower = entity_of(ticks[next], 3, ObjectType::item_thrower);
    ASSERT_TRUE(thrower);
    EXPECT_EQ(std::make_tuple(thrower->x, thrower->y, thrower->state), std::make_tuple(160, 120, 0));
    EXPECT_LT(find_tick(ticks, next, [](const HarnessTick& t) { return t.energy == 9; }),
              ticks.size());  // hit by a thrown item

    const HarnessTick& last = ticks.back();
    EXPECT_EQ(last.screen, 1);
    EXPECT_EQ(last.food, 2);
    EXPECT_EQ(last.score, 300);  // the thrower scores 100 as it flees
    const auto fleeing = entity_of(last, 3, ObjectType::item_thrower);
    ASSERT_TRUE(fleeing);
    EXPECT_EQ(fleeing->state, 3);
    EXPECT_EQ(fleeing->sprite, 94);
}

// The pit of level-1 screen 5 drops the player into secret room 0, whose
// items give the room's secret score and a food each; the lift at its left
// end throws the player back out to (100, 70) on screen 5.
TEST(FixturePlay, LevelOneSecretRoomThroughThePit) {
    const auto inputs = script({{12, kRight}, {10, kWait}, {45, kRight}, {60, kLeft}, {20, kWait}});
    const Ticks ticks = play(1, start_at(5, 6, 139), inputs);
    EXPECT_EQ(ticks, play(1, start_at(5, 6, 139), inputs));

    const auto room = find_tick(ticks, 0, [](const HarnessTick& t) { return t.screen == 100; });
    ASSERT_LT(room, ticks.size());
    EXPECT_LE(ticks[room].x, 104);
    EXPECT_EQ(ticks[room].y, 10);
    EXPECT_EQ(ticks[room].entity(0), (Shown{0, ObjectType::secret_item, 100, 152, 1, 61, true}));
    EXPECT_EQ(ticks[room].entity(4), (Shown{4, ObjectType::secret_item, 260, 152, 1, 61, true}));

    const auto all_items = find_tick(ticks, room, [](const HarnessTick& t) { return t.food == 5; });
    ASSERT_LT(all_items, ticks.size());
    EXPECT_EQ(ticks[all_items].screen, 100);
    EXPECT_EQ(ticks[all_items].score, 2500);  // 5 x secret score 0 (500)
    const auto lift = find_tick(ticks, all_items, [](const HarnessTick& t) { return t.y == 119; });
    ASSERT_LT(lift, ticks.size());
    EXPECT_EQ(ticks[lift].screen, 100);
    EXPECT_EQ(ticks[lift].jump_step, 1);

    const auto back = find_tick(ticks, room, [](const HarnessTick& t) { return t.screen == 5; });
    ASSERT_LT(back, ticks.size());
    EXPECT_EQ(std::make_pair(ticks[back].x, ticks[back].y), std::make_pair(100, 70));
    const HarnessTick& last = ticks.back();
    EXPECT_EQ(std::make_tuple(last.screen, last.x, last.y),
              std::make_tuple(5, 100, 139));  // clear of the pit
    EXPECT_EQ(last.score, 2500);
    EXPECT_EQ(last.food, 5);
}

// The pit is optional: a running jump from just before it clears it.
TEST(FixturePlay, LevelOnePitIsJumpedOver) {
    const auto inputs = script({{7, kRight}, {1, kJumpRight}, {12, kRight}});
    const Ticks ticks = play(1, start_at(5, 6, 139), inputs);
    ASSERT_EQ(ticks.size(), inputs.size());
    for (const auto& t : ticks) EXPECT_EQ(t.screen, 5) << harness_line(t);
    EXPECT_TRUE(std::any_of(ticks.begin(), ticks.end(), [](const HarnessTick& t) {
        return t.x >= 56 && t.x <= 72 && t.y < 139;  // in the air over the pit
    }));
    EXPECT_GT(ticks.back().x, 104);
    EXPECT_EQ(ticks.back().y, 139);
}

// Down on level 3's cave entrance: the entrance animation, then cave 1 at
// (86, 159) with its own hidden food; walking out on the left returns to the
// entrance, and the cave keeps what was taken when it is entered again.
TEST(FixturePlay, LevelThreeCaveAndBack) {
    const auto inputs = script({{8, kRight},  // onto the entrance at x 200
                                {1, kDown},   // enter
                                {6, kWait},
                                {2, kRight},  // to the food at x 100
                                {1, kSwing},  // reveal it
                                {3, kWait},
                                {7, kRight},  // pick it up, on to the food at x 140
                                {1, kSwing},  // reveal it
                                {3, kWait},
                                {8, kRight},  // pick it up
                                {18, kLeft},  // out of the cave on the left
                                {1, kDown},   // and in again
                                {8, kWait}});
    const Ticks ticks = play(3, start_at(1, 150, 139), inputs);
    EXPECT_EQ(ticks, play(3, start_at(1, 150, 139), inputs));

    const auto cave = find_tick(ticks, 0, [](const HarnessTick& t) { return t.screen == 101; });
    ASSERT_GE(cave, 3U);
    ASSERT_LT(cave, ticks.size());
    for (int k = 0; k < 3; ++k) {
        const auto& t = ticks[cave - 3 + static_cast<std::size_t>(k)];
        EXPECT_EQ(std::make_tuple(t.screen, t.x, t.y, t.sprite), std::make_tuple(1, 200, 139, 44 + k));
    }
    EXPECT_EQ(std::make_pair(ticks[cave].x, ticks[cave].y), std::make_pair(86, 159));
    EXPECT_EQ(ticks[cave].entities,
              (std::vector<Shown>{{0, ObjectType::hidden_food, 100, 171, 2, 64, false},
                                  {1, ObjectType::hidden_food, 140, 171, 2, 67, false}}));

    const auto fed = find_tick(ticks, cave, [](const HarnessTick& t) { return t.food == 2; });
    ASSERT_LT(fed, ticks.size());
    EXPECT_EQ(ticks[fed].screen, 101);
    EXPECT_EQ(ticks[fed].score, 200);

    const auto out_again = find_tick(ticks, fed, [](const HarnessTick& t) { return t.screen == 1; });
    ASSERT_LT(out_again, ticks.size());
    EXPECT_EQ(std::make_pair(ticks[out_again].x, ticks[out_again].y), std::make_pair(200, 139));
    const auto entrance = entity_of(ticks[out_again], 0, ObjectType::cave_entrance);
    ASSERT_TRUE(entrance);
    EXPECT_EQ(std::make_pair(entrance->x, entrance->y), std::make_pair(200, 139));

    const auto second_visit =
        find_tick(ticks, out_again, [](const HarnessTick& t) { return t.screen == 101; });
    ASSERT_LT(second_visit, ticks.size());
    EXPECT_FALSE(any_of_type(ticks[second_visit], ObjectType::hidden_food));
    EXPECT_EQ(ticks.back().screen, 101);
}

// The bonus box of level-1 screen 2 shows 16 ticks after the screen is
// bound; a swing while it wobbles sends its bonus rising for ten ticks, after
// which the bonus is granted and the box is gone.
TEST(FixturePlay, LevelOneBonusBox) {
    const auto inputs = script({{12, kRight}, {12, kWait}, {1, kSwing}, {20, kWait}});
    const Ticks ticks = play(1, start_at(2, 6, 139), inputs);
    EXPECT_EQ(ticks, play(1, start_at(2, 6, 139), inputs));

    const auto box = [](const HarnessTick& t) { return entity_of(t, 3, ObjectType::bonus_box); };
    const auto shown = find_tick(ticks, 0, [&](const HarnessTick& t) { return box(t) && box(t)->visible; });
    ASSERT_LT(shown, ticks.size());
    EXPECT_EQ(shown, 16U);
    EXPECT_EQ(box(ticks[shown]), (Shown{3, ObjectType::bonus_box, 100, 136, 0, 85, true}));
    const auto wobbling =
        find_tick(ticks, shown, [&](const HarnessTick& t) { return box(t) && box(t)->sprite == 88; });
    ASSERT_LT(wobbling, ticks.size());
    const auto bonus_rising = [&](const HarnessTick& t) {
        const auto b = box(t);
        const int bonus_sprites[] = {90, 81, 89, 130, 131, 139};
        return b && b->x == 70 &&
               std::count(std::begin(bonus_sprites), std::end(bonus_sprites), b->sprite) == 1;
    };
    const auto rising = find_tick(ticks, wobbling, bonus_rising);
    ASSERT_LT(rising, ticks.size());
    EXPECT_TRUE(ticks[rising - 1].attack_phase == 1 || ticks[rising - 2].attack_phase == 1);
    ASSERT_LT(rising + 10, ticks.size());
    EXPECT_TRUE(box(ticks[rising + 8]));
    EXPECT_FALSE(box(ticks[rising + 9]));
}

// Level 1 played from its start to its end on screen 18, which opens only
// with 45 food: the folder's level holds that much along the way.
TEST(FixturePlay, LevelOneEndsWithTheFoodItNeeds) {
    const auto run = [] {
        LevelHarness harness(folder_level(1, start_at(0, 100, 66)));
        test::LevelOneWalker player;
        Ticks ticks;
        std::vector<std::int32_t> screens;
        while (harness.ticks() < 4000 && harness.step(player.next(harness.state()))) {
            ticks.push_back(harness.record());
            if (screens.empty() || screens.back() != harness.state().screen) {
                screens.push_back(harness.state().screen);
            }
        }
        ticks.push_back(harness.record());
        return std::make_tuple(ticks, screens, harness.state());
    };
    const auto [ticks, screens, end] = run();
    EXPECT_EQ(ticks, std::get<0>(run()));
    EXPECT_EQ(end.level_done, 1);
    EXPECT_EQ(end.screen, 19);
    EXPECT_GE(end.food, 45);
    EXPECT_EQ(end.lives, 4) << end.score;  // no life lost, one won past 10000 points
    EXPECT_EQ(screens, (std::vector<std::int32_t>{0,  1,  2,  3,  4,  5,   100, 5,  6,  7,  8, 9,
                                                  10, 11, 12, 13, 14, 101, 14,  15, 16, 17, 18}));

    // Everything that gives food was taken: hidden food off the glider
    // screens, the walker and the items of both secret rooms.
    const test::WorldPlan world = test::fixture_world();
    std::int32_t food = 0;
    for (std::size_t s = 0; s < world.level(1).screens.size(); ++s) {
        if (s == 10 || s == 11) continue;
        for (const auto& o : world.level(1).screens[s].objects) {
            const auto type = core::object_type(o.type);
            food += type == ObjectType::hidden_food || type == ObjectType::walker ? 1 : 0;
        }
    }
    for (const auto& room : world.secret_rooms) food += static_cast<std::int32_t>(room.size());
    EXPECT_EQ(end.food, food);
}

}  // namespace
}  // namespace quorlix::systems
