/*
 * Checks how a level screen's tile placements become a draw list, and how that list is patched
 * where the picture would show gaps. build_screen_tiles clears the list, puts any extra background
 * tiles first and returns their number as the prefix, then adds the screen's own tiles, with
 * remaps and moves that depend on level and screen. The tile_patterns functions work on finished
 * lists: one extends columns past the top, the others deal with the seam between neighbouring
 * screens. Sprites here carry only sizes, and most expected positions follow from tile widths and
 * heights on a screen 320 wide.
 */
#include "presentation/render/screen_tiles.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorlix::presentation {
namespace {

using formats::Sprite;
using prepare::LevelTiles;
using prepare::TilePlacement;
using prepare::TileScreen;

// Only the size is filled in; the sprite holds no picture data.
Sprite sized(int w, int h) {
    Sprite s;
    s.width = static_cast<std::uint16_t>(w);
    s.height = static_cast<std::uint16_t>(h);
    return s;
}

// 40 tiles of 16x16, but the wide ones the levels use at the top (6: 16, 7: 48, 19/29/31: 64).
std::vector<Sprite> tile_set(std::size_t count = 40) {
    std::vector<Sprite> sprites(count, sized(16, 16));
    // The count checks let a test ask for a short sheet without writing past its end.
    if (count > 7) sprites[7] = sized(48, 16);
    for (std::size_t i : {19U, 29U, 31U}) {
        if (i < count) sprites[i] = sized(64, 63);
    }
    return sprites;
}

// A screen's number is its place in the outer list, so empty lists still take up a number and a
// test can fill screen 11 directly.
LevelTiles level_of(int level, std::vector<std::vector<TilePlacement>> screens) {
    LevelTiles tiles;
    tiles.level = level;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        tiles.screens.push_back({static_cast<std::int32_t>(i), screens[i]});
    }
    return tiles;
}

TilePlacement at(int tile, int x, int y) {
    return {tile, x, y, 0};
}

// The prefix is how many entries at the front of the list were added ahead of the screen's own
// tiles.
struct Built {
    int prefix = 0;
    std::vector<TileDraw> tiles;
};

// A negative base counts every sprite as the level's own. Tests with an appended sheet pass the
// number of sprites that come before it.
Built build(int level, const LevelTiles& tiles, const std::vector<Sprite>& sprites, int screen,
            bool enhanced = false, bool mirrored_top = true, int water = -1, int base = -1) {
    const ScreenTileContext ctx{
        level, enhanced, mirrored_top, water, base < 0 ? static_cast<int>(sprites.size()) : base,
        tiles, sprites};
    Built b;
    b.tiles = {{1, 2, 3}};  // cleared first
    b.prefix = build_screen_tiles(ctx, screen, b.tiles);
    return b;
}

TEST(ScreenTiles, LevelOneScreenElevenDrawsTheTilesOfScreenTen) {
    std::vector<std::vector<TilePlacement>> screens(19);
    screens[10] = {at(3, 0, 168), at(5, 32, 120), at(-1, 64, 100), at(2, -8, 40)};
    // Screen 11 gets a tile of its own so that the test fails if that one is drawn instead of
    // those of screen 10.
    screens[11] = {at(9, 100, 100)};
    const LevelTiles tiles = level_of(1, screens);
    const auto sprites = tile_set();
    const Built b = build(1, tiles, sprites, 11);
    EXPECT_EQ(b.prefix, 0);
    // The negative placement is left out; the sub-offset is not used.
    const std::vector<TileDraw> want = {{3, 0, 168}, {5, 32, 120}, {2, -8, 40}};
    EXPECT_EQ(b.tiles, want);
    EXPECT_EQ(build(1, tiles, sprites, 10).tiles, want);
}

