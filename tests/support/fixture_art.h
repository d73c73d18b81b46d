// The fixture game's art: flat-coloured pictures, tiles, sprites and the
// bitmap font, drawn by code so that a screenshot shows at a glance what is
// drawn where (a figure for the player, a blob for a monster, fruit for food,
// bordered blocks for tiles).
//
// Every picture and sprite uses the same 16-colour layout (`FixtureColour`),
// so sprites read sensibly through any level's palette: index 0 is black,
// 1-3 are browns, 4 is the sky, 15 is near white.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/mat_writer.h"
#include "tests/support/pc1_writer.h"

namespace quorlix::test {

enum FixtureColour : std::uint8_t {
    kBlack = 0,
    kTan = 1,
    kBrown = 2,
    kDarkBrown = 3,
    kSky = 4,
    kRed = 5,
    kYellow = 6,
    kNavy = 7,
    kDarkGreen = 8,
    kGreen = 9,
    kShadow = 10,
    kDarkGrey = 11,
    kGrey = 12,
    kSilver = 13,
    kLightGrey = 14,
    kWhite = 15,
};

// An indexed drawing surface; `kTransparent` marks undrawn sprite pixels.
struct Raster {
    Raster(int width, int height, std::uint8_t fill);

    void put(int x, int y, std::uint8_t colour);
    void rect(int x, int y, int w, int h, std::uint8_t colour);
    // A filled rectangle with a one-pixel border of another colour.
    void block(int x, int y, int w, int h, std::uint8_t fill, std::uint8_t border);
    void ellipse(int cx, int cy, int rx, int ry, std::uint8_t colour);
    // The bitmap font's glyphs, each pixel drawn as a scale x scale square.
    void text(int x, int y, std::string_view s, int scale, std::uint8_t colour);

    int width;
    int height;
    std::vector<std::uint8_t> pixels;
};

MatImage to_mat_image(const Raster& r);

// The 5x7 glyph rows of a character (bit 4 the leftmost pixel); a box for
// characters the font lacks.
const std::uint8_t* glyph_rows(char c);
// 96 glyphs of 8x8 for character codes 32 to 127, as CHARSET1.MAT holds them.
std::vector<MatImage> font_glyphs();

// A full-screen picture of `kind` ("FOND1", "RING", "TITRE1", ...): 320x200,
// four planes, the fixture palette with its sky colour chosen per picture.
Pc1Picture fixture_picture(const std::string& kind);

// Roles of the object sprite indices the rules and renderers use.
enum class SpriteRole { kPlayer, kWeapon, kMonster, kFood, kHazard, kGlider, kMarker, kBanner, kProp };
SpriteRole object_sprite_role(int index);

// A level's object sheet (160 sprites), a boss fight's sheet (72 sprites), a
// level's tile sheet (40 tiles; `first`..`last` of them), a cave sheet and the
// small extra sheets, all told apart by a hue per level.
std::vector<MatImage> object_sprites(int level);
std::vector<MatImage> boss_sprites(int level);
std::vector<MatImage> tile_sprites(int level, int first = 0, int last = 39);
std::vector<MatImage> cave_sprites(int level);
std::vector<MatImage> prop_sprites(int count, std::uint8_t colour);
// The caveman of the win ending.
std::vector<MatImage> ending_sprites();

}  // namespace quorlix::test
