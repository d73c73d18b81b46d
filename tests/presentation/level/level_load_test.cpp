/*
 * Loads levels from the synthetic game folder, or from an edited copy of it, and checks what the
 * record holds afterwards. A load fills the art, the tables and the player block, files entity
 * lists in a store by key, and binds the start screen, whose list then lives in the state while
 * its store entry is empty. A missing required file gives a false result, a missing optional one
 * leaves its member empty, and a damaged one gives a failure with a printable line. The start
 * screen and an optional start position text are arguments of the load.
 */
#include "presentation/level/level_load.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "core/game_tables.h"
#include "formats/pc1.h"
#include "prepare/exe_caves.h"
#include "systems/level_run.h"
#include "tests/presentation/level/level_fixture.h"
#include "tests/support/pc1_writer.h"
#include "tests/support/scoped_env.h"

namespace quorlix::presentation {
namespace {

using testing::fixture_folder;
using testing::remove_member;
using testing::write_changed_game;

using test::ScopedEnv;

TEST(LevelLoad, BossAndUnknownLevelsGiveFalseAndChangeNothing) {
    // 2, 4 and 6 lie between the levels loaded elsewhere in these tests, and 0, 8 and -1 lie
    // outside 1 to 7. Each gets a new record with lives preset to 7, so the checks show a refused
    // load leaving that value and the defaults, such as x 40 and store key -1, in place.
    for (int level : {2, 4, 6, 0, 8, -1}) {
        Loaded loaded;
        loaded.state().lives = 7;
        EXPECT_FALSE(load_level(fixture_folder(), loaded, level, 0)) << level;
        EXPECT_EQ(loaded.def.level, 0);
        EXPECT_TRUE(loaded.screen_store().empty());
        EXPECT_TRUE(loaded.font.empty());
        EXPECT_EQ(loaded.store_key(), -1);
        EXPECT_EQ(loaded.state().lives, 7);
        EXPECT_EQ(loaded.state().level, 1);
        EXPECT_EQ(loaded.state().x, 40);
    }
}

TEST(LevelLoad, LevelOneLoadsItsFilesAndBindsTheStartScreen) {
    // Clears a start position the surrounding environment might hold, since the test expects the
    // fixture's own 100, 66.
    ScopedEnv xy("QUORLIX_START_XY", std::nullopt);
    const test::FixtureGame& game = testing::base_game();
    Loaded level;
    // Values a load would not produce by itself, set beforehand so that the checks below can tell
    // the fields it keeps from the ones it resets.
    level.state().lives = 6;
    level.state().prev_x = 11;
    level.state().climb_bottom = 150;
    level.state().filler_141[0] = 9;
    level.state().score = 4200;
    ASSERT_TRUE(load_level(fixture_folder(), level, 1, 0));

    EXPECT_EQ(level.def.level, 1);
    EXPECT_EQ(level.def.tile_mat, "ELEML1.MAT");
    // The expected counts come from decoding the same fixture members here, so they follow the
    // fixture when its art changes.
    EXPECT_EQ(level.font.size(),
              formats::load_mat_sprites(game.find("CHARSET1.MAT")->plain, "CHARSET1.MAT").size());
    EXPECT_EQ(level.tile_sprites.size(),
              formats::load_mat_sprites(game.find("ELEML1.MAT")->plain, "x").size());
    EXPECT_FALSE(level.cave_sprites.empty());
    // The separate level 3 cave art is empty after loading level 1; the cave test finds it filled
    // after loading level 3.
    EXPECT_TRUE(level.l3_cave_sprites.empty());
    EXPECT_FALSE(level.assets.object_sprites.empty());
    EXPECT_EQ(level.assets.background.width, 320);
    // 320 pixels by 9 rows by 4 bytes is 11520.
    EXPECT_EQ(level.assets.top_strip.size(), 11520U);
    EXPECT_EQ(level.shapes.size(), 40U);
    // Screens are numbered from 0, so 19 of them end at 18, the number the start screen test
    // clamps to.
    EXPECT_EQ(level.tiles.screens.size(), 19U);
    EXPECT_EQ(level.objects.screens.size(), 19U);
    EXPECT_EQ(level.objects.caves.size(), game.tables.objects.at(prepare::kCaveObjectTable).size());
    EXPECT_EQ(level.objects.secrets.size(), 2U);
    EXPECT_EQ(level.state().tables.cave_sizes[0], prepare::kDefaultCaveSize);

    // The player block: the start point, the reset words and the kept ones.
    const auto& s = level.state();
    EXPECT_EQ(s.x, 100);
    EXPECT_EQ(s.y, 66);
    EXPECT_EQ(s.jump_profile, 20);
    EXPECT_EQ(s.hurt_timer, 40);
    EXPECT_EQ(s.energy, 10);
    // The checkpoint begins as a copy of the start point. The start position test relies on this
    // to show that moving the player leaves it alone.
    EXPECT_EQ(s.safe_x, 100);
    EXPECT_EQ(s.safe_y, 66);
    EXPECT_EQ(s.safe_screen, 0);
    EXPECT_EQ(s.safe_cave, -1);
    EXPECT_EQ(s.safe_secret, -1);
    EXPECT_EQ(s.sprite, 0);
    EXPECT_EQ(s.lives, 6);
    EXPECT_EQ(s.prev_x, 11);
    EXPECT_EQ(s.climb_bottom, 150);
    EXPECT_EQ(s.filler_141[0], 9);
    EXPECT_EQ(s.score, 4200);  // left to the caller
    EXPECT_EQ(s.level, 1);
    EXPECT_EQ(s.frame_counter, 1);
    EXPECT_EQ(s.intro_countdown, 17);

    // Screen 0 is bound: its list is out of the store, whose entry stays empty.
    EXPECT_EQ(s.screen, 0);
    EXPECT_EQ(level.store_key(), 0);
    ASSERT_TRUE(level.screen_store().count(0));
    EXPECT_TRUE(level.screen_store().at(0).empty());
    EXPECT_EQ(s.entities.size(), level.objects.screens[0].size());
    EXPECT_FALSE(level.assets.tiles.empty());
    // With a background picture present, its palette becomes the level's palette.
    EXPECT_EQ(level.assets.palette, level.assets.background.palette);
}

TEST(LevelLoad, LoadingAgainIntoTheSameRecordStartsFromFreshEntities) {
    Loaded level;
    ASSERT_TRUE(load_level(fixture_folder(), level, 1, 0));
    const auto spawned = level.state().entities.size();
    ASSERT_GT(spawned, 0U);
    // Spoiled on purpose: if the second load kept the bound list, x 3 and active 0 would still be
    // there. The entity count must match as well, so nothing is appended to the old list.
    level.state().entities.front().x = 3;
    level.state().entities.front().active = 0;
    ASSERT_TRUE(load_level(fixture_folder(), level, 1, 0));
    ASSERT_EQ(level.state().entities.size(), spawned);
    EXPECT_NE(level.state().entities.front().x, 3);
    EXPECT_EQ(level.state().entities.front().active, 1);
    EXPECT_TRUE(level.screen_store().at(0).empty());
}

TEST(LevelLoad, CavesAndSecretRoomsAreStoredUnderTheStoreKeyFunctionsKeys) {
    Loaded level;
    ASSERT_TRUE(load_level(fixture_folder(), level, 3, 0));
    ASSERT_FALSE(level.objects.caves.empty());
    ASSERT_FALSE(level.objects.secrets.empty());
    // Caves and secret rooms share the screen numbers from 100 up, and the flag given to
    // screen_store_key separates them. Index 1 is screen 101 in both cases, stored under 1001 as a
    // cave and under 2001 as a secret room.
    for (std::size_t i = 0; i < level.objects.caves.size(); ++i) {
        const auto screen = static_cast<std::int32_t>(100 + i);
        EXPECT_EQ(systems::screen_store_key(screen, false), static_cast<std::int32_t>(1000 + i));
        ASSERT_TRUE(level.screen_store().count(static_cast<std::int32_t>(1000 + i)));
        EXPECT_EQ(level.screen_store().at(static_cast<std::int32_t>(1000 + i)).size(),
                  level.objects.caves[i].size());
    }
    for (std::size_t i = 0; i < level.objects.secrets.size(); ++i) {
        const auto screen = static_cast<std::int32_t>(100 + i);
        EXPECT_EQ(systems::screen_store_key(screen, true), static_cast<std::int32_t>(2000 + i));
        ASSERT_TRUE(level.screen_store().count(static_cast<std::int32_t>(2000 + i)));
        EXPECT_EQ(level.screen_store().at(static_cast<std::int32_t>(2000 + i)).size(),
                  level.objects.secrets[i].size());
    }
    // Both tables list index 1; each keeps its own list.
    ASSERT_GT(level.objects.caves.size(), 1U);
    ASSERT_GT(level.objects.secrets.size(), 1U);
    EXPECT_EQ(core::type_number(level.screen_store().at(1001).front().type),
              level.objects.caves[1].front().type);
    EXPECT_EQ(core::type_number(level.screen_store().at(2001).front().type),
              level.objects.secrets[1].front().type);
    // 19 is the number of ordinary screens. If two lists shared a key, the store would be smaller
    // than this sum.
    EXPECT_EQ(level.screen_store().size(), 19 + level.objects.caves.size() + level.objects.secrets.size());
    EXPECT_FALSE(level.l3_cave_sprites.empty());
    EXPECT_FALSE(level.l3_caves.first.empty());
    EXPECT_TRUE(level.assets.background.pixels.empty());
}

TEST(LevelLoad, MissingRequiredFilesGiveFalse) {
    const std::pair<int, const char*> cases[] = {
        {1, "CHARSET1.MAT"}, {1, "L1SPR.MAT"}, {1, "ELEML1.MAT"}, {1, "LEVEL1.DUR"},
        {3, "ELEML3B.MAT"},  {5, "GROT5.MAT"}, {7, "LEVEL7.DUR"},
    };
    // Not a structured binding: clang 14 cannot capture one in the lambda below.
    for (const auto& c : cases) {
        const int level = c.first;
        const char* member = c.second;
        SCOPED_TRACE(member);
        test::TempDir dir;
        // One file is removed from an otherwise complete game, so the false result comes from that
        // file alone.
        write_changed_game(dir.path(), [&](test::FixtureGame& g) { remove_member(g, member); });
        Loaded loaded;
        EXPECT_FALSE(load_level(dir.path(), loaded, level, 0));
    }
    test::TempDir empty;
    Loaded loaded;
    EXPECT_FALSE(load_level(empty.path(), loaded, 1, 0));
}

TEST(LevelLoad, MissingOptionalFilesLeaveTheirMembersEmpty) {
    test::TempDir dir;
    write_changed_game(dir.path(), [](test::FixtureGame& g) {
        // All four go at once and both levels load from the same folder. FOND7.PC1 feeds the top
        // strip of level 1, as the strip test shows by replacing it.
        for (const char* name : {"FOND1.PC1", "GROT1.MAT", "GROT3.MAT", "FOND7.PC1"}) remove_member(g, name);
    });
    Loaded one;
    ASSERT_TRUE(load_level(dir.path(), one, 1, 0));
    EXPECT_TRUE(one.assets.background.pixels.empty());
    EXPECT_TRUE(one.cave_sprites.empty());
    EXPECT_TRUE(one.assets.top_strip.empty());
    Loaded three;
    ASSERT_TRUE(load_level(dir.path(), three, 3, 0));
    EXPECT_TRUE(three.l3_cave_sprites.empty());
    EXPECT_TRUE(three.cave_sprites.empty());
}

TEST(LevelLoad, ADamagedFileFailsNamingTheGameFileAndTheReason) {
    test::TempDir dir;
    write_changed_game(dir.path(), [](test::FixtureGame& g) {
        for (auto& a : g.archives) {
            for (auto& m : a.members) {
                // Cut to 100 bytes, the file is present but too short, which must be told apart
                // from a missing one: the result carries a failure that names the archive, the
                // folder and the entry.
                if (m.name == "LEVEL1.DUR") m.plain.resize(100);
            }
        }
    });
    Loaded level;
    const Result<> loaded = load_level(dir.path(), level, 1, 0);
    ASSERT_FALSE(loaded);
    const std::string line = loaded.failure().line();
    // The archive that holds the entry is the file to copy again.
    EXPECT_EQ(line.rfind("game: FILESB.CUR in " + dir.path().string() + " is damaged: LEVEL1.DUR: ", 0), 0U)
        << line;
    EXPECT_FALSE(loaded.reason().empty());
}

TEST(LevelLoad, TopStripKeepsTheFirstPixelsColourClear) {
    test::Pc1Picture fond{320, 200, 4, test::vga_palette({{0, 0, 0}, {63, 0, 0}, {0, 63, 0}}), {}};
    // Colour 2 fills the picture, pixel (0, 0) included, so it is the colour that turns clear. The
    // loop then puts colour 1 in row 4 at x 0, 3, 6 and so on.
    fond.pixels.assign(320 * 200, 2);
    for (int x = 0; x < 320; x += 3) fond.pixels[static_cast<std::size_t>(320 * 4 + x)] = 1;
    fond.pixels[7] = 12;  // beyond the three-colour palette
    // Builds a game with FOND7.PC1 replaced by `picture` and returns the strip by value, because
    // the record and the folder end with the call. The load must succeed even when the picture is
    // unusable for a strip.
    auto with_fond = [&](const test::Pc1Picture& picture) {
        test::TempDir dir;
        write_changed_game(dir.path(), [&](test::FixtureGame& g) {
            for (auto& a : g.archives) {
                for (auto& m : a.members) {
                    if (m.name == "FOND7.PC1") m.plain = test::pc1_file(picture, true);
                }
            }
        });
        Loaded level;
        EXPECT_TRUE(load_level(dir.path(), level, 1, 0));
        return level.assets.top_strip;
    };
    const auto strip = with_fond(fond);
    ASSERT_EQ(strip.size(), 11520U);
    auto pixel = [&](int x, int y) {
        const auto at = static_cast<std::size_t>((y * 320 + x) * 4);
        return std::array<int, 4>{strip[at], strip[at + 1], strip[at + 2], strip[at + 3]};
    };
    EXPECT_EQ(pixel(1, 0), (std::array<int, 4>{0, 0, 0, 0}));
    // Palette values run from 0 to 63 and are widened to 0 to 255, so the 63 of colour 1 gives a
    // red of 255.
    EXPECT_EQ(pixel(0, 4), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(1, 4), (std::array<int, 4>{0, 0, 0, 0}));
    // Index 12 differs from the clear colour, so the pixel is opaque, and having no palette entry
    // it is black.
    EXPECT_EQ(pixel(7, 0), (std::array<int, 4>{0, 0, 0, 255}));

    // One column short of 320 here, and 8 rows below where the strip has 9: either leaves the
    // strip empty.
    test::Pc1Picture narrow = fond;
    narrow.width = 319;
    narrow.pixels.assign(319 * 200, 1);
    EXPECT_TRUE(with_fond(narrow).empty());
    test::Pc1Picture short_picture = fond;
    short_picture.height = 8;
    short_picture.pixels.assign(320 * 8, 1);
    EXPECT_TRUE(with_fond(short_picture).empty());
}

TEST(LevelLoad, StartScreenIsClampedToTheLastScreenWithANote) {
    ScopedEnv xy("QUORLIX_START_XY", std::nullopt);
    // Each row holds the start asked for, the screen bound and the intro countdown. Starts at or
    // below 0 bind screen 0 with the countdown at 17; later screens begin with 0. Anything above
    // 18 binds 18, up to the largest int.
    const std::tuple<int, int, int> cases[] = {{0, 0, 17},  {-3, 0, 17}, {4, 4, 0},
                                               {18, 18, 0}, {19, 18, 0}, {2147483647, 18, 0}};
    for (const auto& [start, bound, countdown] : cases) {
        Loaded level;
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(load_level(fixture_folder(), level, 1, start));
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(level.state().screen, bound) << start;
        EXPECT_EQ(level.store_key(), bound);
        EXPECT_EQ(level.state().intro_countdown, countdown) << start;
        // The start exceeds the bound screen only when it was cut at the upper end. -3 is raised
        // to 0 silently, and 18 is itself the last screen, so neither writes a note.
        EXPECT_EQ(err, start > bound ? "quorlix: --start-screen " + std::to_string(start) +
                                           " is past the last screen of level 1 \xE2\x80\x94 starting on "
                                           "screen 18\n"
                                     : "")
            << start;
    }
}

TEST(LevelLoad, StartPositionSwitch) {
    // Spaces, tabs, carriage returns and newlines around the numbers are accepted, and so is a
    // plus sign; a vertical tab is not. Two numbers and one comma must make up the whole text, and
    // 99999999999 is refused because it does not fit an int.
    const std::pair<const char*, std::optional<std::pair<int, int>>> cases[] = {
        {"10,20", std::pair{10, 20}},
        {"150, 90 ", std::pair{150, 90}},
        {" -5,+7\r\n", std::pair{-5, 7}},
        {"12,3\t", std::pair{12, 3}},
        {"10x,20", std::nullopt},
        {"10,20y", std::nullopt},
        {"10,", std::nullopt},
        {",20", std::nullopt},
        {"10 20", std::nullopt},
        {"", std::nullopt},
        {"10,20,30", std::nullopt},
        {"99999999999,1", std::nullopt},
        {"10,20\v", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parse_start_xy(text), expected) << '"' << text << '"';

    Loaded level;
    ASSERT_TRUE(load_level(fixture_folder(), level, 1, 0, "150, 90 "));
    EXPECT_EQ(level.state().x, 150);
    EXPECT_EQ(level.state().y, 90);
    EXPECT_EQ(level.state().safe_x, 100);  // the checkpoint stays at the start point
    EXPECT_EQ(level.state().safe_y, 66);
    Loaded other;
    // Text that does not parse leaves the load successful and the player at the fixture's start
    // point.
    ASSERT_TRUE(load_level(fixture_folder(), other, 1, 0, "letters,1"));
    EXPECT_EQ(other.state().x, 100);
}

}  // namespace
}  // namespace quorlix::presentation
