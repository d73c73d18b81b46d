// Upscalers that enlarge only part of a picture, each built on `upscale_rgba`
// with a margin of unchanged context so the scaler sees the same neighbourhood
// as in a whole-picture upscale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "enhance/picture.h"
#include "enhance/upscale.h"

namespace quorlix::enhance {

// Source columns of unchanged context a `LazyUpscaler` scales on each side of
// a run (clamped to the picture).
inline constexpr int kLazyContextColumns = 4;

// Upscales a sequence of equally sized frames, re-scaling only a box around
// the pixels that changed since the previous frame.
class IncrementalUpscaler {
public:
    // The upscaled frame; valid until the next call or destruction. A failed
    // upscale (unknown profile) leaves the previous state untouched.
    // Every scaled box counts in `stats`.
    const Rgba& upscale(RgbaView src, int width, int height, int factor, std::string_view profile,
                        UpscaleStats& stats);

private:
    Rgba prev_src_;
    Rgba out_;
    int width_ = 0;
    int height_ = 0;
    int factor_ = 0;
    std::string profile_;
};

// Upscales one picture column range by column range, so a large background can
// be enlarged in steps spread over several frames. The source is not copied:
// it must stay alive and unchanged for the upscaler's life.
class LazyUpscaler {
public:
    // Sets up the output without filling it (the columns not yet ensured
    // hold unspecified bytes); scales nothing. Throws std::invalid_argument
    // when the source is smaller than width x height. Every run `ensure`
    // scales counts in `stats`, which must outlive the upscaler.
    LazyUpscaler(RgbaView src, int width, int height, int factor, std::string profile, UpscaleStats& stats);
    // A temporary picture would be gone before the first `ensure`.
    LazyUpscaler(Rgba&& src, int width, int height, int factor, std::string profile,
                 UpscaleStats& stats) = delete;
    LazyUpscaler(std::vector<std::uint8_t>&& src, int width, int height, int factor, std::string profile,
                 UpscaleStats& stats) = delete;

    // Makes sure source columns [x0, x1) (clamped to the picture) are upscaled.
    void ensure(int x0, int x1);

    // True once every column is upscaled.
    bool complete() const;

    // The output: (factor * width) by (factor * height); only the ensured
    // columns are defined. Owners move it out once it is complete.
    Rgba& output() { return out_; }
    const Rgba& output() const { return out_; }

    int width() const { return width_; }
    int height() const { return height_; }
    int factor() const { return factor_; }

    // How far the owner has asked; the upscaler never reads it.
    int progress = 0;

private:
    RgbaView src_;
    int width_;
    int height_;
    int factor_;
    int scale_;  // the factor as output geometry: factors below 1 copy
    std::string profile_;
    UpscaleStats* stats_;
    std::vector<bool> done_;
    Rgba out_;
};

}  // namespace quorlix::enhance
