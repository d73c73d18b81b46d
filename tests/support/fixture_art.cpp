/*
 * Draws the test game's pictures and sprites in code, as rasters holding one palette index per
 * pixel. Every shape ends in the clipping pixel write, and later shapes overwrite earlier ones, so
 * the order of calls inside a drawing function is part of the picture. A full picture is looked up
 * by name, filled, drawn and paired with a palette that has its own sky colour. An object sprite
 * goes from its number to a role, from the role to a shape, and then into the image type of the
 * sprite archives. The sprite lists are positional, so their order must not change.
 */
#include "tests/support/fixture_art.h"

#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>
#include <string>

#include "tests/support/fixture_tiles.h"

namespace quorlix::test {

// ---- Raster ---------------------------------------------------------------

Raster::Raster(int w, int h, std::uint8_t fill)
    : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}

// Points outside the raster are dropped, so the shapes built on this may overhang any edge. The
// check must come before the index is computed, since a negative x would otherwise land in the row
// above.
void Raster::put(int x, int y, std::uint8_t colour) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
        colour;
}

void Raster::rect(int x, int y, int w, int h, std::uint8_t colour) {
    for (int yy = y; yy < y + h; ++yy) {
        for (int xx = x; xx < x + w; ++xx) put(xx, yy, colour);
    }
}

// The border is one pixel wide: the whole area is painted in the border colour, then the inside is
// painted over it. With a width or height of 2 or less the inside is empty and only border
// remains.
void Raster::block(int x, int y, int w, int h, std::uint8_t fill, std::uint8_t border) {
    rect(x, y, w, h, border);
    rect(x + 1, y + 1, w - 2, h - 2, fill);
}

void Raster::ellipse(int cx, int cy, int rx, int ry, std::uint8_t colour) {
    // Integer test only, so the same pixels come out on every compiler.
    const long long rx2 = static_cast<long long>(rx) * rx;
    // The squares are kept in 64 bits because the test multiplies a squared offset by a squared
    // radius. It is the ellipse equation multiplied out to avoid division, and points exactly on
    // the rim count as inside, so a radius of 5 spans 11 pixels.
    const long long ry2 = static_cast<long long>(ry) * ry;
    for (int dy = -ry; dy <= ry; ++dy) {
        for (int dx = -rx; dx <= rx; ++dx) {
            if (dx * dx * ry2 + dy * dy * rx2 <= rx2 * ry2) put(cx + dx, cy + dy, colour);
        }
    }
}

void Raster::text(int x, int y, std::string_view s, int scale, std::uint8_t colour) {
    for (char c : s) {
        const std::uint8_t* rows = glyph_rows(c);
        for (int r = 0; r < 7; ++r) {
            for (int b = 0; b < 5; ++b) {
                // Bit 4 of a glyph row is the leftmost of five columns, and each set bit becomes a
                // square of scale by scale pixels.
                if (rows[r] & (0x10 >> b)) rect(x + b * scale, y + r * scale, scale, scale, colour);
            }
        }
        // Five glyph columns plus one blank column, all scaled. The blank one also follows the
        // last letter, which the centring below has to allow for.
        x += 6 * scale;
    }
}

// Width and height are narrowed to 16 bits, so neither side of a raster may exceed 65535.
MatImage to_mat_image(const Raster& r) {
    return {static_cast<std::uint16_t>(r.width), static_cast<std::uint16_t>(r.height), r.pixels};
}

