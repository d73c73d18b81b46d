/*
 * Keeps an enlarged picture current by scaling only what needs it: crop a window from the source,
 * run upscale_rgba on it, check the size of the result, then copy its inner part into the stored
 * output. IncrementalUpscaler finds the window by comparing a frame with the stored previous one,
 * and scales the whole picture when the shape differs or the changed box is large. LazyUpscaler
 * takes the window from the columns its caller asks for and remembers which are done. Both update
 * their bookkeeping only after the pixels are written, so a scaler that throws leaves it
 * unchanged.
 */
#include "enhance/partial_upscale.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "enhance/upscale.h"

namespace quorlix::enhance {

namespace {

// Context kept around the replaced area and scaled with it, so the scalers
// see the same neighbourhood as in a whole-picture upscale.
constexpr int kKeepMargin = 4;
// Wider than the part copied back, so a replaced pixel at the rim of that part still has four
// source pixels of context beyond it, unless the picture ends sooner.
constexpr int kContextMargin = 8;
constexpr int kLazyContext = kLazyContextColumns;

// Both sizes must be non-negative, since a negative one would wrap to a huge count; widening comes
// before the product so that it is not formed in int.
std::size_t picture_bytes(int w, int h) {
    return static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4U;
}

// Copies the rectangle [x0, x1) x [y0, y1) of a w-wide picture.
Rgba crop(RgbaView src, int w, int x0, int x1, int y0, int y1) {
    const std::size_t row_bytes = static_cast<std::size_t>(x1 - x0) * 4U;
    Rgba out(row_bytes * static_cast<std::size_t>(y1 - y0));
    for (int y = y0; y < y1; ++y) {
        std::memcpy(out.data() + static_cast<std::size_t>(y - y0) * row_bytes,
                    src.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                  static_cast<std::size_t>(x0)) *
                                     4U,
                    row_bytes);
    }
    return out;
}

// Runs before any copy into the output, because blit_rows trusts its offsets and would read past
// the end of a smaller picture.
void require_scaled(const Rgba& scaled, int w, int h, int scale, const char* who) {
    if (scaled.size() != picture_bytes(w * scale, h * scale)) {
        throw std::logic_error(std::string(who) + ": scaler returned a picture of the wrong size");
    }
}

// Copies `pixels` pixels of rows [y0, y1) from one picture into another.
void blit_rows(const Rgba& from, int from_w, int from_x, int from_y0, Rgba& to, int to_w, int to_x, int y0,
               int y1, int pixels) {
    // y counts rows of the destination; from_y0 is the destination row where `from` begins, so
    // subtracting it gives the row to read.
    for (int y = y0; y < y1; ++y) {
        std::memcpy(to.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(to_w) +
                                 static_cast<std::size_t>(to_x)) *
                                    4U,
                    from.data() + (static_cast<std::size_t>(y - from_y0) * static_cast<std::size_t>(from_w) +
                                   static_cast<std::size_t>(from_x)) *
                                      4U,
                    static_cast<std::size_t>(pixels) * 4U);
    }
}

}  // namespace

