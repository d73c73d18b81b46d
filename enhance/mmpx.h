// MMPX: style-preserving pixel-art magnification by two, in its published
// form. Every output pixel copies one source pixel; ties between dark and light
// features are decided by luma (R + G + B + 1) * (256 - A), so of two pixels
// that differ only in alpha the more opaque one is the darker.
#pragma once

#include "enhance/picture.h"

namespace quorlix::enhance {

// 2w by 2h; edge pixels repeat outwards. Empty for a width or height of 0 or
// less; std::invalid_argument for a source smaller than w * h * 4 bytes.
Rgba mmpx_2x(RgbaView src, int w, int h);

}  // namespace quorlix::enhance
