/*
 * Checks which pixels are solid for each kind of screen: surface screens, caves, secret rooms,
 * synthetic levels and the trunk. The tables are built so that a tile leaves one pixel whose row
 * reveals the shape used, and solid_pixels turns the resulting bitmap into a list that can be
 * compared. screen_collision returns a new bitmap chosen by level, screen, secret flag and cave
 * number, whereas stamp_trunk adds to a bitmap it is given.
 */
#include "systems/screen_collision.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "systems/trunk_descent.h"
#include "tests/systems/sim_fixtures.h"

namespace quorlix::systems {
namespace {

// Shape k is one solid pixel k rows below its placement, so that every
// pixel of a bitmap tells which shape made it.
std::vector<formats::TileCollision> pixel_shapes() {
    // Forty shapes give tile numbers 0 to 39, so 40 and -1 serve as numbers off either end of the
    // table. Tile 2 placed at 10, 20 leaves the pixel 10,22.
    std::vector<formats::TileCollision> shapes(40);
    for (int k = 0; k < 40; ++k) {
        shapes[static_cast<std::size_t>(k)].tile = k;
        shapes[static_cast<std::size_t>(k)].runs = {{0, static_cast<std::int16_t>(k), 1}};
    }
    return shapes;
}

// The solid pixels of a bitmap as "x,y" in row order.
std::vector<std::string> solid_pixels(const core::CollisionBitmap& bitmap) {
    // Rows are the outer loop, so expected lists must be ordered by y first and x second, or equal
    // bitmaps would compare as different.
    std::vector<std::string> out;
    for (int y = 0; y < core::kScreenHeight; ++y) {
        for (int x = 0; x < core::kScreenWidth; ++x) {
            if (core::solid_at(bitmap, x, y)) out.push_back(std::to_string(x) + "," + std::to_string(y));
        }
    }
    return out;
}

std::vector<std::string> row_from(int y, int width) {
    std::vector<std::string> out;
    for (int x = 0; x < width; ++x) out.push_back(std::to_string(x) + "," + std::to_string(y));
    return out;
}

// Every kind of screen the binding builds, from one set of tables.
TEST(ScreenCollision, EachKindOfScreenCollidesAsBindingBuildsIt) {
    core::GameTables tables;
    // The size is not the floor width itself: 40 gives a floor of 64 pixels, and 400 is cut to the
    // screen's 320.
    tables.cave_sizes[2] = 40;
    tables.cave_sizes[5] = 400;
    const auto shapes = pixel_shapes();
    std::vector<prepare::TileScreen> screens(12);
    screens[3].tiles = {{2, 10, 20, 0}, {39, 30, 40, 0}, {40, 50, 60, 0}, {-1, 70, 80, 0}};
    screens[10].tiles = {{1, 100, 100, 0}};
    screens[11].tiles = {{5, 200, 100, 0}};
    // Level 3 draws and collides with other tiles for some numbers (4 as 28, 28 not at all).
    std::vector<prepare::TileScreen> l3_screens(1);
    // The expected rows show the substitutions: 19 at y 30 lands on 61, so it collides as shape
    // 31, and 29 at y 40 lands on 70, so as shape 30. Tile 7 keeps its own shape and lands on 57.
    l3_screens[0].tiles = {{4, 10, 10, 0}, {28, 20, 20, 0}, {19, 30, 30, 0}, {29, 40, 40, 0}, {7, 50, 50, 0}};
    // Cave layout numbers are one higher than the shape they use. Number 3 at 8, 8 gives 8,10
    // through shape 2, number 1 at 24, 24 gives 24,24 through shape 0, and number 0 places
    // nothing.
    prepare::L3CaveLayouts caves;
    caves.first = {{8, 8, 0, 3}, {16, 16, 0, 30}};  // odd screens; 30 is decoration
    caves.second = {{24, 24, 0, 1}, {32, 32, 0, 0}};

    // Levels 1, 5 and 7 read the same shapes and screens, so a difference between their results
    // comes from the level number alone.
    const LevelGeometry one{1, shapes, screens, nullptr, nullptr};
    const LevelGeometry three{3, shapes, l3_screens, &caves, nullptr};
    const LevelGeometry five{5, shapes, screens, nullptr, nullptr};
    const LevelGeometry seven{7, shapes, screens, nullptr, nullptr};
    struct Case {
        const char* what;
        const LevelGeometry* level;
        std::int32_t screen;
        bool in_secret;
        std::int32_t cave_id;
        std::vector<std::string> solid;
    };
    // Five pieces 64 pixels apart, at x 0 to 256, each leave a pixel on row 79 + 29 = 108.
    std::vector<std::string> bridge;
    for (int x = 0; x <= 256; x += 64) bridge.push_back(std::to_string(x) + "," + std::to_string(79 + 29));
    std::vector<std::string> bridge_and_10 = bridge;
    // The screen's own tile lands on row 101, above the bridge's 108, so it has to come first in
    // the list.
    bridge_and_10.insert(bridge_and_10.begin(), "100,101");
    // The surface rows pass a cave number of -1. The last row repeats cave 2 with the secret flag
    // set, and the floor grows from 64 to 320 pixels, so a secret room ignores the cave's size.
    const Case cases[] = {
        {"surface: shapes past the table are skipped", &one, 3, false, -1, {"10,22", "30,79"}},
        {"level 1's screen 11 collides as screen 10", &one, 11, false, -1, {"100,101"}},
        {"other levels' screen 11 is its own", &five, 11, false, -1, {"200,105"}},
        {"level 7's bridge stands on shape 29", &seven, 10, false, -1, bridge_and_10},
        {"a screen past the table collides with nothing", &one, 30, false, -1, {}},
        {"level 3's tile map", &three, 0, false, -1, {"10,38", "50,57", "30,61", "40,70"}},
        {"level 3's odd caves take the first layout", &three, 101, false, 1, {"8,10"}},
        {"level 3's even caves the second", &three, 102, false, 1, {"24,24"}},
        {"a cave's floor follows the cave number", &one, 105, false, 2, row_from(168, 64)},
        {"the floor line is at most 320 wide", &one, 102, false, 5, row_from(168, 320)},
        {"a cave number off the table has no floor", &one, 105, false, 70, {}},
        {"a secret room's floor", &one, 105, true, 2, row_from(168, 320)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(solid_pixels(screen_collision(*c.level, c.screen, c.in_secret, c.cave_id, tables)), c.solid)
            << c.what;
    }
}

// A synthetic level collides with its own bitmaps by store key.
TEST(ScreenCollision, SyntheticBitmapsByStoreKey) {
    // A surface screen uses its own number as the key. Screen 103 maps to 2003 when it is a secret
    // room and to 1003 as cave 3, so the same screen number can have two bitmaps. A key that is
    // not in the map, such as 5, gives an empty bitmap.
    std::map<std::int32_t, core::CollisionBitmap> fixed;
    core::set_solid(fixed[4], 1, 2);
    core::set_solid(fixed[2003], 3, 4);
    core::set_solid(fixed[1003], 5, 6);
    LevelGeometry g;
    g.fixed = &fixed;
    EXPECT_EQ(solid_pixels(screen_collision(g, 4, false, -1, {})), std::vector<std::string>{"1,2"});
    EXPECT_EQ(solid_pixels(screen_collision(g, 103, true, -1, {})), std::vector<std::string>{"3,4"});
    EXPECT_EQ(solid_pixels(screen_collision(g, 103, false, 3, {})), std::vector<std::string>{"5,6"});
    EXPECT_TRUE(solid_pixels(screen_collision(g, 5, false, -1, {})).empty());
}

// The trunk of screen 17 collides with its own tiles; a level with fewer
// than eighteen screens has none.
TEST(ScreenCollision, TheTrunkIsScreenSeventeensFirstSixteenTiles) {
    const auto shapes = pixel_shapes();
    std::vector<prepare::TileScreen> screens(18);
    // Seventeen tiles are laid 10 pixels apart, one more than the trunk takes. The last, at x 160,
    // must not appear in the bitmap.
    for (int i = 0; i < 17; ++i) screens[17].tiles.push_back({i == 0 ? 4 : 1, 10 * i, 0, 0});
    core::CollisionBitmap bitmap{};
    stamp_trunk(bitmap, LevelGeometry{3, shapes, screens, nullptr, nullptr});
    std::vector<std::string> expected;
    for (int i = 1; i < 16; ++i) expected.push_back(std::to_string(10 * i) + ",1");
    // Row 28 comes after row 1 in the list, so the first tile's pixel goes last.
    expected.push_back("0,28");  // tile 4 as the trunk's 28
    EXPECT_EQ(solid_pixels(bitmap), expected);

    core::CollisionBitmap none{};
    // Indexes 0 to 16 remain, so there is no screen 17 to take the trunk from and the bitmap must
    // stay empty.
    screens.resize(17);
    stamp_trunk(none, LevelGeometry{3, shapes, screens, nullptr, nullptr});
    EXPECT_TRUE(solid_pixels(none).empty());
    // The descent needs level 3 together with the step from screen 17 to 18; changing the level or
    // the pair of screens turns it off.
    EXPECT_TRUE(is_trunk_descent(3, 17, 18));
    EXPECT_FALSE(is_trunk_descent(1, 17, 18));
    EXPECT_FALSE(is_trunk_descent(3, 16, 17));
}

}  // namespace
}  // namespace quorlix::systems