const Rgba& IncrementalUpscaler::upscale(RgbaView src, int width, int height, int factor,
                                         std::string_view profile, UpscaleStats& stats) {
    // Comes first, so a rejected picture changes no state, and the int products of size and scale
    // below fit for non-empty pictures.
    require_picture(src, width, height, factor, "IncrementalUpscaler");
    const int scale = std::max(factor, 1);
    const bool same_shape = width > 0 && height > 0 && width == width_ && height == height_ &&
                            factor == factor_ && profile == profile_ && src.size() == prev_src_.size() &&
                            out_.size() == picture_bytes(width * scale, height * scale);
    Rgba result;
    bool partial = false;
    const std::size_t stride = static_cast<std::size_t>(std::max(width, 0)) * 4U;
    int x0 = width, x1 = 0, y0 = height, y1 = 0;
    if (same_shape) {
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* now = src.data() + static_cast<std::size_t>(y) * stride;
            const std::uint8_t* was = prev_src_.data() + static_cast<std::size_t>(y) * stride;
            if (std::memcmp(now, was, stride) == 0) {
                continue;
            }
            // The row is known to differ, so both scans stop at a differing pixel without a bounds
            // check; this relies on load_pixel covering all four bytes.
            int first = 0;
            while (load_pixel(now + static_cast<std::size_t>(first) * 4U) ==
                   load_pixel(was + static_cast<std::size_t>(first) * 4U)) {
                ++first;
            }
            int last = width - 1;
            while (load_pixel(now + static_cast<std::size_t>(last) * 4U) ==
                   load_pixel(was + static_cast<std::size_t>(last) * 4U)) {
                --last;
            }
            x0 = std::min(x0, first);
            x1 = std::max(x1, last + 1);
            y0 = std::min(y0, y);
            y1 = y + 1;
        }
        // A differing row sets y1 to at least 1, so 0 means an identical frame: the stored output
        // still holds and `stats` is not touched.
        if (y1 == 0) {
            return out_;
        }
        const std::uint64_t box = static_cast<std::uint64_t>(x1 - x0) * static_cast<std::uint64_t>(y1 - y0);
        // Partial work is chosen up to half the picture's area: in a 100x100 frame a 50x100 box
        // still qualifies, a 51x100 box does not.
        if (2U * box <= static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height)) {
            // Output around a changed pixel depends on it too, so a ring of unchanged pixels is
            // replaced as well. With changed columns [20, 30) of 100, columns [12, 38) are scaled
            // and [16, 34) replaced, the copy starting 4 * scale pixels into the scaled area.
            const int rx0 = std::max(x0 - kKeepMargin, 0), rx1 = std::min(x1 + kKeepMargin, width);
            const int ry0 = std::max(y0 - kKeepMargin, 0), ry1 = std::min(y1 + kKeepMargin, height);
            const int sx0 = std::max(x0 - kContextMargin, 0), sx1 = std::min(x1 + kContextMargin, width);
            const int sy0 = std::max(y0 - kContextMargin, 0), sy1 = std::min(y1 + kContextMargin, height);
            const Rgba area = crop(src, width, sx0, sx1, sy0, sy1);
            const Rgba scaled = upscale_rgba(area, sx1 - sx0, sy1 - sy0, factor, profile, stats);
            require_scaled(scaled, sx1 - sx0, sy1 - sy0, scale, "IncrementalUpscaler");
            blit_rows(scaled, scale * (sx1 - sx0), scale * (rx0 - sx0), scale * sy0, out_, scale * width,
                      scale * rx0, scale * ry0, scale * ry1, scale * (rx1 - rx0));
            partial = true;
        }
    }
    if (!partial) {
        // Held in a local until its size is checked, so a throwing scaler leaves the previous
        // output in place.
        result = upscale_rgba(src, width, height, factor, profile, stats);
        require_scaled(result, std::max(width, 0), std::max(height, 0), scale, "IncrementalUpscaler");
        out_ = std::move(result);
    }
    if (partial) {
        // Rows outside the changed ones compared equal: copying the changed
        // rows alone makes the stored frame a copy of this one.
        std::memcpy(prev_src_.data() + static_cast<std::size_t>(y0) * stride,
                    src.data() + static_cast<std::size_t>(y0) * stride,
                    static_cast<std::size_t>(y1 - y0) * stride);
    } else {
        prev_src_.assign(src.begin(), src.end());
    }
    width_ = width;
    height_ = height;
    factor_ = factor;
    profile_ = std::string(profile);
    return out_;
}

LazyUpscaler::LazyUpscaler(RgbaView src, int width, int height, int factor, std::string profile,
                           UpscaleStats& stats)
    : src_(src),
      width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      factor_(factor),
      scale_(std::max(factor, 1)),
      profile_(std::move(profile)),
      stats_(&stats) {
    require_picture(src_, width_, height_, factor_, "LazyUpscaler");
    // One zero dimension clears both, leaving no columns to track, so complete() is true at once
    // and ensure() does nothing.
    if (width_ == 0 || height_ == 0) {
        width_ = height_ = 0;
    }
    done_.assign(static_cast<std::size_t>(width_), false);
    // Every column is written by its `ensure` before anyone reads it.
    out_.resize(picture_bytes(width_ * scale_, height_ * scale_));
}

// Splits the range into runs of columns not yet done and scales each run once. With [10, 20) done,
// ensure(5, 25) scales [5, 10) and [20, 25) separately; an empty range does nothing.
void LazyUpscaler::ensure(int x0, int x1) {
    int i = std::max(x0, 0);
    const int end = std::min(x1, width_);
    while (i < end) {
        if (done_[static_cast<std::size_t>(i)]) {
            ++i;
            continue;
        }
        int run_end = i;
        while (run_end < end && !done_[static_cast<std::size_t>(run_end)]) {
            ++run_end;
        }
        // The context is cropped from the source, so it does not matter whether those columns are
        // done. It is scaled but not copied: for run [5, 10) the window is [1, 14) and the copy
        // skips its first 4 * scale_ pixels.
        const int cx0 = std::max(i - kLazyContext, 0);
        const int cx1 = std::min(run_end + kLazyContext, width_);
        const Rgba window = crop(src_, width_, cx0, cx1, 0, height_);
        const Rgba scaled = upscale_rgba(window, cx1 - cx0, height_, factor_, profile_, *stats_);
        require_scaled(scaled, cx1 - cx0, height_, scale_, "LazyUpscaler");
        blit_rows(scaled, scale_ * (cx1 - cx0), scale_ * (i - cx0), 0, out_, scale_ * width_, scale_ * i, 0,
                  scale_ * height_, scale_ * (run_end - i));
        // Marked only after the copy, so a run whose scaling throws stays pending and a later call
        // tries it again.
        std::fill(done_.begin() + i, done_.begin() + run_end, true);
        i = run_end;
    }
}

bool LazyUpscaler::complete() const {
    return std::find(done_.begin(), done_.end(), false) == done_.end();
}

}  // namespace quorlix::enhance
