// The synthetic game folder: complete for the file checks, every member the
// program loads present and decodable, every executable table readable, the
// levels walkable, and the same bytes on every run.
#include "tests/support/fixture_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <memory>
#include <string>
#include <vector>

#include "formats/cur.h"
#include "formats/dur.h"
#include "formats/mat.h"
#include "formats/mdi.h"
#include "formats/mdi_midi.h"
#include "formats/pc1.h"
#include "formats/voc.h"
#include "prepare/exe_tables.h"
#include "prepare/game_archives.h"
#include "prepare/game_files.h"
#include "tests/support/fixture_art.h"
#include "tests/support/temp_dir.h"

namespace quorlix {
namespace {

namespace fs = std::filesystem;
using formats::Bytes;

// One folder for the whole suite: writing it is the slow part.
class FixtureGameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<test::TempDir>();
        test::write_fixture_game(dir_->path());
        game_ = std::make_unique<test::FixtureGame>(test::build_fixture_game());
        archives_ = std::make_unique<prepare::GameArchives>(dir_->path());
    }
    static void TearDownTestSuite() {
        archives_.reset();
        game_.reset();
        dir_.reset();
    }

    static const Bytes& member(const std::string& name) {
        static const Bytes kNone;
        const auto it = archives_->members.find(name);
        return it == archives_->members.end() ? kNone : it->second;
    }

    static inline std::unique_ptr<test::TempDir> dir_;
    static inline std::unique_ptr<test::FixtureGame> game_;
    static inline std::unique_ptr<prepare::GameArchives> archives_;
};

TEST_F(FixtureGameTest, FolderIsCompleteAndEveryArchiveOpens) {
    const prepare::GameFiles files = prepare::detect_game_files(dir_->path());
    EXPECT_TRUE(files.complete());
    EXPECT_EQ(files.problems(), "");
    EXPECT_EQ(archives_->errors, "");
    EXPECT_EQ(prepare::load_game_executable(dir_->path()), game_->exe);
}

TEST_F(FixtureGameTest, PicturesAreFullScreenWithSixteenColours) {
    for (const char* name : {"FOND1.PC1", "FOND5.PC1", "FOND7.PC1", "RING.PC1", "ZARVO.PC1", "TITRE1.PC1",
                             "TITRE2.PC1", "BULLE.PC1", "THEEND.PC1", "COOL3.PC1"}) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(member(name).empty());
        const formats::Pc1Image pic = formats::parse_pc1(member(name));
        EXPECT_EQ(pic.width, 320);
        EXPECT_EQ(pic.height, 200);
        EXPECT_EQ(pic.palette.size(), 16U);
        // A flat picture would hide what is drawn where.
        EXPECT_GT(
            std::count_if(pic.pixels.begin(), pic.pixels.end(), [&](auto p) { return p != pic.pixels[0]; }),
            1000);
    }
    // FOND7's top rows key on the first pixel's colour, so they must hold something else too.
    const formats::Pc1Image fond7 = formats::parse_pc1(member("FOND7.PC1"));
    EXPECT_TRUE(std::any_of(fond7.pixels.begin(), fond7.pixels.begin() + 320 * 9,
                            [&](auto p) { return p != fond7.pixels[0]; }));
}

// Each sheet holds at least the sprites the loaders and renderers index.
TEST_F(FixtureGameTest, SheetsHoldTheSpritesTheCodeIndexes) {
    struct Sheet {
        const char* name;
        std::size_t at_least;
    };
    const Sheet sheets[] = {
        {"L1SPR.MAT", 154}, {"L3SPR.MAT", 154}, {"L5SPR.MAT", 154}, {"L7SPR.MAT", 154},  // ambusher 153
        {"ELEML1.MAT", 40}, {"ELEML5.MAT", 40}, {"ELEML7.MAT", 40}, {"ELEML3.MAT", 1},  {"ELEML3B.MAT", 1},
        {"GROT1.MAT", 2},   {"GROT5.MAT", 2},   {"GROT3.MAT", 1},   {"L2SPR.MAT", 62},  {"L4SPR.MAT", 62},
        {"L6SPR.MAT", 62},  {"ELEML2.MAT", 1},  {"H1.MAT", 1},      {"H2.MAT", 1},      {"H3.MAT", 1},
        {"H4.MAT", 1},      {"COOL2.MAT", 1},
    };
    for (const Sheet& s : sheets) {
        SCOPED_TRACE(s.name);
        const auto sprites = formats::load_mat_sprites(member(s.name), s.name);
        EXPECT_GE(sprites.size(), s.at_least);
        for (const formats::Sprite& sprite : sprites) {
            const auto pixels = sprite.decode_indexed();
            ASSERT_TRUE(std::any_of(pixels.begin(), pixels.end(), [](auto p) { return p.opaque == 1; }));
        }
    }
    // Level 3's two tile sheets make one set of 40, one per collision shape.
    EXPECT_EQ(formats::load_mat_sprites(member("ELEML3.MAT"), "ELEML3.MAT").size() +
                  formats::load_mat_sprites(member("ELEML3B.MAT"), "ELEML3B.MAT").size(),
              40U);
}