TEST(ScreenTiles, LevelThreeRemapsAndDropsTilesAndAddsItsTopRow) {
    std::vector<std::vector<TilePlacement>> screens(19);
    // Each tile here meets a different rule: 28 is dropped, 4 becomes 28, 19 becomes 31, 29
    // becomes 30 and 5 stays. The 28 made from 4 is kept, so a remapped tile does not go through
    // the rules again.
    screens[2] = {at(28, 0, 100), at(4, 16, 100), at(19, 32, 100), at(29, 48, 100), at(5, 64, 100)};
    const LevelTiles tiles = level_of(3, screens);
    const auto sprites = tile_set();
    const Built b = build(3, tiles, sprites, 2);
    EXPECT_EQ(b.prefix, 2);
    const std::vector<TileDraw> want = {{31, 0, 9},    {31, 160, 9},  {28, 16, 100},
                                        {31, 32, 100}, {30, 48, 100}, {5, 64, 100}};
    EXPECT_EQ(b.tiles, want);
}

TEST(ScreenTiles, LevelThreeTrunkColumnComesFromTheAppendedSheet) {
    // All the screens are empty, so whatever is drawn comes from the prefix.
    const LevelTiles tiles = level_of(3, std::vector<std::vector<TilePlacement>>(19));
    auto sprites = tile_set(34);
    // Own sheet of 32 sprites, two appended.
    for (int screen : {10, 11}) {
        const Built b = build(3, tiles, sprites, screen, false, true, -1, 32);
        EXPECT_EQ(b.prefix, 5);
        // Tile 32, the first appended sprite, is stacked upward in steps of 39 from 167 to 50;
        // tile 33, the second, tops the column at 23.
        const std::vector<TileDraw> want = {
            {32, 98, 167}, {32, 98, 128}, {32, 98, 89}, {32, 98, 50}, {33, 98, 23}};
        EXPECT_EQ(b.tiles, want);
    }
    // Only one appended sprite: no trunk, no prefix.
    sprites.pop_back();
    // With 33 sprites left, index 33 does not exist, so the whole column is left out, not just its
    // top.
    const Built b = build(3, tiles, sprites, 10, false, true, -1, 32);
    EXPECT_EQ(b.prefix, 0);
    EXPECT_TRUE(b.tiles.empty());
    // Counting the appended sheet as the level's own (as an appended count
    // would) leaves no room for the trunk.
    EXPECT_EQ(build(3, tiles, tile_set(34), 10, false, true, -1, 34).prefix, 0);
}

