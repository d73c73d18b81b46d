// Playing level 1 of the synthetic game folder's executable through the
// headless driver: the level's own object lists and monster records, with
// collision bitmaps made from the fixture tile set's solid rows.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/game_tables.h"
#include "systems/harness.h"
#include "tests/support/exe_builder.h"
#include "tests/support/fixture_levels.h"
#include "tests/support/fixture_tiles.h"
#include "tests/systems/sim_fixtures.h"

namespace quorlix::systems {
namespace {

core::CollisionBitmap collision_of(const test::ScreenPlan& screen) {
    core::CollisionBitmap bitmap{};
    for (const auto& t : screen.tiles) {
        const auto spec = test::fixture_tile(t.tile);
        for (int row = 0; row < spec.solid_rows; ++row) {
            for (int dx = 0; dx < spec.width; ++dx) core::set_solid(bitmap, t.x + dx, t.y + row);
        }
    }
    return bitmap;
}

// Level 1 with food behind a club swing, a walking monster and a thrower on screen 0.
test::WorldPlan world_with_level1_content() {
    auto world = test::fixture_world();
    auto& screen0 = world.level(1).screens[0];
    screen0.object(6, {150, 151, 2});                              // hidden food, floor at 168
    screen0.object(10, {3, 0, 250, 139, 0, 0, 0, 0, 1, 0, 0, 0});  // walking, facing left
    screen0.object(14, {0, 280, 130, 0, 0, 0});                    // a thrower
    prepare::MonsterTable walker;
    walker.values = {16, 30, 20, 30, 0, 28, 0, 120, 110, 111, 119, 2, 0, 0, 1, 2, 3, 0, 1, 2, 3};
    world.monsters[10384] = walker;
    return world;
}

std::vector<core::FrameInputs> level1_script() {
    const auto right = testing::press(false, true, false, false, false);
    const auto swing = testing::press(false, false, false, false, true);
    const auto jump = testing::press(false, true, true, false, false);
    struct Hold {
        int ticks;
        core::FrameInputs in;
    };
    const Hold script[] = {{20, right}, {1, swing}, {2, {}},    {1, swing}, {2, {}},
                           {6, right},  {1, swing}, {3, {}},    {1, swing}, {3, {}},
                           {1, swing},  {3, {}},    {4, right}, {1, jump},  {70, right}};
    std::vector<core::FrameInputs> out;
    for (const auto& h : script) out.insert(out.end(), static_cast<std::size_t>(h.ticks), h.in);
    return out;
}

std::string play_level1(const test::WorldPlan& world) {
    test::ExeBuilder builder;
    builder.tables(test::exe_tables_of(world));
    const auto exe = builder.build();
    HarnessLevel base;
    base.level = 1;
    base.start_x = 40;
    base.start_y = 100;
    const auto level = level_from_exe(exe, world.level(1).object_table, base, [&](std::int32_t key) {
        const auto& plan = world.level(1);
        return key >= 0 && key < static_cast<std::int32_t>(plan.screens.size())
                   ? collision_of(plan.screens[static_cast<std::size_t>(key)])
                   : core::CollisionBitmap{};
    });
    std::ostringstream out;
    const auto inputs = level1_script();
    run_harness(level, inputs, out);
    return out.str();
}

TEST(FixturePlay, Level1WalkJumpFoodMonsterAndNextScreen) {
    const core::GameTables saved = core::g_tables;
    const auto world = world_with_level1_content();
    const std::string first = play_level1(world);
    EXPECT_EQ(first, play_level1(world));

    // The food and the stunned monster each give one food; collecting the
    // monster scores 100 on top of the food's 100; the thrower's item hurts.
    const auto last_start = first.rfind('\n', first.size() - 2) + 1;
    const std::string last = first.substr(last_start);
    EXPECT_NE(last.find("scr=1 "), std::string::npos) << last;
    EXPECT_NE(last.find(" fo=2 "), std::string::npos) << last;
    EXPECT_NE(last.find(" sc=200 "), std::string::npos) << last;
    EXPECT_NE(last.find(" en=9 "), std::string::npos) << last;
    core::g_tables = saved;
}

}  // namespace
}  // namespace quorlix::systems