TEST_F(FixtureGameTest, FontHasAGlyphPerCharacter) {
    const auto glyphs = formats::load_mat_sprites(member("CHARSET1.MAT"), "CHARSET1.MAT");
    ASSERT_EQ(glyphs.size(), 96U);  // codes 32 to 127
    for (const formats::Sprite& g : glyphs) {
        EXPECT_EQ(g.kind, formats::kSpriteGlyph);
        EXPECT_EQ(g.width, 8);
        EXPECT_EQ(g.height, 8);
    }
    const auto count_set = [](const formats::Sprite& g) {
        const auto px = g.decode_indexed();
        return std::count_if(px.begin(), px.end(), [](auto p) { return p.opaque == 1; });
    };
    EXPECT_EQ(count_set(glyphs[0]), 0);  // space
    EXPECT_GT(count_set(glyphs['A' - 32]), 10);
    EXPECT_NE(glyphs['A' - 32].planes, glyphs['B' - 32].planes);
}

TEST_F(FixtureGameTest, ShapeTablesSongsAndSamplesDecode) {
    for (const char* name : {"LEVEL1.DUR", "LEVEL3.DUR", "LEVEL5.DUR", "LEVEL7.DUR"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(formats::parse_dur(member(name)).size(), 40U);
    }
    for (const char* name : {"INTRO.MDI", "BONUS.MDI", "FIN.MDI", "MORT.MDI", "ZUL1.MDI", "ROCKY.MDI",
                             "BOY16.MDI", "ZUL6.MDI", "ZUL8.MDI"}) {
        SCOPED_TRACE(name);
        const formats::MdiEventStream song = formats::parse_mdi_events(member(name));
        EXPECT_TRUE(song.ok);
        EXPECT_GT(song.events.size(), 40U);
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        EXPECT_GE(formats::mdi_track_id(lower), 0);
        EXPECT_FALSE(formats::build_gm_midi(member(name), formats::mdi_track_id(lower), true, true).empty());
    }
    EXPECT_NE(member("ZUL1.MDI"), member("ZUL6.MDI"));
    for (const char* name : {"MASSUE2.VOC", "RESSORT.VOC", "BONUS.VOC"}) {
        SCOPED_TRACE(name);
        const auto blocks = formats::parse_voc(member(name));
        ASSERT_EQ(blocks.size(), 1U);
        EXPECT_EQ(blocks[0].rate, 8000);
        EXPECT_GT(blocks[0].samples.size(), 1000U);
    }
}

// The title, game-over and ending screens open FILESA.VGA and FILESA.CUR
// themselves, so their members must sit in those two archives.
TEST_F(FixtureGameTest, ScreensFindTheirMembersInTheirOwnArchives) {
    const formats::CurArchive vga(prepare::slurp_file(dir_->path() / "FILESA.VGA"));
    const formats::CurArchive cur(prepare::slurp_file(dir_->path() / "FILESA.CUR"));
    for (const char* name : {"ZARVO.PC1", "TITRE1.PC1", "TITRE2.PC1", "BULLE.PC1", "THEEND.PC1", "COOL3.PC1",
                             "COOL2.MAT", "FOND1.PC1"}) {
        EXPECT_NE(vga.find(name), nullptr) << name;
    }
    for (const char* name : {"INTRO.MDI", "MORT.MDI", "FIN.MDI", "CHARSET1.MAT", "L1SPR.MAT"}) {
        EXPECT_NE(cur.find(name), nullptr) << name;
    }
    // Packed as the game packs them: pictures, sheets and songs, but not the font.
    EXPECT_FALSE(cur.get("CHARSET1.MAT").compressed);
    EXPECT_TRUE(cur.get("L1SPR.MAT").compressed);
    EXPECT_TRUE(cur.get("INTRO.MDI").compressed);
    EXPECT_TRUE(vga.get("BULLE.PC1").compressed);
}

TEST_F(FixtureGameTest, ArchivesHoldExactlyTheDescribedMembers) {
    std::size_t count = 0;
    for (const test::FixtureArchive& a : game_->archives) {
        for (const test::FixtureMember& m : a.members) {
            ++count;
            EXPECT_EQ(member(m.name), m.plain) << m.name;
        }
    }
    EXPECT_EQ(archives_->members.size(), count);  // no name twice
}

TEST_F(FixtureGameTest, EveryTableReaderReturnsTheWrittenTables) {
    const Bytes exe = prepare::load_game_executable(dir_->path());
    const test::ExeTables& t = game_->tables;
    ASSERT_EQ(t.tiles.size(), 4U);
    for (const prepare::LevelTiles& level : t.tiles) {
        EXPECT_EQ(prepare::read_tile_table(exe, level.level), level) << level.level;
    }
    ASSERT_EQ(t.objects.size(), 6U);  // four levels, caves and secret rooms
    for (const auto& [at, table] : t.objects) EXPECT_EQ(prepare::read_object_table(exe, at), table) << at;
    for (const prepare::MonsterTableRef& ref : prepare::monster_table_refs()) {
        EXPECT_EQ(prepare::read_monster_table(exe, ref.offset), t.monsters.at(ref.offset)) << ref.type;
        if (ref.alt_offset != 0) {
            EXPECT_EQ(prepare::read_monster_table(exe, ref.alt_offset), t.monsters.at(ref.alt_offset));
        }
    }
    EXPECT_EQ(prepare::read_l3_cave_tables(exe), t.l3_caves);
    EXPECT_EQ(t.l3_caves.first.size(), prepare::kCaveLayoutRecords);
    EXPECT_EQ(prepare::read_cave_size_table(exe), t.cave_sizes);
    EXPECT_EQ(prepare::read_secret_score_table(exe), t.secret_scores);
    EXPECT_EQ(prepare::read_adlib_sfx_voices(exe), t.adlib_voices);
}

// A screenshot tells roles apart: the sprites the monster records name are
// blobs, the player's standing and walking frames a figure, food is food.
TEST_F(FixtureGameTest, RecordsNameSpritesOfTheirRole) {
    for (const auto& [at, record] : game_->tables.monsters) {
        for (std::size_t v : {7, 8, 9, 10}) {
            EXPECT_EQ(test::object_sprite_role(record.values[v]), test::SpriteRole::kMonster)
                << at << " " << v;
        }
    }
    for (int s : {0, 1, 2, 3, 96, 97, 134})
        EXPECT_EQ(test::object_sprite_role(s), test::SpriteRole::kPlayer) << s;
    for (int p2 = 0; p2 <= 20; ++p2)
        EXPECT_EQ(test::object_sprite_role(60 + p2), test::SpriteRole::kFood) << p2;
}

// ---- Playability -------------------------------------------------------------

using Bitmap = std::array<std::bitset<320>, 200>;

// The collision bitmap of a level screen as screen binding stamps it.
Bitmap collision(const std::vector<formats::TileCollision>& shapes, const prepare::TileScreen& screen) {
    Bitmap bits{};
    for (const prepare::TilePlacement& p : screen.tiles) {
        if (p.tile < 0 || static_cast<std::size_t>(p.tile) >= shapes.size()) continue;
        for (const formats::DurRun& run : shapes[static_cast<std::size_t>(p.tile)].runs) {
            const int row = p.y + run.y;
            if (row < 0 || row > 199) continue;
            for (int i = 0; i < static_cast<std::uint16_t>(run.length); ++i) {
                const int x = p.x + run.x + i;
                if (x >= 0 && x <= 319) bits[static_cast<std::size_t>(row)].set(static_cast<std::size_t>(x));
            }
        }
    }
    return bits;
}

// Where a player at x whose feet start at `feet` comes to rest (as the falling
// rule tests the two probe columns), or 200 when it falls out of the screen.
int landing_row(const Bitmap& bits, int x, int feet) {
    for (int row = std::max(feet, 0); row < 200; ++row) {
        if (bits[static_cast<std::size_t>(row)].test(static_cast<std::size_t>(x + 8)) ||
            bits[static_cast<std::size_t>(row)].test(static_cast<std::size_t>(x + 23))) {
            return row;
        }
    }
    return 200;
}

// The top rows of every solid run: the rows a player can stand on.
std::vector<int> standing_rows(const Bitmap& bits) {
    std::vector<int> rows;
    for (std::size_t r = 0; r < bits.size(); ++r) {
        const std::bitset<320> tops = r == 0 ? bits[r] : bits[r] & ~bits[r - 1];
        if (tops.any()) rows.push_back(static_cast<int>(r));
    }
    return rows;
}

class FixtureLevelTest : public FixtureGameTest {
protected:
    Bitmap screen_bits(int level, int screen) const {
        const std::string dur = "LEVEL" + std::to_string(level) + ".DUR";
        const Bytes exe = prepare::load_game_executable(dir_->path());
        const prepare::LevelTiles tiles = prepare::read_tile_table(exe, level);
        return collision(formats::parse_dur(member(dur)), tiles.screens.at(static_cast<std::size_t>(screen)));
    }
};

TEST_F(FixtureLevelTest, EveryScreenHasAFloorOrItsOwnWayOn) {
    struct Special {
        int level;
        int screen;
    };
    // Screens whose floor is lower (the level-3 trunk) or broken (the level-7
    // drops, the level-1 pits down to the secret rooms).
    const Special specials[] = {{1, 5}, {1, 14}, {3, 10}, {3, 11}, {7, 5}, {7, 6}};
    for (int level : {1, 3, 5, 7}) {
        for (int s = 0; s < 19; ++s) {
            const bool special =
                std::any_of(std::begin(specials), std::end(specials),
                            [&](const Special& sp) { return sp.level == level && sp.screen == s; });
            if (special) continue;
            const Bitmap bits = screen_bits(level, s);
            EXPECT_TRUE(bits[168].all()) << "level " << level << " screen " << s;
        }
    }
    EXPECT_EQ(landing_row(screen_bits(3, 10), 100, 188), 188);  // the warp lands at y 159
    EXPECT_EQ(landing_row(screen_bits(3, 11), 150, 193), 193);  // climbing in lands at y 164
}

TEST_F(FixtureLevelTest, StartPointsFallOntoTheFloor) {
    struct Start {
        int level;
        int x;
        int y;
    };
    for (const Start& s : {Start{1, 100, 66}, Start{3, 115, 110}, Start{5, 140, 65}, Start{7, 95, 10}}) {
        EXPECT_EQ(landing_row(screen_bits(s.level, 0), s.x, s.y + 29), 168) << s.level;
    }
}

// Each level's special exits stand on a ledge that a jump (31 pixels at
// most) reaches from the floor or from the ledge below.
TEST_F(FixtureLevelTest, SpecialExitsStandOnReachableLedges) {
    struct Exit {
        int level;
        int screen;
        int x;     // where the exit rule wants the player
        int feet;  // the row it must stand on (y + 29)
    };
    const Exit exits[] = {
        {3, 9, 118, 105},   // warp down the trunk: y 76, x 113-123
        {3, 17, 150, 97},   // trunk descent: y 68
        {5, 9, 230, 48},    // glider: y below 20, x 216 or more
        {5, 18, 200, 24},   // glider: y 2 or less, x 141 or more
        {7, 18, 240, 156},  // warp out of the level: y 127, x 236-244
    };
    for (const Exit& e : exits) {
        SCOPED_TRACE("level " + std::to_string(e.level) + " screen " + std::to_string(e.screen));
        const Bitmap bits = screen_bits(e.level, e.screen);
        EXPECT_EQ(landing_row(bits, e.x, e.feet), e.feet);
        // Walk down the ledges: each standing row below is within a jump.
        const std::vector<int> rows = standing_rows(bits);
        int feet = e.feet;
        for (int row : rows) {
            if (row <= feet) continue;
            if (row - feet > 31) break;
            feet = row;
        }
        EXPECT_EQ(feet, 168);
    }
}

// The level-3 trunk is climbed on ladders {x, y at the foot, y at the top}:
// each foot is where the player stands, and the top of screen 11's ladder is
// a ledge the player can walk left on into screen 12.
TEST_F(FixtureLevelTest, LevelThreeTrunkIsClimbedOnLadders) {
    const auto ladder = [&](int screen) {
        const auto& objects =
            game_->tables.objects.at(test::kLevel3Objects).at(static_cast<std::size_t>(screen));
        const auto it =
            std::find_if(objects.begin(), objects.end(), [](const auto& o) { return o.type == 1; });
        return it == objects.end() ? std::vector<std::int16_t>{} : it->params;
    };
    const auto bottom = ladder(10);
    ASSERT_EQ(bottom.size(), 3U);
    EXPECT_EQ(landing_row(screen_bits(3, 10), bottom[0] + 4, bottom[1] + 29), bottom[1] + 29);
    EXPECT_LE(bottom[2], -2);  // climbing out of the top leads to screen 11
    EXPECT_GE(bottom[0] + 4, 100);
    EXPECT_LE(bottom[0] + 4, 204);

    const auto top = ladder(11);
    ASSERT_EQ(top.size(), 3U);
    const Bitmap bits = screen_bits(3, 11);
    EXPECT_EQ(top[1], 164);  // where screen 10's climb arrives
    EXPECT_EQ(landing_row(bits, top[0] + 4, top[1] + 29), top[1] + 29);
    EXPECT_LT(top[2], 35);  // high enough to pass x 100 going left
    for (int x = top[0] + 4; x >= 89; --x) EXPECT_EQ(landing_row(bits, x, top[2] + 29), top[2] + 29) << x;
}

// A level-3 cave is entered at (86, 159); ids up to 29 stamp their tile's
// shape, ids of 30 and more are drawn only.
TEST_F(FixtureLevelTest, LevelThreeCavesHaveAFloorWhereThePlayerArrives) {
    const Bytes exe = prepare::load_game_executable(dir_->path());
    const auto shapes = formats::parse_dur(member("LEVEL3.DUR"));
    const prepare::L3CaveLayouts caves = prepare::read_l3_cave_tables(exe);
    for (const auto* layout : {&caves.first, &caves.second}) {
        prepare::TileScreen screen;
        for (const prepare::CaveTileRecord& r : *layout) {
            if (r.tile > 0 && r.tile < 30) screen.tiles.push_back({r.tile - 1, r.x, r.y, r.sub});
        }
        EXPECT_EQ(landing_row(collision(shapes, screen), 86, 159 + 29), 188);
    }
}

// The level-1 secret entrances take a player left of x 105 who has dropped
// below y 155 on screen 5 (room 0) or 14 (room 1), and bring it back to a
// fixed point of the same screen, which must not be over the pit again.
TEST_F(FixtureLevelTest, LevelOnePitsLeadToTheSecretRoomsAndBack) {
    struct Entrance {
        int screen;
        int room;
        int return_x;
        int return_y;
    };
    const auto& rooms = game_->tables.objects.at(prepare::kSecretRoomObjectTable);
    for (const Entrance& e : {Entrance{5, 0, 100, 70}, Entrance{14, 1, 80, 100}}) {
        SCOPED_TRACE("screen " + std::to_string(e.screen));
        const Bitmap bits = screen_bits(1, e.screen);
        int pit_xs = 0;
        for (int x = 6; x <= 295; ++x) {
            const int rest = landing_row(bits, x, 168);
            if (rest == 168) continue;
            ++pit_xs;
            EXPECT_LE(x, 104);
            EXPECT_GT(rest - 29, 155) << x;
            EXPECT_LT(rest - 29, 181) << x;  // caught before the fall kills
        }
        EXPECT_GE(pit_xs, 8);
        EXPECT_LE(pit_xs, 24);  // a walking jump (7 pixels a tick) clears it
        EXPECT_EQ(landing_row(bits, e.return_x, e.return_y + 29), 168);

        // The room's items lie where a player on its floor (row 168) picks them up.
        ASSERT_GT(rooms.size(), static_cast<std::size_t>(e.room));
        const auto& items = rooms[static_cast<std::size_t>(e.room)];
        ASSERT_FALSE(items.empty());
        for (const prepare::ObjectRecord& item : items) {
            ASSERT_EQ(item.type, 7);
            ASSERT_EQ(item.params.size(), 4U);
            EXPECT_EQ(item.params[3], 1);  // collectable
            EXPECT_TRUE(129 < item.params[1] - 16 && item.params[1] - 16 < 164);
            EXPECT_GE(item.params[0], 40);  // right of the lift at x 19
            EXPECT_LE(item.params[0], 280);
            ASSERT_GE(item.params[2], 0);
            ASSERT_LT(item.params[2], 10);
            EXPECT_GT(game_->tables.secret_scores[static_cast<std::size_t>(item.params[2])], 0);
        }
    }
}

// Hidden food is revealed by a swing from within 10 pixels of its x and
// picked up 20 to 60 pixels right of it, both standing on a floor from which
// the food's y is in reach; a stunned monster also gives one food. Along the
// walk through level 1 (the glider screens 10 and 11 excepted) there is more
// than the 45 that its end on screen 18 needs, and the secret rooms add more.
TEST_F(FixtureLevelTest, LevelOneHoldsTheFoodItsEndNeeds) {
    const auto standing_in = [](const Bitmap& bits, int from, int to, int y) {
        for (int px = std::max(from, 6); px <= to; ++px) {
            if (landing_row(bits, px, y + 29) == y + 29) return true;
        }
        return false;
    };
    const auto& screens = game_->tables.objects.at(test::kLevel1Objects);
    ASSERT_EQ(screens.size(), 19U);
    int food = 0;
    int walkers = 0;
    for (int s = 0; s < 19; ++s) {
        if (s == 10 || s == 11) continue;
        const Bitmap bits = screen_bits(1, s);
        // Screen 9's glider takes off at x 261, screen 18 ends the level there.
        const int right_end = s == 9 || s == 18 ? 260 : 295;
        for (const prepare::ObjectRecord& o : screens[static_cast<std::size_t>(s)]) {
            if (o.type == 10) ++walkers;
            if (o.type != 6) continue;
            SCOPED_TRACE("screen " + std::to_string(s) + " x " + std::to_string(o.params[0]));
            const int x = o.params[0];
            const int y = 139;  // the player on the plain floor
            EXPECT_TRUE(y - 10 < o.params[1] && o.params[1] < y + 15);
            EXPECT_TRUE(standing_in(bits, x - 9, x + 9, y));
            EXPECT_TRUE(standing_in(bits, x + 21, std::min(x + 59, right_end), y));
            ++food;
        }
    }
    EXPECT_GE(food + walkers, 45);
    EXPECT_GE(walkers, 1);
    const auto& rooms = game_->tables.objects.at(prepare::kSecretRoomObjectTable);
    EXPECT_GE(rooms.at(0).size() + rooms.at(1).size(), 5U);
}

// The walker starts where both of its ground probes (from its record) stand
// on solid ground and at the height where it meets a player on the floor;
// the thrower stands on a ledge, throwing at that player's height.
TEST_F(FixtureLevelTest, LevelOneMonstersStandOnTheGround) {
    const auto& screens = game_->tables.objects.at(test::kLevel1Objects);
    const auto& refs = prepare::monster_table_refs();
    const auto ref = std::find_if(refs.begin(), refs.end(), [](const auto& r) { return r.type == 10; });
    ASSERT_NE(ref, refs.end());
    const prepare::MonsterTable& walker = game_->tables.monsters.at(ref->offset);
    const int probe_dx = walker.values[2];
    const int probe_dy = walker.values[3];
    int walkers = 0;
    int throwers = 0;
    for (std::size_t s = 0; s < screens.size(); ++s) {
        const Bitmap bits = screen_bits(1, static_cast<int>(s));
        const auto solid = [&](int x, int y) {
            return x >= 0 && x < 320 && y >= 0 && y < 200 &&
                   bits[static_cast<std::size_t>(y)].test(static_cast<std::size_t>(x));
        };
        for (const prepare::ObjectRecord& o : screens[s]) {
            SCOPED_TRACE("screen " + std::to_string(s));
            if (o.type == 10) {
                ++walkers;
                const int x = o.params.at(2);
                const int y = o.params.at(3);
                EXPECT_TRUE(solid(x + probe_dx, y + probe_dy));
                EXPECT_TRUE(solid(x, y + probe_dy));
                EXPECT_TRUE(139 - 15 < y && y < 139 + 30);  // it wakes and meets the player
                EXPECT_GE(walker.values[1], 20);            // the club outreaches its touch ahead
                EXPECT_GE(walker.values[5], 30);            // and behind
            }
            if (o.type == 14) {
                ++throwers;
                const int x = o.params.at(1);
                const int y = o.params.at(2);
                EXPECT_TRUE(solid(x, y + 24) && solid(x + 23, y + 24));
                EXPECT_TRUE(139 - 12 < y + 18 && y + 18 < 139 + 23);  // its item meets the player
            }
        }
    }
    EXPECT_GE(walkers, 1);
    EXPECT_GE(throwers, 1);
}

// Level 3 has a cave entrance on a floor (down held, standing at its y within
// 8 pixels of its x), and the cave it names has a size and its own objects:
// hidden food reachable inside the cave's limits (x 85-183, y 159).
TEST_F(FixtureLevelTest, LevelThreeHasACaveWithFood) {
    const auto& screens = game_->tables.objects.at(test::kLevel3Objects);
    const auto& caves = game_->tables.objects.at(prepare::kCaveObjectTable);
    int entrances = 0;
    for (std::size_t s = 0; s < screens.size(); ++s) {
        for (const prepare::ObjectRecord& o : screens[s]) {
            if (o.type != 18 || o.params.at(2) == 1000) continue;
            ++entrances;
            const int cave = o.params[2];
            SCOPED_TRACE("screen " + std::to_string(s) + " cave " + std::to_string(cave));
            EXPECT_EQ(landing_row(screen_bits(3, static_cast<int>(s)), o.params[0], o.params[1] + 29),
                      o.params[1] + 29);
            ASSERT_GE(cave, 0);
            ASSERT_LT(static_cast<std::size_t>(cave), caves.size());
            EXPECT_GE(game_->tables.cave_sizes[static_cast<std::size_t>(cave)], 100);
            int food = 0;
            for (const prepare::ObjectRecord& f : caves[static_cast<std::size_t>(cave)]) {
                if (f.type != 6) continue;
                ++food;
                EXPECT_TRUE(149 < f.params[1] && f.params[1] < 174);
                EXPECT_LE(std::max(85, f.params[0] - 9), std::min(183, f.params[0] + 9));
                EXPECT_LE(std::max(85, f.params[0] + 21), std::min(183, f.params[0] + 59));
            }
            EXPECT_GE(food, 1);
        }
    }
    EXPECT_GE(entrances, 1);
}

TEST_F(FixtureLevelTest, LevelSevenDropsThroughScreensFiveAndSix) {
    // Screen 5 ends at x 265 over a gap; screen 6 keeps x within 30-265.
    EXPECT_EQ(landing_row(screen_bits(7, 5), 265, 168), 200);
    EXPECT_EQ(landing_row(screen_bits(7, 6), 80, 168), 200);
    EXPECT_EQ(landing_row(screen_bits(7, 6), 220, 0), 168);
    // Screen 9 is left through the warp entrance, standing on the floor short of x 265.
    const auto& objects = game_->tables.objects.at(test::kLevel7Objects).at(9);
    ASSERT_EQ(objects.size(), 1U);
    EXPECT_EQ(objects[0].type, 18);
    EXPECT_EQ(objects[0].params, (std::vector<std::int16_t>{232, 139, 1000}));
}

TEST(FixtureGame, SameBytesEveryTime) {
    test::TempDir a;
    test::TempDir b;
    test::write_fixture_game(a.path());
    test::write_fixture_game(b.path());
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(a.path())) {
        ++files;
        EXPECT_EQ(prepare::slurp_file(entry.path()), prepare::slurp_file(b.path() / entry.path().filename()))
            << entry.path().filename();
    }
    EXPECT_EQ(files, 5U);  // and no leftover partial files
}

TEST(FixtureGame, FailedWriteThrowsAndLeavesNoPartialFile) {
    test::TempDir blocked;
    test::write_file(blocked / "blocker", {1});
    EXPECT_THROW(test::write_fixture_game(blocked / "blocker" / "game"), std::runtime_error);

    // A folder in the way of FILESB.CUR: the files before it are whole, nothing else is left.
    test::TempDir dir;
    test::write_file(dir / "FILESB.CUR" / "keep", {1});
    EXPECT_THROW(test::write_fixture_game(dir.path()), std::runtime_error);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"FILESA.CUR", "FILESB.CUR"}));
    EXPECT_EQ(prepare::slurp_file(dir / "FILESA.CUR"), test::build_fixture_game().files().front().second);
}

}  // namespace
}  // namespace quorlix
