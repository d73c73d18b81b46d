#include "systems/harness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/exe_builder.h"
#include "tests/systems/sim_fixtures.h"

namespace quorlix::systems {
namespace {

using prepare::ObjectRecord;

// A walking monster's parameter record: sprites 110-117, probes at the feet.
prepare::MonsterTable walker_table() {
    prepare::MonsterTable t;
    t.values = {16, 30, 20, 30, 0, 28, 0, 120, 110, 111, 119, 2, 0, 0, 1, 2, 3, 0, 1, 2, 3};
    return t;
}

// Level 1, screens 0 and 1 with a floor at row 170: a walking monster, a
// breakable block with hidden food behind it, a bonus box and a springboard.
HarnessLevel small_level() {
    MonsterTables monsters;
    monsters.primary[10] = walker_table();
    prepare::ObjectTable screens(2);
    screens[0] = {
        {10, {3, 1, 200, 141, 0, 0, 0, 0, 1, 0, 0, 0}},
        {3, {150, 150, 0}},
        {6, {130, 150, 1, 2}},
        {5, {60, 110, 0, 0, 0}},
    };
    screens[1] = {{37, {80, 153}}, {10, {0, 2, 240, 141, 0, 0, 0, 0, 0, 0, 0, 0}}};
    HarnessLevel level;
    level.level = 1;
    level.start_x = 20;
    level.start_y = 141;
    level.rng_seed = 1;
    return level_from_object_tables(level, screens, {}, {}, monsters, [](std::int32_t) {
        core::CollisionBitmap bitmap{};
        testing::add_floor(bitmap, 170);
        return bitmap;
    });
}

struct Hold {
    int ticks;
    core::FrameInputs in;
};

// Walk to the block, swing until it breaks and the food behind it shows,
// walk over the food, jump, meet the monster, swing at it, and walk off the
// right edge onto screen 1 and its springboard; then idle.
std::vector<core::FrameInputs> scripted_inputs(int ticks) {
    const auto right = testing::press(false, true, false, false, false);
    const auto swing = testing::press(false, false, false, false, true);
    const auto jump_right = testing::press(false, true, true, false, false);
    const Hold script[] = {
        {21, right}, {1, swing}, {2, {}},     {1, swing},      {2, {}},     {1, swing}, {2, {}},
        {1, swing},  {2, {}},    {8, right},  {1, jump_right}, {12, right}, {1, swing}, {3, {}},
        {1, swing},  {3, {}},    {30, right}, {10, {}},        {20, right},
    };
    std::vector<core::FrameInputs> inputs;
    for (const auto& hold : script)
        inputs.insert(inputs.end(), static_cast<std::size_t>(hold.ticks), hold.in);
    inputs.resize(static_cast<std::size_t>(ticks));
    return inputs;
}

std::string play(int ticks) {
    std::ostringstream out;
    const auto inputs = scripted_inputs(ticks);
    run_harness(small_level(), inputs, out);
    return out.str();
}

TEST(Harness, ShortScenarioMatchesTheRecordedOutput) {
    const std::string actual = play(120);
    const std::string golden_path = std::string(QUORLIX_SOURCE_DIR) + "/tests/systems/golden/level1_walk.txt";
    std::ifstream golden(golden_path);
    std::stringstream expected;
    expected << golden.rdbuf();
    if (actual != expected.str()) {
        std::ofstream(std::string(QUORLIX_BINARY_DIR) + "/level1_walk.actual.txt") << actual;
    }
    EXPECT_EQ(actual, expected.str())
        << "actual output written to level1_walk.actual.txt in the build folder";
}

TEST(Harness, FewHundredTicksAreStableFromRunToRun) {
    const std::string first = play(320);
    EXPECT_EQ(first, play(320));
    EXPECT_GT(std::count(first.begin(), first.end(), '\n'), 100);
}

TEST(Harness, ScreenChangeStoresAndRebindsEntities) {
    LevelHarness harness(small_level());
    auto& s = harness.state();
    s.x = 300;
    s.entities[1].counter = 1;  // the block takes a hit on screen 0
    core::FrameInputs right;
    right.right = 1;
    harness.step(right);
    ASSERT_EQ(s.screen, 1);
    EXPECT_EQ(s.x, 6);
    EXPECT_EQ(s.screen_changed, 0);
    EXPECT_EQ(s.screen_entered, 1);
    EXPECT_EQ(s.entities.front().type, ObjectType::springboard);
    s.x = 2;
    core::FrameInputs left;
    left.left = 1;
    harness.step(left);
    ASSERT_EQ(s.screen, 0);
    EXPECT_EQ(s.entities[1].counter, 1);
}

TEST(Harness, StoreKeysFollowTheSecretModeAlone) {
    struct Case {
        int screen;
        bool in_secret;
        int key;
    };
    const Case cases[] = {
        {0, false, 0}, {99, true, 99}, {106, false, 1006}, {101, true, 2001}, {100, false, 1000}};
    for (const auto& c : cases) EXPECT_EQ(screen_store_key(c.screen, c.in_secret), c.key) << c.screen;

    // A screen of 100 and above with neither flag (a respawn whose safe cave was lost) is a cave.
    auto level = small_level();
    level.screens[1003].entities = {core::Entity{}};
    level.screens[1003].entities[0].type = ObjectType::inert;
    LevelHarness harness(level);
    auto& s = harness.state();
    s.screen = 103;
    s.screen_changed = 1;
    harness.step({});
    ASSERT_EQ(s.entities.size(), 1U);
    EXPECT_EQ(s.entities[0].type, ObjectType::inert);
}

// Boarding the level-1 glider while a swing starts: the drawing shows the
// glider instead of the player and never reaches the weapon step, so the swing
// waits; a sheet without the glider sprite draws the player and counts it down.
TEST(Harness, SwingWaitsWhileTheGliderReplacesThePlayer) {
    for (const std::size_t sprites : {std::size_t{160}, std::size_t{116}}) {
        SCOPED_TRACE(sprites);
        HarnessLevel level;
        level.level = 1;
        level.start_screen = 9;
        level.start_x = 256;
        level.start_y = 140;
        level.object_sprites = sprites;
        testing::add_floor(level.screens[9].collision, 169);
        LevelHarness harness(level);
        harness.step(testing::press(false, true, false, false, true));
        ASSERT_EQ(harness.state().gliding, 1);
        const bool glider_drawn = sprites >= 117;
        EXPECT_EQ(harness.state().attack_phase, glider_drawn ? 2 : 1);
        harness.step({});
        EXPECT_EQ(harness.state().attack_phase, glider_drawn ? 2 : 0);
    }
}

TEST(Harness, ScreenChangeTakesTheDescentRequest) {
    // Level 3: leaving trunk screen 11 for the branch asks for the descent;
    // the screen change takes the request, so the player block (which a
    // quicksave stores) does not keep it.
    HarnessLevel level;
    level.level = 3;
    level.start_screen = 11;
    level.start_x = 80;
    level.start_y = 10;
    LevelHarness harness(level);
    harness.step({});
    ASSERT_EQ(harness.state().screen, 12);
    EXPECT_EQ(harness.state().descent_request, 0);
}

TEST(Harness, LevelEndStopsThePlay) {
    HarnessLevel level;
    level.level = 1;
    level.start_screen = 18;
    level.start_x = 250;
    level.start_y = 140;
    level.god = true;  // food 45
    testing::add_floor(level.screens[18].collision, 169);
    std::vector<core::FrameInputs> inputs(20, testing::press(false, true, false, false, false));
    const auto ticks = play_harness(level, inputs);
    ASSERT_FALSE(ticks.empty());
    EXPECT_LT(ticks.size(), 20U);
    EXPECT_TRUE(ticks.back().turn.level_done);
    EXPECT_EQ(ticks.back().screen, 19);
    for (std::size_t i = 0; i + 1 < ticks.size(); ++i) EXPECT_FALSE(ticks[i].turn.level_done);
}

}  // namespace
}  // namespace quorlix::systems

