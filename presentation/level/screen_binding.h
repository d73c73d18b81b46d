// Binding a screen: making it the one the simulation plays on. The collision
// bitmap is rebuilt from the tile shapes, the render assets get the screen's
// palette, tile set and tile list, and the screen's entity list is swapped in
// from the store while the previous screen's list goes back.
//
// Screens 0 and up are the level's surface screens; 100 and up are caves, or
// secret rooms while the simulation's secret mode is set.
#pragma once

#include <array>
#include <cstdint>

#include "formats/mat.h"
#include "presentation/level/loaded.h"

namespace quorlix::presentation {

using Palette16 = std::array<formats::Rgb, 16>;

extern const Palette16 kSecretPalette;
extern const Palette16 kCavePaletteL1;
extern const Palette16 kCavePaletteL3;
extern const Palette16 kCavePaletteL5;
extern const Palette16 kCavePaletteL7;
extern const Palette16 kL3Palette;

// The cave palette of an internal level (level 1's for levels without one).
const Palette16& cave_palette(int level);
// The palette of a surface screen below 100 (level 3's are fixed; other
// levels take the background picture's).
std::vector<formats::Rgb> surface_palette(const Loaded& level, int screen);

// Sets the solid pixels of tile shape `shape` placed at (x, y); pixels
// outside the screen are left out. Only sets bits.
void stamp_shape(core::CollisionBitmap& bitmap, const formats::TileCollision& shape, int x, int y);
// Row 168 from x 0 to w + 24 (w = the cave size, at most 296).
void stamp_floor_line(core::CollisionBitmap& bitmap, std::int32_t cave_size);

// Makes `screen` current; ends with `bind_store` and the simulation's screen
// number set to `screen`.
void bind_screen(Loaded& level, int screen);
// Puts the bound entity list back into the store and takes the new screen's
// list out (an empty list when the store has none).
void bind_store(Loaded& level, int screen);
// A secret room's tile list: sparkles (when asked for) and the floor. Always
// advances the game's random generator 627 times.
void refresh_secret_tiles(Loaded& level, bool sparkles);
// Finds the level-5 water line (enhanced look only) and aligns the bound
// screen's water tiles with it. Returns the water line, -1 for none.
int setup_enhanced_glider_water(Loaded& level, bool enhanced, int internal_level);

}  // namespace quorlix::presentation