namespace {

using Vga = std::array<std::uint8_t, 3>;

// The shared 16-colour layout in 6-bit VGA values; entry 4 is set per picture.
constexpr std::array<Vga, 16> kBasePalette = {{
    {0, 0, 0},
    {52, 36, 24},
    {40, 24, 12},
    {26, 14, 4},
    {24, 40, 60},
    {50, 8, 10},
    {58, 50, 10},
    {10, 10, 24},
    {4, 30, 12},
    {14, 46, 20},
    {0, 0, 0},
    {16, 16, 16},
    {26, 26, 26},
    {36, 36, 36},
    {46, 46, 46},
    {60, 60, 60},
}};

// The shared table is copied before the sky entry is replaced, so one picture's sky does not carry
// over to another.
Bytes palette_with_sky(Vga sky) {
    std::vector<Vga> colours(kBasePalette.begin(), kBasePalette.end());
    colours[kSky] = sky;
    return vga_palette(colours);
}

// Returns the left edge for text on a 320-pixel row. The blank column after the last letter is not
// counted: "ZARVO" at scale 6 is 5 * 36 - 6 = 174 pixels wide and starts at (320 - 174) / 2 = 73.
int centred(std::string_view s, int scale) {
    return (320 - static_cast<int>(s.size()) * 6 * scale + scale) / 2;
}

// Rolling hills as a triangle wave, so the skyline is exact integer art.
void hills(Raster& r, int base, int amplitude, int period, std::uint8_t colour) {
    for (int x = 0; x < r.width; ++x) {
        const int phase = x % period;
        // The height climbs for half a period and falls for the other half. Multiplying before
        // dividing keeps the slope from rounding away: with base 140, amplitude 30 and period 128,
        // the peak at phase 64 is 64 * 30 * 2 / 128 = 30, so the hill top is row 110.
        const int up = phase < period / 2 ? phase : period - phase;
        const int top = base - up * amplitude * 2 / period;
        r.rect(x, top, 1, r.height - top, colour);
    }
}

void background(Raster& r, const std::string& kind) {
    if (kind == "FOND1") {
        r.ellipse(262, 38, 16, 16, kYellow);
        r.ellipse(60, 30, 22, 8, kWhite);
        r.ellipse(160, 50, 28, 9, kWhite);
        hills(r, 140, 30, 128, kGreen);
        // The nearer, darker hills are drawn second so that they cover the foot of the first
        // range.
        hills(r, 160, 16, 80, kDarkGreen);
    } else if (kind == "FOND5") {
        r.ellipse(70, 34, 14, 14, kYellow);
        hills(r, 130, 24, 160, kDarkGreen);
        r.rect(0, 150, 320, 50, kNavy);
        for (int y = 156; y < 200; y += 8) {
            // Alternate rows of wave dashes are shifted by 8 pixels: row 156 gives 156 / 8 = 19,
            // which is odd, so it starts at x 8, while row 164 gives 20 and starts at 0.
            for (int x = (y / 8) % 2 * 8; x < 320; x += 16) r.rect(x, y, 6, 1, kSilver);
        }
    } else {  // FOND7: a cavern; its top nine rows are the stalactite strip
        for (int x = 0; x < 320; x += 16) {
            r.rect(x + 4, 0, 8, 5 + (x / 16) % 4, kDarkGrey);
            r.rect(x + 6, 0, 4, 9, kGrey);
        }
        // The remainder staggers the shadow columns: x 8, 48 and 88 leave 2, 0 and 1, so they
        // start at rows 80, 40 and 60. All of them stay below the strip at the top.
        for (int x = 8; x < 320; x += 40) r.rect(x, 40 + (x % 3) * 20, 3, 60, kShadow);
    }
}

// A null draw function sends the picture to the shared background code instead, which picks the
// scene by name and treats any name other than FOND1 and FOND5 as the cavern.
struct PictureSpec {
    Vga sky;
    void (*draw)(Raster&);
};

void draw_logo(Raster& r) {
    r.block(40, 60, 240, 80, kNavy, kYellow);
    // Seven glyph rows at scale 6 are 42 pixels high, so starting at row 79 leaves 19 rows of
    // plate above and below the word.
    r.text(centred("ZARVO", 6), 79, "ZARVO", 6, kYellow);
}

void draw_title1(Raster& r) {
    r.rect(0, 150, 320, 50, kBrown);
    r.rect(0, 150, 320, 4, kGreen);
    r.text(centred("TUSKARION", 4), 50, "TUSKARION", 4, kYellow);
    r.text(centred("FIXTURE GAME", 2), 100, "FIXTURE GAME", 2, kWhite);
}

void draw_title2(Raster& r) {
    r.block(20, 40, 280, 120, kNavy, kWhite);
    r.text(centred("MADE BY CODE", 2), 70, "MADE BY CODE", 2, kWhite);
    r.text(centred("FOR TESTS ONLY", 2), 110, "FOR TESTS ONLY", 2, kYellow);
}

void draw_bubbles(Raster& r) {
    for (int i = 0; i < 24; ++i) {
        // 97 shares no factor with 320, so the 24 bubbles all get different columns. The
        // multipliers scatter them without a random source, and the picture is the same on each
        // run.
        const int x = (i * 97) % 320;
        const int y = 40 + (i * 53) % 150;
        const int rad = 4 + i % 9;
        r.ellipse(x, y, rad, rad, kLightGrey);
        // The smaller disc in the sky colour turns the bubble into a ring. The radius is at least
        // 4, so the inner one never falls below 2.
        r.ellipse(x, y, rad - 2, rad - 2, kSky);
    }
    r.text(centred("PRESS FIRE", 2), 8, "PRESS FIRE", 2, kWhite);
}

void draw_game_over(Raster& r) {
    r.text(centred("GAME OVER", 4), 80, "GAME OVER", 4, kRed);
}

void draw_ending(Raster& r) {
    r.ellipse(250, 60, 30, 30, kYellow);
    r.rect(0, 140, 320, 60, kBrown);
    r.rect(0, 140, 320, 4, kGreen);
    r.block(56, 136, 64, 8, kGrey, kDarkGrey);  // where the caveman comes to rest
    r.text(centred("THE END", 3), 20, "THE END", 3, kWhite);
}

void draw_arena(Raster& r) {
    r.rect(0, 168, 320, 32, kBrown);
    r.rect(0, 168, 320, 2, kDarkBrown);
    r.rect(16, 90, 6, 78, kGrey);
    r.rect(298, 90, 6, 78, kGrey);
    r.rect(16, 100, 288, 2, kLightGrey);
    r.rect(16, 124, 288, 2, kLightGrey);
    // The HUD rows: light labels, the lives number's place (drawn by the
    // game at x 48) and the boss's green energy bar in columns 272-317 of
    // rows 0-5, of which every point the boss loses blacks out one column.
    r.rect(0, 0, 320, 9, kBlack);
    r.text(8, 1, "LIVES", 1, kWhite);
    r.text(228, 1, "ENERGY", 1, kWhite);
    r.rect(272, 0, 46, 6, kGreen);
    r.rect(272, 2, 46, 2, kDarkGreen);
}

// Built on the first call and shared afterwards. The keys are the picture names that
// fixture_picture accepts.
const std::map<std::string, PictureSpec>& picture_specs() {
    static const std::map<std::string, PictureSpec> specs = {
        {"FOND1", {{24, 40, 60}, nullptr}},       {"FOND5", {{12, 44, 48}, nullptr}},
        {"FOND7", {{6, 4, 12}, nullptr}},         {"RING", {{8, 8, 20}, draw_arena}},
        {"ZARVO", {{4, 4, 10}, draw_logo}},       {"TITRE1", {{40, 20, 10}, draw_title1}},
        {"TITRE2", {{20, 36, 56}, draw_title2}},  {"BULLE", {{10, 24, 44}, draw_bubbles}},
        {"THEEND", {{20, 0, 0}, draw_game_over}}, {"COOL3", {{56, 40, 20}, draw_ending}},
    };
    return specs;
}

}  // namespace