TEST(ScreenTiles, LevelSevenPrefixCounts) {
    std::vector<std::vector<TilePlacement>> screens(19);
    screens[0] = {at(7, 100, 9), at(7, 148, 9), at(7, 196, 9), at(2, 0, 168)};
    screens[11] = {at(7, 0, 9), at(7, 48, 9), at(7, 96, 9)};
    const LevelTiles tiles = level_of(7, screens);
    const auto sprites = tile_set();
    for (bool enhanced : {false, true}) {
        const Built b = build(7, tiles, sprites, 11, enhanced);
        // Five pairs of tiles 64 wide cover the 320 pixels, which makes 10 in either look.
        EXPECT_EQ(b.prefix, 10);
        EXPECT_EQ((std::vector<TileDraw>{b.tiles.begin(), b.tiles.begin() + 4}),
                  (std::vector<TileDraw>{{29, 0, 79}, {31, 0, 40}, {29, 64, 79}, {31, 64, 40}}));
    }
    const Built classic = build(7, tiles, sprites, 0, false);
    // Three rows of five tiles, 5 * 64 = 320 across. The tiles are 63 high, so the rows sit at 9,
    // 72 and 135.
    EXPECT_EQ(classic.prefix, 15);
    EXPECT_EQ(classic.tiles[0], (TileDraw{19, 0, 9}));
    EXPECT_EQ(classic.tiles[5], (TileDraw{19, 0, 72}));
    EXPECT_EQ(classic.tiles[14], (TileDraw{19, 256, 135}));

    // Enhanced: the row above the top, the three rows, then the ceiling
    // (seven tiles) and the top row carried left from x 100 to 52, 4 and 0.
    const Built enhanced = build(7, tiles, sprites, 0, true);
    // The four groups take up entries 0 to 4, 5 to 19, 20 to 26 and 27 to 29, so the screen's own
    // tiles start at entry 30.
    EXPECT_EQ(enhanced.prefix, 5 + 15 + 7 + 3);
    // One tile height above the first row: 9 - 63 = -54.
    EXPECT_EQ(enhanced.tiles[0], (TileDraw{19, 0, -54}));
    EXPECT_EQ(enhanced.tiles[20], (TileDraw{4, 0, -21}));
    // The seventh ceiling tile is six steps of 48 from the first, 6 * 48 = 288.
    EXPECT_EQ(enhanced.tiles[26], (TileDraw{4, 288, -21}));
    EXPECT_EQ(enhanced.tiles[27], (TileDraw{7, 52, 9}));
    EXPECT_EQ(enhanced.tiles[28], (TileDraw{7, 4, 9}));
    // Another full step left of 4 would be -44; the last tile is held at the screen's edge and
    // overlaps the one before it.
    EXPECT_EQ(enhanced.tiles[29], (TileDraw{7, 0, 9}));
    EXPECT_EQ(enhanced.tiles[30], (TileDraw{7, 100, 9}));

    // A screen number past the table gives the screen-independent prefix only.
    const Built outside = build(7, tiles, sprites, 40, true);
    // The row above the top and the three rows remain, 5 + 15 = 20; the ceiling and the carried
    // row need the screen's own tiles.
    EXPECT_EQ(outside.prefix, 20);
    EXPECT_EQ(outside.tiles.size(), 20U);
}

TEST(ScreenTiles, LevelSevenCarriesTheTopRowOnToItsEdgeTile) {
    std::vector<std::vector<TilePlacement>> screens(19);
    // Wide tiles end at 144, before the first edge tile (135) + 16.
    screens[3] = {at(7, 0, 9), at(7, 48, 9), at(7, 96, 9), at(4, 150, 9), at(4, 135, 9), at(3, 200, 40)};
    const LevelTiles tiles = level_of(7, screens);
    const auto sprites = tile_set();
    const Built b = build(7, tiles, sprites, 3, true);
    // The wide row ends at 96 + 48 = 144, short of 135 + 16 = 151, so one more wide tile goes at
    // 144. The edge tile at 150 is then drawn a second time, to lie on top of it.
    const std::vector<TileDraw> tail(b.tiles.end() - 2, b.tiles.end());
    EXPECT_EQ(tail, (std::vector<TileDraw>{{7, 144, 9}, {4, 150, 9}}));
    // The classic look keeps the gap.
    const Built classic = build(7, tiles, sprites, 3, false);
    EXPECT_EQ(classic.tiles.back(), (TileDraw{3, 200, 40}));
    // Wide tiles reaching 16 or more past the first edge tile get nothing.
    screens[3][4] = at(4, 128, 9);
    // The first edge tile is now at 128, and 128 + 16 = 144 is just where the wide tiles end, so
    // no gap is left to fill.
    const LevelTiles wide_gap = level_of(7, screens);
    EXPECT_EQ(build(7, wide_gap, sprites, 3, true).tiles.back(), (TileDraw{3, 200, 40}));
}

