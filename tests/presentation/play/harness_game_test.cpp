// The game's level loop and the simulation's headless harness make the same
// calls on the levels beyond the first: level 3 with its caves and the ride
// down the trunk, level 5, and the Enhanced look with its appearing step and,
// through a cave's exit, its vanishing one.
// The scripted player decides each tick in the loop; the
// harness is fed what it decided.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/object_type.h"
#include "core/rng.h"
#include "prepare/game_files.h"
#include "presentation/base/dev_switches.h"
#include "presentation/level/level_def.h"
#include "presentation/level/level_load.h"
#include "systems/harness.h"
#include "tests/presentation/play/loop_rig.h"
#include "tests/support/exe_builder.h"
#include "tests/support/fixture_game.h"
#include "tests/support/fixture_levels.h"
#include "tests/support/fixture_players.h"
#include "tests/support/state_image.h"
#include "tests/support/temp_dir.h"

namespace quorlix::presentation {
namespace {

using testing::fixture_folder;
using testing::loop_options;
using testing::LoopRig;

// Ticks a level may take here at most; the scripted player ends each sooner.
constexpr int kMaxTicks = 4000;

// What the loop went through, tick by tick: the state each tick started
// from, the generator's position there and the tick's inputs.
struct GamePlay {
    std::vector<std::string> images;
    std::vector<std::uint32_t> rng;
    std::vector<core::FrameInputs> inputs;
    PlayResult result = PlayResult::kQuit;
    int cave_ticks = 0;
    int descents = 0;  // level 3's screen 17 to screen 18
    int appear_ticks = 0;
    int vanish_ticks = 0;
    int far_exits = 0;  // out of a cave onto screen 1 beyond its entrance
};

// The scripted player, with a detour on level 3: down into the cave behind
// screen 1's entrance (x 193 to 207), along it and out again on its left,
// or, where the cave has an exit, on through it.
class CaveDetourPlayer {
public:
    CaveDetourPlayer(int internal, bool through_exit)
        : internal_(internal), through_exit_(through_exit), player_(internal) {}

