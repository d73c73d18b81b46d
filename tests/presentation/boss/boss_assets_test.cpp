/*
 * Loads the boss arena's pictures from small sheets built in memory, and once from a synthetic
 * game folder, and checks what lands in BossAssets. The sheets differ in their number of sprites,
 * so a size alone tells which one was loaded. The tests also cover what a failed load leaves
 * behind, which members may be absent, and how the working copy arena_live is drained and rebuilt
 * from the untouched `arena`.
 */
#include "presentation/boss/boss_assets.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "formats/pc1.h"
#include "tests/support/fixture_art.h"
#include "tests/support/fixture_game.h"
#include "tests/support/mat_writer.h"
#include "tests/support/pc1_writer.h"
#include "tests/support/temp_dir.h"

namespace quorlix::presentation {
namespace {

using Members = std::map<std::string, std::vector<std::uint8_t>>;

// The pictures are all the same 2x1 image; just their number matters to the tests.
std::vector<std::uint8_t> sheet_of(std::size_t count) {
    std::vector<test::MatImage> images(count, test::MatImage{2, 1, {1, 2}});
    return test::mat_sheet(images);
}

// A small RING.PC1: a 4x2 picture over a palette of `colours` entries.
std::vector<std::uint8_t> small_ring(std::size_t colours, std::vector<std::uint8_t> pixels) {
    // Entry i is (4i, 63 - i, 8) in VGA's range of 0 to 63, so entry 15 is 60, 48, 8. Red would
    // leave that range from the 17th entry on, so keep `colours` at 16 or less.
    std::vector<std::array<std::uint8_t, 3>> vga;
    for (std::size_t i = 0; i < colours; ++i) {
        vga.push_back({static_cast<std::uint8_t>(i * 4), static_cast<std::uint8_t>(63 - i), 8});
    }
    return test::pc1_file({4, 2, 4, test::vga_palette(vga), std::move(pixels)}, false);
}

// The boss sheets hold 3, 4 and 5 sprites for levels 2, 4 and 6, the other sheets 1, 2 and 34.
// Tests erase or replace single members of the returned map to reach their case, and the expected
// sizes below rest on these counts.
Members minimal_members() {
    Members m;
    m["RING.PC1"] = small_ring(16, {0, 1, 5, 15, 2, 3, 4, 6});
    m["CHARSET1.MAT"] = test::mat_font_sheet(test::font_glyphs());
    m["L2SPR.MAT"] = sheet_of(3);
    m["L4SPR.MAT"] = sheet_of(4);
    m["L6SPR.MAT"] = sheet_of(5);
    m["ELEML2.MAT"] = sheet_of(1);
    for (const char* h : {"H1.MAT", "H2.MAT", "H3.MAT", "H4.MAT"}) m[h] = sheet_of(2);
    m["L1SPR.MAT"] = sheet_of(34);
    return m;
}

// `i` counts pixels, not bytes: four bytes each, in the order red, green, blue, alpha.
const std::uint8_t* px(const std::vector<std::uint8_t>& rgba, std::size_t i) {
    return &rgba[i * 4];
}

TEST(BossAssets, EachLevelLoadsItsOwnSheets) {
    const Members m = minimal_members();
    struct Case {
        int level;
        std::size_t boss, element, h;
    };
    // Just level 2 has the element sheet and just level 6 the four H sheets. Level 9 has no sheet
    // of its own: it gets the 5 sprites of level 6's boss sheet, but not the H sheets.
    for (const Case& c : std::vector<Case>{{2, 3, 1, 0}, {4, 4, 0, 0}, {6, 5, 0, 2}, {9, 5, 0, 0}}) {
        BossAssets a;
        ASSERT_TRUE(load_boss_assets(m, c.level, a)) << c.level;
        EXPECT_EQ(a.boss_sprites.size(), c.boss) << c.level;
        EXPECT_EQ(a.element_sprites.size(), c.element) << c.level;
        for (const auto* list : {&a.h1_sprites, &a.h2_sprites, &a.h3_sprites, &a.h4_sprites}) {
            EXPECT_EQ(list->size(), c.h) << c.level;
        }
        EXPECT_EQ(a.glyphs.size(), 96U);
        EXPECT_EQ(a.glyphs[0].kind, formats::kSpriteGlyph);
        EXPECT_EQ(a.player_sprites.size(), 34U);
        EXPECT_EQ(a.arena.size(), kArenaBytes);
        // The working arena starts as an exact copy of the picture.
        EXPECT_EQ(a.arena_live, a.arena);
    }
}

TEST(BossAssets, ArenaPixelsPaletteAndTheEntryFiveColour) {
    Members m = minimal_members();
    BossAssets a;
    ASSERT_TRUE(load_boss_assets(m, 4, a));
    ASSERT_EQ(a.palette.size(), 16U);
    // The file's entry 5 is (20, 58, 8) in VGA values, so red 130 and green 0 can't come from the
    // picture: the loader has put its own colour there for this level.
    EXPECT_EQ(a.palette[5].r, 130);
    EXPECT_EQ(a.palette[5].g, 0);
    EXPECT_EQ(a.palette[5].b, 32);
    // The picture's eight indices fill the first eight arena pixels, row after row.
    const std::vector<std::uint8_t> indices{0, 1, 5, 15, 2, 3, 4, 6};
    // Pixel 2 has index 5, so it is compared with the replaced colour; the arena has to be painted
    // with the changed palette, not the file's. Pixel 4 starts the picture's second row, yet it
    // lands right after pixel 3 and not one arena row down.
    for (std::size_t i = 0; i < indices.size(); ++i) {
        const formats::Rgb c = a.palette[indices[i]];
        EXPECT_EQ(
            (std::vector<int>{px(a.arena, i)[0], px(a.arena, i)[1], px(a.arena, i)[2], px(a.arena, i)[3]}),
            (std::vector<int>{c.r, c.g, c.b, 255}))
            << i;
    }
    EXPECT_EQ(px(a.arena, 8)[3], 0);  // past the picture's pixels: clear

    BossAssets six;
    ASSERT_TRUE(load_boss_assets(m, 6, six));
    EXPECT_EQ(six.palette[5], formats::parse_pc1(m["RING.PC1"]).palette[5]);  // level 6 keeps the picture's

    // Five colours: no entry 5 to change, and indices past the palette are opaque black.
    m["RING.PC1"] = small_ring(5, {0, 1, 5, 15, 2, 3, 4, 6});
    BossAssets few;
    ASSERT_TRUE(load_boss_assets(m, 2, few));
    EXPECT_EQ(few.palette.size(), 5U);
    EXPECT_EQ((std::vector<int>{px(few.arena, 2)[0], px(few.arena, 2)[1], px(few.arena, 2)[2],
                                px(few.arena, 2)[3]}),
              (std::vector<int>{0, 0, 0, 255}));
}

TEST(BossAssets, MissingRequiredMembersLeaveTheRecordUntouched) {
    // These values serve as marks: 3 glyphs can't be mistaken for the 96 of a finished load, so a
    // record filled halfway before the failure would show.
    BossAssets before;
    before.glyphs.resize(3);
    before.backdrop_palette = {{1, 2, 3}};
    for (const char* drop : {"RING.PC1", "CHARSET1.MAT", "L2SPR.MAT"}) {
        Members m = minimal_members();
        m.erase(drop);
        BossAssets a = before;
        EXPECT_FALSE(load_boss_assets(m, 2, a)) << drop;
        EXPECT_EQ(a.glyphs.size(), 3U) << drop;
        EXPECT_TRUE(a.arena.empty()) << drop;
    }
    // A damaged picture throws its decoder's error, also without touching the record.
    Members m = minimal_members();
    m["RING.PC1"].resize(10);
    BossAssets a = before;
    // A missing member is reported by the return value, but a damaged one by an exception, so
    // callers have to handle both.
    EXPECT_THROW(load_boss_assets(m, 2, a), formats::Pc1Error);
    EXPECT_EQ(a.glyphs.size(), 3U);
}

TEST(BossAssets, OptionalSheetsAndTheBackdropPalette) {
    Members m = minimal_members();
    // Without these two sheets the load still succeeds and their sprite lists are empty.
    m.erase("L1SPR.MAT");
    m.erase("ELEML2.MAT");
    BossAssets a;
    a.backdrop_palette = {{1, 2, 3}};
    ASSERT_TRUE(load_boss_assets(m, 2, a));
    EXPECT_TRUE(a.player_sprites.empty());
    EXPECT_TRUE(a.element_sprites.empty());
    ASSERT_EQ(a.backdrop_palette.size(), 1U);  // no FOND1.PC1: kept as it was
    EXPECT_EQ(a.backdrop_palette[0].g, 2);

    m["FOND1.PC1"] = small_ring(7, {0, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(load_boss_assets(m, 2, a));
    EXPECT_EQ(a.backdrop_palette.size(), 7U);
}

TEST(BossAssets, ThePipColumnsOfTheWorkingArena) {
    BossAssets a;
    // 200 in every byte, alpha included, makes each byte that the erasing writes stand out.
    a.arena.assign(kArenaBytes, 200);
    a.arena_live = a.arena;
    // Columns run from 0 to 319; those on either side are ignored instead of writing into a
    // neighbouring row.
    erase_pip_column(a, 320);
    erase_pip_column(a, -1);
    EXPECT_EQ(a.arena_live, a.arena);

    erase_pip_column(a, 319);
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < kArenaBytes; ++i) {
        if (a.arena_live[i] != a.arena[i]) changed.push_back(i);
    }
    std::vector<std::size_t> want;
    // Six rows of four bytes, listed in rising order as the scan above finds them: row 0 gives
    // 1276 to 1279, row 5 gives 7676 to 7679. Any other changed byte would make the lists differ.
    for (std::size_t y = 0; y < 6; ++y) {
        for (std::size_t k = 0; k < 3; ++k)
            want.push_back((y * 320 + 319) * 4 + k);  // alpha was 200: now 255
        want.push_back((y * 320 + 319) * 4 + 3);
    }
    EXPECT_EQ(changed, want);

    // The fight lists every drained column, repeats included (the rules'
    // side is tested with the run); a rebuild erases them again.
    BossFight f = make_boss_fight(4, 3, 0);
    f.drained_columns = {300, 300, 301};
    erase_pip_column(a, 300);
    erase_pip_column(a, 300);  // 301 only listed, as with vector text
    const std::vector<std::uint8_t> drained = a.arena_live;
    // With false the rebuild is just the fresh copy of `arena`; with true the listed columns are
    // erased in it again.
    restore_live_arena(f, a, false);
    EXPECT_EQ(a.arena_live, a.arena);
    restore_live_arena(f, a, true);
    EXPECT_NE(a.arena_live, drained);  // 301 was only listed before; now it is erased too
    erase_pip_column(a, 319);
    // Erasing 300 and 301 once more on a copy would change it if the rebuild had left either one
    // standing, so equality shows that both were already gone.
    BossAssets b = a;
    erase_pip_column(b, 300);
    erase_pip_column(b, 301);
    EXPECT_EQ(a.arena_live, b.arena_live);
}

// The synthetic game folder holds everything the three arenas draw.
TEST(BossAssets, TheSyntheticFolderLoadsEveryArena) {
    test::TempDir dir;
    test::write_fixture_game(dir.path());
    // The overload taking a folder is used here, so reading the files is covered as well as
    // decoding them.
    for (int level : {2, 4, 6}) {
        BossAssets a;
        ASSERT_TRUE(load_boss_assets(dir.path(), level, a)) << level;
        EXPECT_GE(a.boss_sprites.size(), 62U) << level;
        EXPECT_GE(a.player_sprites.size(), 118U);
        EXPECT_FALSE(a.backdrop_palette.empty());
        EXPECT_EQ(a.glyphs.size(), 96U);
        EXPECT_EQ(a.element_sprites.empty(), level != 2);
        EXPECT_EQ(a.h4_sprites.empty(), level != 6);
    }
}

}  // namespace
}  // namespace quorlix::presentation