TEST(ScreenTiles, WaterLineMovesTheWaterTilesOfTheGliderScreens) {
    std::vector<std::vector<TilePlacement>> screens(19);
    screens[9] = {at(7, 0, 150), at(7, 48, 152), at(16, 0, 166), at(3, 100, 140), at(5, 0, 100)};
    // Both screens hold the same placements, so only the screen number can make their results
    // differ.
    screens[8] = screens[9];
    const LevelTiles tiles = level_of(5, screens);
    const auto sprites = tile_set();
    const Built b = build(5, tiles, sprites, 9, true, true, 160);
    // Tile 7 lands on 160 from both 150 and 152, so it is set to the water line and not shifted by
    // a fixed amount. Tiles 16 and 3 move with the water too, and tile 5 stays.
    const std::vector<TileDraw> want = {{7, 0, 160}, {7, 48, 160}, {16, 0, 176}, {3, 100, 145}, {5, 0, 100}};
    EXPECT_EQ(b.tiles, want);
    // Screen 8 is not a glider screen.
    EXPECT_EQ(build(5, tiles, sprites, 8, true, true, 160).tiles[0], (TileDraw{7, 0, 150}));
}

TEST(TilePatterns, ColumnsAreExtendedPastTheTopOnlyWhenTheyStopJustBelowIt) {
    const auto sprites = tile_set();
    struct Case {
        const char* what;
        std::vector<TileDraw> tiles;
        // What the function should append after the given tiles, in drawing order.
        std::vector<TileDraw> added;
    };
    // In the first case the top tile at 12 stands on one at 28. The next tile up takes the lower
    // one's picture and goes at 12 - 16 = -4, which passes the top edge, so one is enough. A top
    // at 16 is still extended, one at 17 is not.
    const std::vector<Case> cases = {
        {"top at 12 above a same-width tile", {{1, 32, 12}, {2, 32, 28}}, {{2, 32, -4}}},
        {"top at 0", {{1, 32, 0}, {2, 32, 16}}, {}},
        {"top at 17", {{1, 32, 17}, {2, 32, 33}}, {}},
        {"a tile ends right above it", {{1, 32, 12}, {2, 32, 28}, {5, 32, -4}}, {}},
        {"tile below of another width", {{1, 32, 12}, {7, 32, 28}}, {}},
        {"nothing below", {{1, 32, 12}}, {}},
        {"negative tile below", {{1, 32, 12}, {-1, 32, 28}}, {}},
        // The pattern (below, top) repeats upward: below, top, below, ...
        {"deep column", {{1, 32, 16}, {2, 32, 32}}, {{2, 32, 0}}},
    };
    for (const Case& c : cases) {
        // The function appends to the list it is given, so it works on a copy and the case keeps
        // its original length for the comparison.
        std::vector<TileDraw> tiles = c.tiles;
        tile_patterns::extend_columns_to_top(tiles, sprites, 16);
        EXPECT_EQ(
            std::vector<TileDraw>(tiles.begin() + static_cast<std::ptrdiff_t>(c.tiles.size()), tiles.end()),
            c.added)
            << c.what;
    }
    // Short tiles alternate: below (8 high), then the top tile, then below again.
    std::vector<Sprite> short_tiles = {sized(16, 8), sized(16, 4)};
    // The top tile is 4 high at 14 and the one below is 8 high. Going up gives 14 - 8 = 6, 6 - 4 =
    // 2 and 2 - 8 = -6, where the column has passed the top and stops.
    std::vector<TileDraw> tiles = {{1, 0, 14}, {0, 0, 18}};
    tile_patterns::extend_columns_to_top(tiles, short_tiles, 16);
    EXPECT_EQ(std::vector<TileDraw>(tiles.begin() + 2, tiles.end()),
              (std::vector<TileDraw>{{0, 0, 6}, {1, 0, 2}, {0, 0, -6}}));
}

TEST(ScreenTiles, EnhancedLevelsWithoutMirroredTopGetTheirColumnsExtended) {
    std::vector<std::vector<TilePlacement>> screens(19);
    screens[1] = {at(1, 32, 12), at(2, 32, 28)};
    const LevelTiles tiles = level_of(3, screens);
    const auto sprites = tile_set();
    // Added tiles go at the end of the list, so its last entry shows whether the column was
    // extended. That takes both the enhanced look and a top that is not mirrored.
    EXPECT_EQ(build(3, tiles, sprites, 1, true, false).tiles.back(), (TileDraw{2, 32, -4}));
    EXPECT_EQ(build(3, tiles, sprites, 1, true, true).tiles.back(), (TileDraw{2, 32, 28}));
    EXPECT_EQ(build(3, tiles, sprites, 1, false, false).tiles.back(), (TileDraw{2, 32, 28}));
}

