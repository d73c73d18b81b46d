// The HUD of the Enhanced look: score, food, lives, energy and timer as
// vector text, a framed food bar and framed energy pips, laid out in the
// game's 320x200 coordinates (a text item's y is its baseline) and drawn at
// output resolution.
//
// The layout is computed anew for every presented frame. The presenters draw
// the boxes and fills with `draw_enhanced_hud_bars` into the upscaled frame
// and each text item with `HdText::draw`, the renderer sized to a cap height
// of 8 game pixels on their canvas and the item's position scaled to it.
#pragma once

#include <string>
#include <vector>

#include "core/state.h"
#include "enhance/canvas.h"
#include "enhance/hd_text.h"

namespace quorlix::enhance {

inline constexpr Rgb kHudLabelWhite{235, 235, 235};
inline constexpr Rgb kHudTimerWarning{210, 55, 45};
inline constexpr Rgb kHudBoxBorder{235, 235, 235};
inline constexpr Rgb kHudBoxInterior{18, 18, 30};

struct EnhancedHudLayout {
    struct TextItem {
        int x = 0;
        int y = 0;
        std::string text;
        Rgb colour;
    };
    struct Box {  // a framed rectangle
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
    };
    struct Fill {  // a solid rectangle
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
        int r = 0;
        int g = 0;
        int b = 0;
    };

    // Texts: "Score", "Food", score value, "Lives", "Energy", lives value,
    // timer value, "Time". Boxes: food frame, energy frame. Fills: the food
    // bar when there is food, then one per energy pip.
    std::vector<TextItem> texts;
    std::vector<Box> boxes;
    std::vector<Fill> fills;
};

// The bar colour for a fill fraction: red (210, 55, 45) when empty, amber
// (235, 200, 45) at half, green (80, 210, 80) when full.
Rgb hud_ramp(double fraction);

// Sets the renderer to a cap height of 8 and leaves it there; widths are
// measured at that size, so they are in game pixels. Without a font every
// width is 0 and the items still get positions.
EnhancedHudLayout compute_enhanced_hud_layout(HdText& text, const core::SystemsState& state);

// Draws every box, then every fill, into a canvas holding the frame at `scale`
// output pixels per game pixel, shifted right by `x_offset` game pixels (the
// widescreen margin). Every pixel written is opaque and replaces the old one.
void draw_enhanced_hud_bars(Canvas canvas, int scale, const EnhancedHudLayout& layout, int x_offset);

// True when every box and fill that `draw_enhanced_hud_bars` draws lies
// within columns 0..game_width-1 of the game picture, so that drawing on a
// wider canvas writes nothing beside the picture.
bool hud_bars_within(const EnhancedHudLayout& layout, int game_width);

}  // namespace quorlix::enhance
