// One glyph of the game's bitmap font drawn in one colour: the classic HUD,
// menus, dialogs, text screens and overlays all write text this way.
#pragma once

#include <string>
#include <vector>

#include "formats/mat.h"
#include "presentation/render/frame.h"

namespace quorlix::presentation {

// Draws the glyph's opaque pixels in `colour` (alpha 255) with its left edge
// at x and its rows on y - height to y - 1, so y is the row just below it.
// Pixels outside the frame are skipped; the rest of the frame is untouched.
// At a `scale` above 1 each glyph pixel is a scale-by-scale block and the
// glyph covers rows y - height * scale to y - 1; below 1 nothing is drawn.
void draw_glyph(FrameBuffer& frame, const formats::Sprite& glyph, formats::Rgb colour, int x, int y,
                int scale = 1);

// Bitmap-font text: glyph i shows character 32 + i and advances by its
// width; other bytes advance 8. y is the baseline (the glyphs' bottom edge).
int glyph_text_width(const std::vector<formats::Sprite>& glyphs, const std::string& text);
void draw_glyph_text(FrameBuffer& frame, const std::vector<formats::Sprite>& glyphs, const std::string& text,
                     int x, int y, formats::Rgb colour);

}  // namespace quorlix::presentation
