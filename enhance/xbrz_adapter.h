// The "xbrz" HD profile: the edge-directed scaler of enhance/xbrz_kit.h
// adapted to the engine's RGBA pictures for the factors 2 to 6.
//
// The picture is converted to ARGB with a border of two edge pixels on every
// side, so the scaler sees real neighbours beyond each edge pixel; it is then
// scaled in horizontal bands on the row-worker pool, each band cropping the
// border off its scaled rows as it converts them back. Alpha travels as the
// top byte and is scaled like a colour channel.
#pragma once

#include "enhance/picture.h"

namespace quorlix::enhance {

// Which colour-distance path the scaler takes (see xbrz::DistancePath).
enum class XbrzDistance : int { direct = 0, table = 1 };

// (f*w) by (f*h) with distances computed directly. A width or height of 0 or
// less gives an empty picture; a factor outside 2..6 or a source smaller
// than w * h * 4 bytes throws std::invalid_argument.
Rgba xbrz_scale(RgbaView src, int w, int h, int f);

Rgba xbrz_scale_with(RgbaView src, int w, int h, int f, XbrzDistance distance);

}  // namespace quorlix::enhance