TEST(TilePatterns, SeamBridgesFillShortGapsOfRowsThatContinueAcrossTheSeam) {
    const auto sprites = tile_set();
    const std::vector<TileDraw> left = {{99, 0, 0}, {1, 272, 100}, {1, 288, 100}};
    // Positions on the right screen count from 320 on. The left row ends at 288 + 16 = 304 and the
    // right one starts at 320 + 16 = 336, so the 32 pixels between them take two tiles.
    const std::vector<TileDraw> right = {{1, 16, 100}, {1, 32, 100}};
    // The left list's first entry is its prefix and is skipped.
    EXPECT_EQ(tile_patterns::seam_row_bridges(left, 1, right, 0, sprites),
              (std::vector<TileDraw>{{1, 304, 100}, {1, 320, 100}}));
    // A covered slot gets nothing.
    const std::vector<TileDraw> covered_right = {{19, 0, 60}, {1, 16, 100}, {1, 32, 100}};
    // Tile 19 is 64 x 63 at (0, 60) and already covers the slot at x 320, y 100, which leaves only
    // the one at 304.
    EXPECT_EQ(tile_patterns::seam_row_bridges(left, 1, covered_right, 0, sprites),
              (std::vector<TileDraw>{{1, 304, 100}}));
    // 64 pixels of gap exceed three tile widths.
    const std::vector<TileDraw> far_right = {{1, 48, 100}, {1, 64, 100}};
    // The right row now starts at 320 + 48 = 368, and 368 - 304 = 64 is more than 3 * 16 = 48.
    EXPECT_TRUE(tile_patterns::seam_row_bridges(left, 1, far_right, 0, sprites).empty());
    // A row of one tile on each side is not carried over.
    const std::vector<TileDraw> lone_left = {{1, 288, 100}};
    const std::vector<TileDraw> lone_right = {{1, 16, 100}};
    // The gap is the same 32 pixels as in the first check, so it is the missing second tile on
    // each side that rules the bridge out.
    EXPECT_TRUE(tile_patterns::seam_row_bridges(lone_left, 0, lone_right, 0, sprites).empty());
    // Rows low on the screen are left alone.
    const std::vector<TileDraw> low_left = {{1, 272, 140}, {1, 288, 140}};
    const std::vector<TileDraw> low_right = {{1, 16, 140}, {1, 32, 140}};
    // The x positions are those of the first check; only the height differs, 140 instead of 100.
    EXPECT_TRUE(tile_patterns::seam_row_bridges(low_left, 0, low_right, 0, sprites).empty());
}

TEST(TilePatterns, StraddlingTilesCrossTheScreenEdge) {
    const auto sprites = tile_set();
    // The flag picks the edge: false for the left, true for the right. The tile at -8 reaches to 8
    // and the one at 312 to 328, so both cross. Those at 0 and 304 only touch an edge, and the
    // negative tile is passed over although its position would cross.
    const std::vector<TileDraw> tiles = {{1, -8, 10}, {1, 0, 20}, {1, 312, 30}, {1, 304, 40}, {-1, -8, 50}};
    EXPECT_EQ(tile_patterns::seam_straddling_tiles(tiles, sprites, false),
              (std::vector<TileDraw>{{1, -8, 10}}));
    EXPECT_EQ(tile_patterns::seam_straddling_tiles(tiles, sprites, true),
              (std::vector<TileDraw>{{1, 312, 30}}));
}

}  // namespace
}  // namespace quorlix::presentation
