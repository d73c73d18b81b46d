// Nearest-neighbour, Scale2x (AdvMAME2x), Scale3x (AdvMAME3x) and Eagle.
//
// Every output pixel is a copy of one source pixel, compared as a whole 32-bit
// value: pixels that differ only in alpha are different colours. Neighbours
// outside the picture are clamped to its edge. A width or height of 0 or less
// gives an empty picture; a source smaller than w * h * 4 bytes throws
// std::invalid_argument.
#pragma once

#include "enhance/picture.h"

namespace quorlix::enhance {

// (f*w) by (f*h); a copy of the input for f of 1 or less.
Rgba nearest_scale(RgbaView src, int w, int h, int factor);
Rgba scale2x(RgbaView src, int w, int h);
Rgba scale3x(RgbaView src, int w, int h);
Rgba eagle_2x(RgbaView src, int w, int h);

}  // namespace quorlix::enhance
