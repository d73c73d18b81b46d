// Binding a screen: making it the one the simulation plays on and the one
// drawn. The turn (`systems::LevelRun::bind_screen`) swaps the screen's
// entity list in from the store and builds its collision bitmap; the render
// assets get the screen's palette, tile set and tile list here.
//
// Screens 0 and up are the level's surface screens; 100 and up are caves, or
// secret rooms while the simulation's secret mode is set.
#pragma once

#include <array>
#include <cstdint>

#include "formats/mat.h"
#include "presentation/level/loaded.h"
#include "systems/screen_collision.h"
#include "systems/secret_tiles.h"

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

using systems::stamp_floor_line;
using systems::stamp_shape;

// What the loaded level's screens collide with, for the turn's binding.
systems::LevelGeometry level_geometry(const Loaded& level);

// Makes `screen` current, for the rules (`LevelRun::bind_screen`) and the
// drawing (`bind_screen_assets`): the level load and a loaded save.
void bind_screen(Loaded& level, int screen);
// The drawing's part of binding `screen`, after the turn bound it: palette,
// tile set, tile list.
void bind_screen_assets(Loaded& level, int screen);
// Shows a secret room's tile list as the turn drew it; the room's list has
// no prefix.
void show_secret_tiles(Loaded& level, const std::vector<systems::TilePlace>& tiles);
// Finds the level-5 water line (enhanced look only) and aligns the bound
// screen's water tiles with it. Returns the water line, -1 for none.
int setup_enhanced_glider_water(Loaded& level, bool enhanced, int internal_level);

}  // namespace quorlix::presentation
