/*
 * Each canvas row is built in three runs: the left margin pixel by pixel, the centre copied whole
 * from the frame, then the right margin pixel by pixel. margin_source picks where a margin pixel
 * comes from, and put writes it faded and opaque. The optional pictures are size-checked once per
 * call and dropped when they do not fit, because the pixel lookups do no bounds checks of their
 * own.
 */
#include "presentation/render/margin_fill.h"

#include <algorithm>
#include <cstring>

namespace quorlix::presentation {

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr std::size_t kFrameBytes = static_cast<std::size_t>(kWidth) * kHeight * 4U;
constexpr int kUpperRows = 152;        // rows above the ground band
constexpr int kBlackBottomFrom = 176;  // first row a black bottom covers

bool whole_frame(const FrameBuffer* f) {
    return f != nullptr && f->width == kWidth && f->height == kHeight && f->pixels.size() >= kFrameBytes;
}

const std::uint8_t* px(const FrameBuffer& f, int row, int column) {
    return f.pixels.data() + (static_cast<std::size_t>(row) * kWidth + static_cast<std::size_t>(column)) * 4U;
}

bool black(const std::uint8_t* p) {
    return p[0] == 0 && p[1] == 0 && p[2] == 0;
}

// The mirror that looks for colour: a black mirror pixel takes the first
// pixel with colour further along the row (towards `step`), or stays black.
const std::uint8_t* seek_colour(const FrameBuffer& frame, int row, int column, int step) {
    const std::uint8_t* p = px(frame, row, column);
    if (!black(p)) return p;
    for (int c = column + step; c >= 0 && c < kWidth; c += step) {
        const std::uint8_t* q = px(frame, row, c);
        if (!black(q)) return q;
    }
    return p;
}

// One margin pixel: `k` is the column of the matching neighbour screen, `c`
// the mirror column in the frame, `step` the direction of the colour search.
const std::uint8_t* margin_source(const FrameBuffer& frame, const FrameBuffer* neighbour,
                                  const MarginFill& fill, bool black_bottom, int row, int k, int c,
                                  int step) {
    if (black_bottom && row >= kBlackBottomFrom) return kVoidPx;
    const bool upper = row < kUpperRows;
    // The order of these tests is the precedence. With first_row 152, row 151 skips the neighbour
    // and falls through to the sources below, while row 152 reads the neighbour.
    if (neighbour != nullptr && row >= fill.first_row) return px(*neighbour, row, k);
    if (fill.backdrop != nullptr)
        return upper || fill.hud_rows ? px(*fill.backdrop, row, k) : px(frame, row, c);
    if (fill.plain_mirror) return px(frame, row, c);
    if (fill.wrap) return upper ? px(frame, row, k) : px(frame, row, c);
    return seek_colour(frame, row, c, step);
}

void put(std::uint8_t* out, const std::uint8_t* p, double f) {
    // The cast drops the fraction, so 255 at factor 0.5 becomes 127.
    for (int ch = 0; ch < 3; ++ch)
        out[ch] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(p[ch] * f), 0, 255));
    out[3] = 255;
}

}  // namespace

double margin_fade_factor(int j, int margin, float fade) {
    // A margin of one column would otherwise divide by zero. With margin 5 and fade 0.5 the
    // divisor is 4, so column 2 gets 0.5 * 0.5 + 0.5 = 0.75.
    const int g = margin > 1 ? margin - 1 : 1;
    // The fraction is a real division: columns between the edges fade gradually.
    return static_cast<double>(j) / static_cast<double>(g) * (1.0 - static_cast<double>(fade)) +
           static_cast<double>(fade);
}

void compose_widescreen(std::vector<std::uint8_t>& out, int margin, const FrameBuffer& frame,
                        const FrameBuffer* left, const FrameBuffer* right, const MarginFill& fill) {
    const int m = margin;
    const int w = kWidth + 2 * m;
    out.assign(static_cast<std::size_t>(std::max(w, 0)) * kHeight * 4U, 0);
    // Tested after the resize, so an unusable frame still leaves a zeroed canvas of the requested
    // size.
    if (m <= -kWidth / 2 || !whole_frame(&frame)) return;
    MarginFill f = fill;
    if (!whole_frame(f.backdrop)) f.backdrop = nullptr;
    if (!whole_frame(left)) left = nullptr;
    if (!whole_frame(right)) right = nullptr;

    const int g = m > 1 ? m - 1 : 1;
    const bool fading = m > 0 && f.fade < 0.999F;
    const std::size_t stride = static_cast<std::size_t>(w) * 4U;
    for (int i = 0; i < kHeight; ++i) {
        std::uint8_t* row = out.data() + static_cast<std::size_t>(i) * stride;
        // With m = 40, column 0 pairs with neighbour column 280 and mirror column 39, and column
        // 39 with 319 and 0, so the mirror meets the picture at its edge. A negative margin skips
        // the loop.
        for (int j = 0; j < std::min(m, w); ++j) {
            const std::uint8_t* p =
                margin_source(frame, left, f, f.black_bottom_left, i, kWidth - m + j, m - 1 - j, +1);
            put(row + static_cast<std::size_t>(j) * 4U, p, fading ? margin_fade_factor(j, m, f.fade) : 1.0);
        }
        // A negative margin crops instead: m = -20 gives a canvas 280 wide that starts at frame
        // column 20.
        const int centre_from = std::max(m, 0);
        const int centre_to = std::min(m + kWidth, w);
        if (centre_to > centre_from) {
            std::memcpy(row + static_cast<std::size_t>(centre_from) * 4U, px(frame, i, centre_from - m),
                        static_cast<std::size_t>(centre_to - centre_from) * 4U);
            for (int j = centre_from; j < centre_to; ++j) row[static_cast<std::size_t>(j) * 4U + 3] = 255;
        }
        for (int j = std::max(m + kWidth, 0); j < w; ++j) {
            const int d = j - m - kWidth;
            const std::uint8_t* p =
                margin_source(frame, right, f, f.black_bottom_right, i, d, kWidth - 1 - d, -1);
            // The factor counts inwards from the outer edge, so d is reversed: with m = 40, d = 0
            // passes 39 and stays at full brightness, and d = 39 passes 0 and gets the fade value.
            put(row + static_cast<std::size_t>(j) * 4U, p,
                fading ? margin_fade_factor(g - d, m, f.fade) : 1.0);
        }
    }
}

}  // namespace quorlix::presentation
