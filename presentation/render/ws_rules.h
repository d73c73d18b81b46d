// The arithmetic and the rules of the widescreen look, free of any window:
// how wide the side margins are for a window shape, which neighbouring
// screens a screen may show in them, and when a screen's margins are shown
// at all.
#pragma once

#include "systems/margin_monsters.h"

namespace quorlix::presentation {

// The widest margin: a canvas of at most 320 + 2 * 120 game pixels.
inline constexpr int kMaxWsMargin = 120;

// The margin for an output of width x height: forced by `forced` (the value
// of QUORLIX_WS_FORCE_MARGIN, or null) when that is a whole number, else
// half of what the window's aspect adds to 320 game pixels; clamped to
// 0 .. 120. An output without height (a minimised window) has no computed
// margin. With `debug` (QUORLIX_WS_DEBUG), the result is written to stderr.
int boss_ws_margin(int width, int height, const char* forced, bool debug = false);

// The level presenter's margin: 0 unless the look is `wide` (the aspect
// "widescreen" on an HD surface) and both sizes are positive. A shape wider
// than the tuned range (without a forced margin) is reported once, tracked
// by `ultrawide_told`.
int compute_ws_margin(bool wide, int width, int height, const char* forced, bool& ultrawide_told,
                      bool debug = false);

// The seam between screens `lower` and `lower + 1` of a level, across which
// the two screens do not continue each other.
bool ws_seam_closed(int level, int lower);

// The surface levels, whose screens have neighbours and margin fills.
bool ws_platform_level(int level);

// The neighbouring screens a screen may show in its margins (-1 for none);
// the run places its margin monsters by the same rule.
using WsNeighbours = systems::ScreenNeighbours;
WsNeighbours ws_neighbour_screens(int level, int screen, bool in_secret, int screen_count);

// Whether the wide canvas shows the margins of the current screen: a
// neighbour is cached, or the screen is one whose margins are filled without
// neighbours (a surface screen of a platform level, or a secret room).
bool ws_shows_margins(bool active, bool has_neighbour, int level, int screen, bool in_cave, bool in_secret);

}  // namespace quorlix::presentation