// An unknown name throws std::invalid_argument before anything is drawn. The raster is filled
// first, because the drawing functions paint only their own shapes and leave the sky to show
// through.
Pc1Picture fixture_picture(const std::string& kind) {
    const auto it = picture_specs().find(kind);
    if (it == picture_specs().end()) throw std::invalid_argument("no fixture picture " + kind);
    // FOND7 keeps black at its first pixel so that its top strip has a clear key colour.
    Raster r(320, 200, kind == "FOND7" ? kBlack : kSky);
    // The sky starts at row 9, just below the stalactite strip, so the strip keeps its black
    // ground. The first stalactite starts at x 4, which leaves the pixel at the top left corner
    // black.
    if (kind == "FOND7") r.rect(0, 9, 320, 191, kSky);
    if (it->second.draw != nullptr) {
        it->second.draw(r);
    } else {
        background(r, kind);
    }
    return {320, 200, 4, palette_with_sky(it->second.sky), r.pixels};
}

// ---- Sprites --------------------------------------------------------------

namespace {

// Sprite numbers the player, weapon, food, hazard, glider and marker rules draw.
constexpr int kPlayerSprites[] = {0,  1,  2,  3,  4,  7,   15,  16,  38,  39, 43,
                                  44, 45, 46, 96, 97, 100, 101, 102, 103, 134};
constexpr int kWeaponSprites[] = {6, 13, 136, 138};
constexpr int kFoodSprites[] = {81, 82, 84, 89, 90, 91, 94, 130, 131, 139};
constexpr int kHazardSprites[] = {83, 108, 118, 119, 120, 121, 122, 123, 125, 129, 143, 150, 151, 153};
constexpr int kGliderSprites[] = {116, 117, 124, 140};
constexpr int kMarkerSprites[] = {127, 128, 146};

template <std::size_t N>
bool listed(const int (&list)[N], int i) {
    return std::find(std::begin(list), std::end(list), i) != std::end(list);
}

}  // namespace

