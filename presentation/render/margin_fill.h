// Widening a 320x200 game picture into a wide canvas of (320 + 2m) x 200:
// the picture in the middle, each side margin filled from the neighbouring
// screen's picture where one is given, else from the level's backdrop, a
// mirror or a wrap of the picture itself, optionally faded towards the outer
// edge. Every wide canvas of the program goes through `compose_widescreen`:
// the paused and native frame paths, the wide static backgrounds, the screen
// transitions and the boss arena.
#pragma once

#include <cstdint>
#include <vector>

#include "presentation/render/frame.h"

namespace quorlix::presentation {

// How the margins are filled. Build every instance with designated
// initialisers: two bools and a float sit side by side, and a positional
// list that swaps them would still compile.
// bundle: a value for one fill; a level that shows no picture has no backdrop
struct MarginFill {
    // Neighbour frames are used only for rows at or below this one; rows
    // above take the fallback.
    int first_row = 0;
    // 320x200; when given it is the fallback source.
    const FrameBuffer* backdrop = nullptr;
    // The fallback without backdrop mirrors the frame without seeking colour.
    bool plain_mirror = false;
    // Brightness factor at the outer edge of each margin; 1 is no fade.
    float fade = 1.0F;
    // The fallback without backdrop wraps the frame around (upper rows only)
    // instead of mirroring it.
    bool wrap = false;
    // Rows 152 to 199 use the backdrop like the upper rows.
    bool hud_rows = false;
    // Rows 176 to 199 of that margin are black.
    bool black_bottom_left = false;
    bool black_bottom_right = false;
};

// The opaque black of empty margin pixels.
inline constexpr std::uint8_t kVoidPx[4] = {0, 0, 0, 255};

// Writes the wide canvas of (320 + 2 * margin) x 200 into `out` (resized and
// zeroed first). All frames are 320x200. A margin of -160 or less leaves an
// empty canvas.
void compose_widescreen(std::vector<std::uint8_t>& out, int margin, const FrameBuffer& frame,
                        const FrameBuffer* left, const FrameBuffer* right, const MarginFill& fill);

// The brightness factor of margin column `j` counted from the outer edge
// (0) inwards, for a margin of m columns: fade at the outer edge, 1 next to
// the game picture.
double margin_fade_factor(int j, int margin, float fade);

}  // namespace quorlix::presentation