    core::FrameInputs next(const core::SystemsState& s) {
        if (internal_ == 3 && !done_) {
            core::FrameInputs in{};
            if (s.screen >= 100 && s.in_secret == 0) {
                visited_ = true;
                // Along the cave for a while, then back out on its left.
                if (through_exit_ || ++cave_ticks_ < 20) {
                    in.right = 1;
                } else {
                    in.left = 1;
                }
                return in;
            }
            if (visited_) {
                done_ = true;
            } else if (s.screen == 1) {
                if (s.death_phase != 0 || s.cave_entry != 0) return in;
                if (s.x < 193) {
                    in.right = 1;
                } else if (s.x > 207) {
                    in.left = 1;
                } else if (s.y == test::kFloorY) {
                    in.down = 1;
                }
                return in;
            }
        }
        return player_.next(s);
    }

private:
    int internal_;
    bool through_exit_;
    test::PlatformPlayer player_;
    bool visited_ = false;
    bool done_ = false;
    int cave_ticks_ = 0;
};

GamePlay play_in_loop(const std::filesystem::path& folder, int display_level, int internal, bool enhanced,
                      bool through_exit) {
    GamePlay out;
    LoopRig rig;
    EXPECT_TRUE(rig.ok);
    if (!rig.ok) return out;
    GameOptions options = loop_options();
    options.game_dir = folder.string();
    options.enhanced = enhanced;
    options.hd_profile = "retro";  // as start-up fills it in
    // The drawing only reads the run, so its size changes nothing compared
    // here; the smallest HD picture keeps thousands of ticks quick.
    options.render_scale = 2;
    options.play_frames = kMaxTicks;
    options.dev = read_dev_switches();
    CaveDetourPlayer player(internal, through_exit);
    std::int32_t last_screen = -1;
    const LevelInputHook seen = [&](const systems::LevelRun& run, core::FrameInputs& in) {
        const core::SystemsState& s = run.state();
        out.images.push_back(test::state_image(s));
        out.rng.push_back(run.rng().state);
        in = player.next(s);
        out.inputs.push_back(in);
        if (s.screen >= 100 && s.in_secret == 0) ++out.cave_ticks;
        if (s.appear_timer > 0) ++out.appear_ticks;
        if (s.vanish_timer > 0) ++out.vanish_ticks;
        if (internal == 3 && last_screen == 17 && s.screen == 18) ++out.descents;
        if (last_screen >= 100 && s.screen == 1 && s.x >= 232) ++out.far_exits;
        last_screen = s.screen;
    };
    rig.carried.rng = core::Rng{};
    out.result = run_platform_level(options, display_level, internal, rig.carried, rig.pipe, rig.input,
                                    std::nullopt, seen)
                     .result;
    return out;
}

// Where two state images first differ, for a readable failure.
std::string first_difference(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
           ", first difference at byte " + std::to_string(i);
}

// The harness started as the loop starts the level: the same files, a fresh
// generator, the carried lives and score of a first level, the look.
systems::LevelHarness harness_for(const std::filesystem::path& folder, int internal, bool enhanced) {
    Loaded files;
    EXPECT_TRUE(load_level(folder, files, internal, 0));
    systems::HarnessLevel start;
    start.level = internal;
    start.start_x = files.def.start_x;
    start.start_y = files.def.start_y;
    start.lives = CarriedState{}.lives;
    start.score = CarriedState{}.score;
    start.enhanced = enhanced;
    start.object_sprites = files.assets.object_sprites.size();
    start.hud_shown = true;  // the level's font is there: the tick shows the game's HUD
    const std::vector<std::uint8_t> exe = prepare::load_game_executable(folder);
    return systems::LevelHarness(systems::level_from_files(exe, files.def.object_table, start, files.shapes));
}

// Levels by their internal number (the trunk is level 3's, the glider level
// 5's), played as the sequence shows them.
struct Case {
    const char* name;
    int display_level;
    bool enhanced;
    bool cave_exit = false;  // level 3's cave leads back to screen 1 beyond its entrance
};

// The fixture game with an exit at the far end of level 3's cave, which
// puts the player down on screen 1 right of the entrance. The archives are
// the fixture's own; only the executable's tables change.
void write_game_with_cave_exit(const std::filesystem::path& dir) {
    test::WorldPlan world = test::fixture_world();
    const auto cave_exit = static_cast<std::uint16_t>(core::type_number(core::ObjectType::cave_exit));
    world.caves.at(1).push_back({cave_exit, {1, 240, static_cast<std::int16_t>(test::kFloorY)}});
    testing::write_changed_game(dir, [&](test::FixtureGame& game) {
        game.tables = test::exe_tables_of(world);
        game.exe = test::ExeBuilder().tables(game.tables).build();
    });
}

class HarnessAndGame : public ::testing::TestWithParam<Case> {};

TEST_P(HarnessAndGame, GoThroughTheSameStatesTickByTick) {
    const Case c = GetParam();
    const int internal = internal_level_of(c.display_level).value_or(1);
    test::TempDir dir;
    std::filesystem::path folder = fixture_folder();
    if (c.cave_exit) {
        write_game_with_cave_exit(dir.path());
        folder = dir.path();
    }
    const GamePlay game = play_in_loop(folder, c.display_level, internal, c.enhanced, c.cave_exit);
    ASSERT_EQ(game.result, PlayResult::kDone) << "the scripted player finishes the level";
    ASSERT_GT(game.images.size(), 300U);
    if (internal == 3) {
        EXPECT_GT(game.cave_ticks, 10) << "the play goes through caves";
        EXPECT_EQ(game.far_exits, c.cave_exit ? 1 : 0) << "the cave's exit puts the player beyond its entrance";
        EXPECT_EQ(game.descents, 1) << "the play rides the trunk down";
    }
    // The appearing step opens every Enhanced level; the vanishing one comes
    // before a cave's exit puts the player back outside.
    if (c.enhanced) {
        EXPECT_GT(game.appear_ticks, 0) << "the player appears";
        EXPECT_EQ(game.vanish_ticks > 0, c.cave_exit) << "the player vanishes at a cave's exit, and only there";
    }

    systems::LevelHarness harness = harness_for(folder, internal, c.enhanced);
    for (std::size_t tick = 0; tick < game.images.size(); ++tick) {
        const std::string image = test::state_image(harness.state());
        ASSERT_TRUE(image == game.images[tick])
            << "before tick " << tick + 1 << ": " << first_difference(image, game.images[tick]);
        ASSERT_EQ(harness.run().rng().state, game.rng[tick]) << "before tick " << tick + 1;
        harness.step(game.inputs[tick]);
    }
    EXPECT_TRUE(harness.finished());
    EXPECT_EQ(harness.state().level_done, 1);
}

INSTANTIATE_TEST_SUITE_P(Levels, HarnessAndGame,
                         ::testing::Values(Case{"Level3Classic", 5, false}, Case{"Level5Classic", 3, false},
                                           Case{"Level1Enhanced", 1, true}, Case{"Level3Enhanced", 5, true},
                                           Case{"Level3ClassicCaveExit", 5, false, true},
                                           Case{"Level3EnhancedCaveExit", 5, true, true}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace quorlix::presentation