namespace quorlix::systems {
namespace {

TEST(Harness, PlaysALevelFromTheExecutableTables) {
    auto tables = test::minimal_exe_tables();
    tables.monsters[10384] = walker_table();  // type 10
    tables.objects[test::kLevel1Objects][0] = {{10, {3, 0, 150, 141, 0, 0, 0, 0, 1, 0, 0, 0}},
                                               {3, {60, 150, 0}}};
    tables.cave_sizes[5] = 200;
    test::ExeBuilder builder;
    builder.tables(tables);
    const auto exe = builder.build();
    HarnessLevel base;
    base.start_x = 20;
    base.start_y = 141;
    const auto level = level_from_exe(exe, test::kLevel1Objects, base, [](std::int32_t) {
        core::CollisionBitmap bitmap{};
        testing::add_floor(bitmap, 170);
        return bitmap;
    });
    EXPECT_EQ(level.tables.cave_sizes[5], 200);
    ASSERT_TRUE(level.screens.count(0));
    ASSERT_EQ(level.screens.at(0).entities.size(), 2U);
    EXPECT_EQ(level.screens.at(0).entities[0].base_sprite, 111);
    EXPECT_TRUE(level.screens.count(1000));  // cave 0
    EXPECT_TRUE(level.screens.count(2000));  // secret room 0

    LevelHarness harness(level);
    harness.state().hurt_timer = 0;  // skip the level-start grace
    for (int i = 0; i < 40; ++i) harness.step(testing::press(false, true, false, false, false));
    EXPECT_EQ(harness.state().screen, 0);
    EXPECT_LT(harness.state().energy, 10);  // walked into the monster
}

}  // namespace
}  // namespace quorlix::systems

namespace quorlix::systems {
namespace {

TEST(Harness, EnhancedLookOpensWithTheAppearingEffect) {
    auto level = small_level();
    level.enhanced = true;
    LevelHarness harness(level);
    const auto right = testing::press(false, true, false, false, false);
    int held = 0;
    while (harness.ticks() < 40 && harness.state().x == 20) {
        harness.step(right);
        held += harness.state().frame_held;
    }
    EXPECT_EQ(held, 15);
    EXPECT_GT(harness.state().x, 20);
}

}  // namespace
}  // namespace quorlix::systems
