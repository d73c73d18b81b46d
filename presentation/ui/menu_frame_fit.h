// Where a menu drawn over the game picture goes on the output: the renderer's
// logical size for the title picture (with black widescreen side margins),
// and the rectangle of an output-sized canvas that stands for the 320x200
// menu space when the vector menus are laid out. Shared by the title menu and
// the boss pause. Pure arithmetic.
#pragma once

#include <string_view>

#include "presentation/ui/menu_draw.h"
#include "presentation/render/texture_present.h"

namespace quorlix::presentation {

// The title's widescreen margin in game pixels: `boss_ws_margin` of the
// output for the "widescreen" aspect at HD scale 2 or more, else 0.
int title_ws_margin(std::string_view aspect, int scale, int out_width, int out_height, const char* forced,
                    bool debug = false);

// The logical size of a 320x200 picture at scale `scale` with `margin_px`
// output pixels of margin on each side: wider by both margins when there
// are margins, else by the aspect ("4:3" 320s x 240s, "stretch" none).
LogicalDims title_logical_size(int scale, int margin_px, std::string_view aspect);

// The logical shape fitted into the output and centred; with margins only
// the picture's 320 columns of it. A logical size below 1 on either side
// (no logical size) gives the whole output.
MenuFrame fit_menu_frame(int out_width, int out_height, LogicalDims logical, int margin_px, int scale);

}  // namespace quorlix::presentation