// Maps each number to one role. The lists and ranges do not overlap, so the order of the tests
// does not matter now, but a number added to two lists would take the earlier role. Unclaimed
// numbers, such as 5 or 98, become props.
SpriteRole object_sprite_role(int i) {
    if (listed(kPlayerSprites, i)) return SpriteRole::kPlayer;
    if (listed(kWeaponSprites, i)) return SpriteRole::kWeapon;
    if (listed(kFoodSprites, i)) return SpriteRole::kFood;
    if (listed(kHazardSprites, i)) return SpriteRole::kHazard;
    if (listed(kGliderSprites, i)) return SpriteRole::kGlider;
    if (listed(kMarkerSprites, i)) return SpriteRole::kMarker;
    if (i == 132 || i == 133) return SpriteRole::kBanner;
    if (i >= 60 && i <= 80) return SpriteRole::kFood;
    if ((i >= 20 && i <= 37) || (i >= 47 && i <= 59)) return SpriteRole::kMonster;
    return SpriteRole::kProp;
}

namespace {

// A standing figure 32x30: the player's box is 32 wide with its feet on the last row.
Raster player_figure(int variant, std::uint8_t tunic) {
    Raster r(32, 30, kTransparent);
    // Steps through three poses by spreading the legs: variant 0 puts them at x 11 and 17, variant
    // 2 at x 9 and 19. Consecutive sprite numbers therefore look like a walk.
    const int step = variant % 3;
    r.ellipse(16, 6, 5, 5, kTan);
    r.rect(11, 1, 10, 3, kDarkBrown);        // hair
    r.put(18, 6, kBlack);                    // eye
    r.block(10, 11, 12, 10, tunic, kBlack);  // tunic
    r.rect(6, 12, 4, 7, kTan);               // arms
    r.rect(22, 12, 4, 7, kTan);
    r.rect(11 - step, 21, 4, 9, kBrown);  // legs
    r.rect(17 + step, 21, 4, 9, kBrown);
    return r;
}

Raster monster_blob(int variant) {
    static constexpr std::array<std::uint8_t, 3> kBodies = {kGreen, kRed, kNavy};
    Raster r(32, 24, kTransparent);
    const std::uint8_t body = kBodies[static_cast<std::size_t>(variant) % kBodies.size()];
    // The body ellipse is one pixel smaller in both radii, so this black one remains as an
    // outline.
    r.ellipse(16, 13, 15, 10, kBlack);
    r.ellipse(16, 13, 14, 9, body);
    // Odd variants move both pupils two pixels to the right, still inside the whites, so
    // neighbouring sprites can be told apart.
    const int look = variant % 2 == 0 ? 0 : 2;
    r.ellipse(10, 10, 3, 3, kWhite);
    r.ellipse(22, 10, 3, 3, kWhite);
    r.rect(9 + look, 10, 2, 2, kBlack);
    r.rect(21 + look, 10, 2, 2, kBlack);
    r.rect(9, 17, 14, 2, kBlack);  // mouth
    return r;
}

Raster food(int variant) {
    Raster r(16, 16, kTransparent);
    switch (variant % 3) {
        case 0:  // apple
            r.ellipse(8, 9, 6, 6, kRed);
            r.rect(8, 1, 1, 3, kDarkBrown);
            r.rect(9, 2, 3, 2, kGreen);
            break;
        case 1:  // banana
            r.ellipse(8, 8, 7, 3, kYellow);
            r.rect(1, 7, 2, 2, kDarkBrown);
            break;
        default:  // drumstick
            r.ellipse(6, 7, 5, 5, kBrown);
            r.rect(10, 9, 5, 2, kWhite);
            r.rect(14, 8, 2, 4, kWhite);
            break;
    }
    return r;
}

Raster hazard() {
    Raster r(16, 16, kTransparent);
    for (int row = 0; row < 16; ++row) {
        // The half width grows by one every two rows, giving a spike from one pixel at the top to
        // 15 pixels in row 15.
        const int half = row / 2;
        r.rect(8 - half, row, 2 * half + 1, 1, row < 8 ? kYellow : kRed);
    }
    return r;
}

Raster weapon() {
    Raster r(16, 16, kTransparent);
    // Each 2 by 2 square overlaps the next by one pixel, so the diagonal handle has no gaps.
    for (int k = 0; k < 12; ++k) r.rect(2 + k, 13 - k, 2, 2, kBrown);
    r.ellipse(12, 3, 3, 3, kDarkBrown);
    return r;
}

Raster glider() {
    Raster r(48, 16, kTransparent);
    r.ellipse(24, 6, 23, 5, kLightGrey);
    r.rect(22, 6, 4, 10, kDarkBrown);
    return r;
}

Raster marker() {
    Raster r(16, 16, kTransparent);
    r.rect(7, 0, 2, 16, kYellow);
    r.rect(0, 7, 16, 2, kYellow);
    r.rect(4, 4, 8, 8, kWhite);
    return r;
}

Raster prop(int variant) {
    Raster r(16, 16, kTransparent);
    // Cycles through palette entries 1 to 14, so the fill is never entry 0 or 15: sprite 5 gets
    // entry 6, and sprite 14 gets entry 1 again.
    r.block(0, 0, 16, 16, static_cast<std::uint8_t>(1 + variant % 14), kBlack);
    return r;
}

std::uint8_t level_tunic(int level) {
    return level == 3 ? kNavy : level == 5 ? kGreen : level == 7 ? kSilver : kRed;
}

// A word in the bitmap font on a dark plate, for the level-start sprites.
Raster word(std::string_view text) {
    // A margin of 2 on each side plus 6 pixels per letter less the last blank column makes 6n + 3,
    // so "GET" is 21 pixels wide. The height is 7 glyph rows plus the same margins.
    Raster r(static_cast<int>(text.size()) * 6 + 3, 11, kTransparent);
    r.block(0, 0, r.width, r.height, kBlack, kYellow);
    r.text(2, 2, text, 1, kYellow);
    return r;
}

Raster object_sprite(int level, int i) {
    switch (object_sprite_role(i)) {
        case SpriteRole::kPlayer: {
            // Dying figures turn grey and the rising soul white, so a death reads at a glance.
            const bool dead = i == 7 || (i >= 100 && i <= 103);
            const bool soul = i == 38 || i == 39;
            const std::uint8_t tunic = soul   ? std::uint8_t{kWhite}
                                       : dead ? std::uint8_t{kGrey}
                                              : level_tunic(level);
            return player_figure(i, tunic);
        }
        case SpriteRole::kWeapon:
            return weapon();
        case SpriteRole::kMonster:
            // Adding the level changes the body colour between levels: sprite 20 is variant 21,
            // green, on level 1 and variant 23, navy, on level 3.
            return monster_blob(i + level);
        case SpriteRole::kFood:
            return food(i);
        case SpriteRole::kHazard:
            return hazard();
        case SpriteRole::kGlider:
            return glider();
        case SpriteRole::kBanner:
            return word(i == 132 ? "GET" : "READY");  // shown side by side at the level start
        case SpriteRole::kMarker:
            return marker();
        case SpriteRole::kProp:
            break;
    }
    return prop(i);
}

// A boss piece: a small block in the fight's colour labelled with its sprite
// number, so a screenshot tells which piece is drawn where.
Raster boss_piece(int level, int i) {
    const std::uint8_t body = level == 2 ? kGreen : level == 4 ? kBrown : kNavy;
    // Exactly fits a two-digit label: 11 pixels of text and a margin of 2 on each side. A third
    // digit would be clipped.
    Raster r(15, 11, kTransparent);
    r.block(0, 0, 15, 11, body, kBlack);
    r.text(2, 2, std::to_string(i), 1, kWhite);
    return r;
}

Raster tile(int level, int t) {
    const TileSpec spec = fixture_tile(t);
    // Each level's ground has its own colour so the levels are told apart at a glance.
    const std::uint8_t ground = level == 5 ? kTan : level == 7 ? kGrey : kBrown;
    Raster r(spec.width, spec.height, kTransparent);
    switch (spec.look) {
        case TileLook::kGround:
            r.block(0, 0, spec.width, spec.height, ground, kDarkBrown);
            // Painted after the block, so the grass also covers the top border and the upper ends
            // of the side borders.
            r.rect(0, 0, spec.width, 3, kGreen);
            break;
        case TileLook::kLedge:
            r.block(0, 0, spec.width, spec.height, kSilver, kDarkGrey);
            break;
        case TileLook::kLift:
            r.block(0, 0, spec.width, spec.height, kYellow, kBlack);
            break;
        case TileLook::kFill:
            r.block(0, 0, spec.width, spec.height, kDarkBrown, kBlack);
            break;
        case TileLook::kWater:
            r.rect(0, 0, spec.width, spec.height, kNavy);
            r.rect(0, 0, spec.width, 1, kLightGrey);
            break;
        case TileLook::kSparkle:
            // The cross has a fixed size of 8 by 8 whatever the tile's size; the rest of the tile
            // stays transparent.
            r.rect(3, 0, 2, 8, kWhite);
            r.rect(0, 3, 8, 2, kWhite);
            break;
        case TileLook::kCave:
            r.block(0, 0, spec.width, spec.height, kGrey, kDarkGrey);
            break;
        case TileLook::kDecor:
            r.block(0, 0, spec.width, spec.height, static_cast<std::uint8_t>(1 + t % 14), kBlack);
            break;
    }
    return r;
}

}  // namespace

