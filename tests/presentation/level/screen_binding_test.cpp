/*
 * Exercises the step that makes one screen current. bind_screen puts the entities of the screen
 * being left back into the store, takes out the list of the new one, and rebuilds the collision
 * bits, the tile draw list and the palette from the level data. The cave and secret-room flags in
 * the state decide what a screen number means, so they have to be set before the bind. The tests
 * edit the loaded data, bind, and compare with results worked out separately.
 */
#include "presentation/level/screen_binding.h"

#include <gtest/gtest.h>

#include <bitset>

#include "core/game_tables.h"
#include "core/rng.h"
#include "presentation/render/screen_tiles.h"
#include "tests/presentation/level/level_fixture.h"
#include "tests/support/fixture_tiles.h"
#include "tests/systems/sim_fixtures.h"

namespace quorlix::presentation {
namespace {

using testing::fixture_folder;
using TileDraw = LevelRenderAssets::TileDraw;

Loaded load(int level, int start_screen = 0) {
    Loaded loaded;
    EXPECT_TRUE(load_level(fixture_folder(), loaded, level, start_screen));
    return loaded;
}

// The solid pixels of a placement list, worked out from the fixture tile
// set's solid rows rather than from the shape table.
core::CollisionBitmap fixture_collision(const std::vector<prepare::TilePlacement>& tiles) {
    core::CollisionBitmap bits{};
    for (const auto& p : tiles) {
        const auto shape = test::fixture_tile(p.tile);
        // Only the top rows of a tile block: with 3 solid rows at y 100, rows 100 to 102 are
        // marked over the tile's full width.
        for (int row = 0; row < shape.solid_rows; ++row) {
            for (int dx = 0; dx < shape.width; ++dx) core::set_solid(bits, p.x + dx, p.y + row);
        }
    }
    return bits;
}

int solid_count(const core::CollisionBitmap& bits) {
    int n = 0;
    for (std::uint8_t b : bits) n += static_cast<int>(std::bitset<8>(b).count());
    return n;
}

TEST(ScreenBinding, LevelOneScreenElevenTakesScreenTensCollisionButItsOwnTileList) {
    Loaded level = load(1);
    auto& screens = level.tiles.screens;
    screens[11].tiles.clear();  // the fixture's screens 10 and 11 look alike
    bind_screen(level, 11);
    EXPECT_EQ(level.state().collision, fixture_collision(screens[10].tiles));
    // Guards the check above, which would pass for either screen if both gave the same bits.
    EXPECT_NE(fixture_collision(screens[10].tiles), fixture_collision(screens[11].tiles));

    std::vector<TileDraw> expected;
    const ScreenTileContext ctx{1,
                                false,
                                true,
                                -1,
                                static_cast<int>(level.tile_sprites.size()),
                                level.tiles,
                                level.assets.tile_sprites};
    const int prefix = build_screen_tiles(ctx, 11, expected);
    EXPECT_EQ(level.assets.tiles, expected);
    EXPECT_EQ(level.assets.base_tile_count, prefix);
    EXPECT_EQ(level.state().screen, 11);
    EXPECT_EQ(level.store_key(), 11);
    // Every other screen takes its own placements.
    for (int s : {0, 5, 10, 12, 18}) {
        bind_screen(level, s);
        EXPECT_EQ(level.state().collision, fixture_collision(screens[static_cast<std::size_t>(s)].tiles))
            << s;
    }
}

TEST(ScreenBinding, BindingTwiceKeepsTheEntities) {
    Loaded level = load(1);
    ASSERT_FALSE(level.state().entities.empty());
    level.state().entities[0].x = 7;
    level.state().entities[0].active = 0;
    const auto before = level.state().entities.size();
    // Binding the screen that is already bound must hand back the same edited list, neither losing
    // it to the store nor spawning it again.
    bind_screen(level, 0);
    ASSERT_EQ(level.state().entities.size(), before);
    EXPECT_EQ(level.state().entities[0].x, 7);
    // A list is in one place at a time: screen 3's moves into the state and leaves an empty entry,
    // while screen 0's goes back to the store.
    bind_screen(level, 3);
    EXPECT_TRUE(level.screen_store().at(3).empty());
    ASSERT_EQ(level.screen_store().at(0).size(), before);
    bind_screen(level, 0);
    EXPECT_EQ(level.state().entities[0].x, 7);
    EXPECT_EQ(level.state().entities[0].active, 0);
    // A screen without a store entry gives an empty list.
    bind_screen(level, 60);
    EXPECT_TRUE(level.state().entities.empty());
    EXPECT_EQ(level.store_key(), 60);
}

TEST(ScreenBinding, ScreenHundredIsASecretRoomOnlyInSecretMode) {
    Loaded level = load(1);
    level.state().in_secret = 1;
    bind_screen(level, 100);
    core::CollisionBitmap floor{};
    for (int x = 0; x < 320; ++x) core::set_solid(floor, x, 168);
    EXPECT_EQ(level.state().collision, floor);
    EXPECT_EQ(level.assets.fill_colour, 4);
    EXPECT_FALSE(level.assets.show_background);
    EXPECT_EQ(level.assets.palette, std::vector<formats::Rgb>(kSecretPalette.begin(), kSecretPalette.end()));
    EXPECT_EQ(level.store_key(), 2000);
    EXPECT_TRUE(level.run.bubbles_ready());
    EXPECT_EQ(level.run.bubbles().bubbles.size(), 60U);
    EXPECT_EQ(level.state().entities.size(), level.objects.secrets[0].size());

    // The number stays 100 and only the flags change, so the palette, the floor, the fill colour
    // and the store key must all switch from the secret room's to the cave's.
    level.state().in_secret = 0;
    level.state().in_cave = 1;
    level.state().cave_id = 0;
    bind_screen(level, 100);
    EXPECT_EQ(level.store_key(), 1000);
    EXPECT_EQ(level.assets.fill_colour, -1);
    EXPECT_EQ(level.assets.palette, std::vector<formats::Rgb>(kCavePaletteL1.begin(), kCavePaletteL1.end()));
    // Cave 0 is 224 wide: its floor runs from 0 to 247.
    core::CollisionBitmap cave{};
    for (int x = 0; x < 248; ++x) core::set_solid(cave, x, 168);
    EXPECT_EQ(level.state().collision, cave);
    // Tiles every 64 pixels from -32 up to the cave's width, then the end piece.
    std::vector<TileDraw> tiles;
    // For a width of 224 this gives tile 1 at -32, 32, 96 and 160; the next step, 224, is where
    // the end piece goes.
    for (int x = -32; x < 224; x += 64) tiles.push_back({1, x, 50});
    tiles.push_back({0, 224, 50});
    EXPECT_EQ(level.assets.tiles, tiles);
}

TEST(ScreenBinding, CavePalettesFollowTheLevel) {
    // Addresses are compared, so cave_palette must return a reference to the shared table and not
    // a copy. Level 2 has no cave palette of its own here and falls back to level 1's.
    EXPECT_EQ(&cave_palette(1), &kCavePaletteL1);
    EXPECT_EQ(&cave_palette(3), &kCavePaletteL3);
    EXPECT_EQ(&cave_palette(5), &kCavePaletteL5);
    EXPECT_EQ(&cave_palette(7), &kCavePaletteL7);
    EXPECT_EQ(&cave_palette(2), &kCavePaletteL1);
    EXPECT_EQ(kCavePaletteL5[6], (formats::Rgb{227, 162, 32}));
    EXPECT_EQ(kL3Palette[1], (formats::Rgb{227, 162, 130}));
}

TEST(ScreenBinding, LevelSevenCaves) {
    Loaded level = load(7);
    level.state().in_cave = 1;
    // Each 64-pixel section is a 29 with a 31 placed 16 pixels to its right, and a 30 closes the
    // row where the next section would begin. Sizes -40 and 10 give no section, 16 gives one and
    // 100 gives two, so the 30 lands at -16, -16, 48 and 112.
    const std::pair<std::int32_t, std::vector<TileDraw>> cases[] = {
        {10, {{30, -16, 87}}},
        {-40, {{30, -16, 87}}},
        {16, {{29, -16, 87}, {31, 0, 50}, {30, 48, 87}}},
        {100, {{29, -16, 87}, {31, 0, 50}, {29, 48, 87}, {31, 64, 50}, {30, 112, 87}}},
    };
    for (const auto& [size, tiles] : cases) {
        SCOPED_TRACE(size);
        // The size is changed in the state's own tables after loading, so each bind has to read it
        // afresh.
        level.state().tables.cave_sizes[5] = size;
        level.state().cave_id = 5;
        bind_screen(level, 105);
        EXPECT_EQ(level.assets.tiles, tiles);
        EXPECT_EQ(level.assets.palette,
                  std::vector<formats::Rgb>(kCavePaletteL7.begin(), kCavePaletteL7.end()));
    }
    // A cave number outside the table lists only the end piece and no floor.
    level.state().cave_id = 60;
    bind_screen(level, 170);
    EXPECT_EQ(level.assets.tiles, (std::vector<TileDraw>{{30, -16, 87}}));
    EXPECT_EQ(solid_count(level.state().collision), 0);
}

TEST(ScreenBinding, FloorLineEdges) {
    // The line is size + 24 pixels long, held to 0..320: -23 leaves 1 pixel, -24 leaves none, and
    // 296 just fills the row.
    const std::pair<std::int32_t, int> cases[] = {{-23, 1}, {-24, 0},   {-1000, 0},
                                                  {0, 24},  {296, 320}, {5000, 320}};
    for (const auto& [size, pixels] : cases) {
        core::CollisionBitmap bits{};
        stamp_floor_line(bits, size);
        EXPECT_EQ(solid_count(bits), pixels) << size;
        if (pixels > 0) {
            EXPECT_TRUE(core::solid_at(bits, 0, 168));
        }
    }
}

TEST(ScreenBinding, StampsAreClippedAtEveryEdge) {
    formats::TileCollision shape;
    // A run is an x offset, a y offset and a length. These four start left of the screen, have no
    // length, lie above the top row, and have a length that only makes sense when read as
    // unsigned.
    shape.runs = {{-8, 0, 20}, {0, 5, 0}, {0, -1, 30}, {0, 2, -1}};
    core::CollisionBitmap bits{};
    stamp_shape(bits, shape, 0, 0);
    int row0 = 0;
    for (int x = 0; x < 320; ++x) row0 += core::solid_at(bits, x, 0) ? 1 : 0;
    EXPECT_EQ(row0, 12);  // -8..11, of which 0..11 on the screen
    EXPECT_FALSE(core::solid_at(bits, 0, 5));
    int row2 = 0;
    for (int x = 0; x < 320; ++x) row2 += core::solid_at(bits, x, 2) ? 1 : 0;
    EXPECT_EQ(row2, 320);  // a stored length of -1 is 65535 pixels long

    core::CollisionBitmap right{};
    formats::TileCollision wide;
    // Stamped at 300, 190, the first run loses the 20 pixels past column 319. The second falls on
    // row 199, the last one, and keeps its 4; the third falls on row 200 and is dropped, which
    // makes 20 + 4.
    wide.runs = {{0, 0, 40}, {0, 199 - 190, 4}, {0, 200 - 190, 4}};
    stamp_shape(right, wide, 300, 190);
    EXPECT_TRUE(core::solid_at(right, 319, 190));
    EXPECT_TRUE(core::solid_at(right, 300, 199));
    EXPECT_EQ(solid_count(right), 20 + 4);
    // Out-of-range placements and shapes add nothing.
    Loaded level = load(1);
    level.tiles.screens[3].tiles = {{-1, 0, 100, 0}, {40, 0, 100, 0}, {1000, 0, 100, 0}};
    bind_screen(level, 3);
    EXPECT_EQ(solid_count(level.state().collision), 0);
}

TEST(ScreenBinding, LevelThreeRemapsCollisionTilesAndBuildsItsCaves) {
    Loaded level = load(3);
    ASSERT_GE(level.shapes.size(), 32U);
    auto& placements = level.tiles.screens[4].tiles;
    // On level 3 the tile number is not always the shape number: tile 4 takes shape 28, 19 takes
    // 31 and 29 takes 30. Tile 28 adds no collision at all, so nothing is expected at x 64.
    placements = {{4, 0, 100, 0}, {28, 64, 100, 0}, {19, 128, 100, 0}, {29, 192, 100, 0}};
    bind_screen(level, 4);
    core::CollisionBitmap expected{};
    stamp_shape(expected, level.shapes[28], 0, 100);
    stamp_shape(expected, level.shapes[31], 128, 100);
    stamp_shape(expected, level.shapes[30], 192, 100);
    EXPECT_EQ(level.state().collision, expected);
    EXPECT_EQ(level.assets.tile_sprites.size(), level.tile_sprites.size() + level.l3_cave_sprites.size());
    EXPECT_EQ(level.assets.palette, std::vector<formats::Rgb>(kL3Palette.begin(), kL3Palette.end()));
    // Screen 10 takes the cave palette even though in_cave is still unset.
    bind_screen(level, 10);
    EXPECT_EQ(level.assets.palette, std::vector<formats::Rgb>(kCavePaletteL3.begin(), kCavePaletteL3.end()));

    // Cave 101 (odd) takes the first layout: ids 1-29 are solid, 30 and up decoration.
    level.state().in_cave = 1;
    level.state().cave_id = 1;
    bind_screen(level, 101);
    core::CollisionBitmap cave{};
    std::vector<TileDraw> tiles;
    for (const auto& r : level.l3_caves.first) {
        // Decoration is drawn from sprite id + 3, so id 30 uses sprite 33, and is left out when
        // there is no such sprite. Solid ids count from 1: id 5 stamps shape 4 and draws sprite 4.
        if (r.tile >= 30) {
            if (r.tile + 3 < static_cast<int>(level.assets.tile_sprites.size()))
                tiles.push_back({r.tile + 3, r.x, r.y});
            continue;
        }
        // An id of 0 would index shape -1, so it must stamp nothing.
        if (r.tile > 0) stamp_shape(cave, level.shapes[static_cast<std::size_t>(r.tile - 1)], r.x, r.y);
        tiles.push_back({r.tile - 1, r.x, r.y});
    }
    EXPECT_EQ(level.state().collision, cave);
    EXPECT_EQ(level.assets.tiles, tiles);
    EXPECT_GT(solid_count(cave), 0);
    EXPECT_EQ(level.store_key(), 1001);
    EXPECT_EQ(level.state().entities.size(), 2U);
}

TEST(ScreenBinding, MonsterSpritesAreRedrawnFromTheirAnimationWithNeverNegativeIndices) {
    Loaded level = load(1);
    core::Entity walker;
    walker.type = core::ObjectType::walker;
    walker.state = 3;
    walker.base_sprite = 50;
    walker.walk_frames = {0, 1, 2};
    walker.anim = -4;  // a damaged step still picks a frame inside the table
    core::Entity alt = walker;
    alt.alt_base_sprite = 70;
    alt.alt_walk_frames = {5, 6};
    alt.anim = 3;
    core::Entity appearing = walker;
    appearing.state = 1;
    appearing.appear_sprite = 30;
    appearing.anim = 1;
    core::Entity hurt = walker;
    hurt.state = 4;
    hurt.hurt_sprite = 20;
    hurt.alt_hurt_sprite = 21;
    core::Entity dying = walker;
    dying.state = 5;
    dying.dying_sprite = 40;
    dying.hits = -3;
    core::Entity no_frames = walker;
    no_frames.walk_frames.clear();
    no_frames.anim = 5;
    core::Entity hidden = walker;
    hidden.visible = 0;
    hidden.sprite = 99;
    core::Entity type38 = walker;
    type38.type = core::ObjectType::sentry;  // not redrawn
    type38.sprite = 98;
    // The list has to be in the store before the bind, because bind_screen takes the entities from
    // there and redraws them on the way.
    testing::replace_stored(level, 7, {walker, alt, appearing, hurt, dying, no_frames, hidden, type38});
    level.state().light_cycle = 10;  // the alternate half of the cycle
    bind_screen(level, 7);
    const auto& e = level.state().entities;
    ASSERT_EQ(e.size(), 8U);
    EXPECT_EQ(e[0].sprite, 50 + 2);  // step -4 is frame 2 of 3
    // In C++ the remainder of -4 by 3 is -1, so the step must be brought back into range before it
    // indexes the frames.
    EXPECT_EQ(e[1].sprite, 70 + 6);
    // The alternate list has two frames, so step 3 wraps to the second, 6, on top of base 70.
    EXPECT_EQ(e[2].sprite, 31);
    EXPECT_EQ(e[3].sprite, 21);
    // A hits value of -3 must still land above the base 40, not below it.
    EXPECT_EQ(e[4].sprite, 41);
    // With no frames to wrap by, a remainder by the list's length would divide by zero; step 5
    // gives base + 1 instead.
    EXPECT_EQ(e[5].sprite, 51);
    EXPECT_EQ(e[6].sprite, 99);
    EXPECT_EQ(e[7].sprite, 98);
    level.state().light_cycle = 20;
    bind_screen(level, 7);
    // In the other half of the cycle the same entity goes back to its normal base and three
    // frames, where step 3 wraps to frame 0.
    EXPECT_EQ(level.state().entities[1].sprite, 50 + 0);
    EXPECT_EQ(level.state().entities[3].sprite, 20);
}

TEST(ScreenBinding, GliderWaterLinesUpTheLevelFiveWaterTiles) {
    Loaded level = load(5, 9);
    level.tiles.screens[9].tiles = {{7, 0, 150, 0}, {7, 32, 160, 0}};
    level.assets.tiles = {{7, 0, 140}, {7, 32, 150}, {16, 0, 120}, {3, 64, 170}, {5, 1, 1}};
    // Both refusals are tried first, while water_y is still unset, so that the check after them
    // can show they leave it alone.
    EXPECT_EQ(setup_enhanced_glider_water(level, false, 5), -1);
    EXPECT_EQ(setup_enhanced_glider_water(level, true, 1), -1);
    EXPECT_EQ(level.water_y, -1);
    // The line is the lower of screen 9's two placements of tile 7, at 150 and 160, although the
    // draw list has them no lower than 150. Both tiles 7 move onto it, tiles 16 and 3 move to new
    // heights, and tile 5 stays put.
    EXPECT_EQ(setup_enhanced_glider_water(level, true, 5), 160);
    EXPECT_EQ(level.assets.tiles,
              (std::vector<TileDraw>{{7, 0, 160}, {7, 32, 160}, {16, 0, 140}, {3, 64, 185}, {5, 1, 1}}));
    // Later bindings hand the line to the tile builder.
    bind_screen(level, 12);
    const ScreenTileContext ctx{5,
                                false,
                                true,
                                160,
                                static_cast<int>(level.tile_sprites.size()),
                                level.tiles,
                                level.assets.tile_sprites};
    std::vector<TileDraw> expected;
    build_screen_tiles(ctx, 12, expected);
    EXPECT_EQ(level.assets.tiles, expected);
}

}  // namespace
}  // namespace quorlix::presentation
