// The widescreen margin: how many game pixels of extra picture fit on each
// side of the 320-wide game when the output is wider than 16:10. The boss
// arena and the title menu use it as it is; the level's widescreen presenter
// adds its own conditions around it.
#pragma once

namespace quorlix::presentation {

// The forced value (the text of "QUORLIX_WS_FORCE_MARGIN") when it is a whole
// number, else (round(200 * width / height) - 320) / 2; clamped to 0..120.
// With "QUORLIX_WS_DEBUG" set it prints one "[WS]" line per call.
int boss_ws_margin(int out_width, int out_height, const char* forced);

inline constexpr int kMaxWsMargin = 120;

}  // namespace quorlix::presentation