std::vector<MatImage> object_sprites(int level) {
    std::vector<MatImage> out;
    // The position in the list is the sprite number, so all 160 entries are filled, props
    // included.
    for (int i = 0; i < 160; ++i) out.push_back(to_mat_image(object_sprite(level, i)));
    return out;
}

std::vector<MatImage> boss_sprites(int level) {
    std::vector<MatImage> out;
    for (int i = 0; i < 72; ++i) {
        // This test has to precede the next one, whose range up to 28 also contains 26 and 27.
        if (i == 26 || i == 27) {
            out.push_back(to_mat_image(marker()));
        } else if (i <= 28 || i == 48) {  // the player's sprites; 48 sinks into the arena
            out.push_back(to_mat_image(player_figure(i, kRed)));
        } else {
            out.push_back(to_mat_image(boss_piece(level, i)));
        }
    }
    return out;
}

// Both ends are included, and entry 0 of the result is tile `first`: a range of 10 to 12 gives
// three images. If `last` is below `first`, the list is empty.
std::vector<MatImage> tile_sprites(int level, int first, int last) {
    std::vector<MatImage> out;
    for (int t = first; t <= last; ++t) out.push_back(to_mat_image(tile(level, t)));
    return out;
}

std::vector<MatImage> cave_sprites(int level) {
    // Level 3 hangs its cave pieces behind the tile set; the other caves draw
    // sprite 1 every 64 pixels and sprite 0 at the far end, from row 50 down.
    if (level == 3) {
        std::vector<MatImage> out;
        for (int i = 0; i < 8; ++i) {
            Raster r(32, 32, kTransparent);
            r.block(0, 0, 32, 32, i % 2 == 0 ? kGrey : kDarkGrey, kBlack);
            out.push_back(to_mat_image(r));
        }
        return out;
    }
    Raster end(32, 118, kTransparent);
    end.block(0, 0, 32, 118, kDarkGrey, kBlack);
    // Only the lintel, 20 rows high, and a 10-pixel pillar on the left are painted. The opening
    // stays transparent, and arches repeated every 64 pixels form a row of pillars.
    Raster arch(64, 118, kTransparent);
    arch.block(0, 0, 64, 20, kGrey, kDarkGrey);
    arch.block(0, 20, 10, 98, kGrey, kDarkGrey);
    // The end piece must come first, as sprite 0, and the arch second, as sprite 1.
    return {to_mat_image(end), to_mat_image(arch)};
}

std::vector<MatImage> prop_sprites(int count, std::uint8_t colour) {
    std::vector<MatImage> out;
    for (int i = 0; i < count; ++i) {
        Raster r(32, 32, kTransparent);
        r.block(0, 0, 32, 32, colour, kBlack);
        // Labels run from 1 to 9 and then start again, so there is always a single digit, which
        // fits the middle of the block: the tenth sprite shows 1.
        r.text(13, 12, std::string(1, static_cast<char>('1' + i % 9)), 1, kWhite);
        out.push_back(to_mat_image(r));
    }
    return out;
}

std::vector<MatImage> ending_sprites() {
    Raster r(48, 62, kTransparent);
    r.ellipse(24, 10, 9, 9, kTan);
    r.rect(15, 1, 18, 5, kDarkBrown);
    r.block(12, 20, 24, 22, kRed, kBlack);
    r.rect(4, 22, 8, 14, kTan);
    r.rect(36, 22, 8, 14, kTan);
    // The legs cover rows 42 to 61, so the feet stand on the last row of the image.
    r.rect(14, 42, 8, 20, kBrown);
    r.rect(26, 42, 8, 20, kBrown);
    return {to_mat_image(r)};
}

}  // namespace quorlix::test
