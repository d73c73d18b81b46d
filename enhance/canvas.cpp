/*
 * Fills solid rectangles on a canvas, clipping the bounds first so that the loops visit just the
 * pixels inside it.
 */
#include "enhance/canvas.h"

#include <algorithm>

namespace quorlix::enhance {

void fill_rect(Canvas canvas, long long x0, long long y0, long long x1, long long y1, Rgb colour) {
    if (!canvas.usable()) return;
    // After clipping, an inverted or fully outside rectangle leaves an empty range, so no pixel is
    // written and no row marked.
    const long long left = std::max(x0, 0LL);
    const long long top = std::max(y0, 0LL);
    const long long right = std::min<long long>(x1, canvas.width);
    const long long bottom = std::min<long long>(y1, canvas.height);
    for (long long y = top; y < bottom; ++y) {
        for (long long x = left; x < right; ++x) {
            std::uint8_t* px = canvas.at(static_cast<int>(x), static_cast<int>(y));
            px[0] = colour.r;
            px[1] = colour.g;
            px[2] = colour.b;
            px[3] = 255;
        }
    }
}

}  // namespace quorlix::enhance
