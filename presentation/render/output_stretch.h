// The nearest-neighbour stretch of a level texture onto the window, done by
// the program for the cpu path so that only the rectangles that changed are
// stretched again: the destination and the source-pixel mapping are those of
// SDL's software renderer copying the whole texture under a logical size, so
// a partial stretch leaves exactly the pixels a whole one would.
#pragma once

#include <cstdint>

#include "presentation/render/frame.h"

namespace quorlix::presentation {

struct StretchPlan {
    bool valid = false;
    int src_w = 0;  // the texture
    int src_h = 0;
    int out_w = 0;  // the renderer's output
    int out_h = 0;
    DirtyRect dest;           // where the whole texture lands, in output pixels
    float scale = 1.0F;       // the renderer's scale under the logical size
    std::uint32_t inc_x = 0;  // source pixels per output pixel, 16.16
    std::uint32_t inc_y = 0;

    bool operator==(const StretchPlan&) const = default;
};

// The whole-texture copy of a `src_w` x `src_h` texture onto an `out_w` x
// `out_h` output under a logical size (0 by 0: none) with or without integer
// scaling. Not valid when a size is not positive or the destination does not
// lie inside the output.
StretchPlan plan_stretch(int src_w, int src_h, int out_w, int out_h, int logical_w, int logical_h,
                         bool integer_scale);

// The source column or row an output column or row of the destination
// takes (counted from the destination's edge).
int stretch_source(std::uint32_t inc, int out_index);

// The output pixels whose source pixel lies in `src` (clamped to the texture).
DirtyRect stretch_cover(const StretchPlan& plan, DirtyRect src);

// Stretches the texture's rectangle `src` into the output: writes exactly
// the pixels of `stretch_cover(plan, src)`. Pitches are in pixels.
void stretch_rect(const StretchPlan& plan, const std::uint32_t* texture, int texture_pitch,
                  std::uint32_t* output, int output_pitch, DirtyRect src);

// A picture of RGBA bytes the texture's size, or some of its rows, as the
// texture would hold it after an upload (`copy_rgba_rows`): each pixel's
// bytes as they are, or packed (A << 24) | (R << 16) | (G << 8) | B.
// bundle: a view of borrowed rows, like a span; no pixels is no picture.
struct RgbaRows {
    const std::uint8_t* pixels = nullptr;  // row `first_row` of the picture
    int pitch = 0;                         // pixels per row
    int first_row = 0;
    bool packed = false;
};

// `stretch_rect` from such a picture instead of the texture: writes exactly
// the pixels of `stretch_cover(plan, src)`, where `src` lies in its rows.
void stretch_rgba_rect(const StretchPlan& plan, const RgbaRows& picture, std::uint32_t* output,
                       int output_pitch, DirtyRect src);

// Fills the output outside the destination (the bars) with `fill`.
void fill_outside(const StretchPlan& plan, std::uint32_t* output, int output_pitch, std::uint32_t fill);

// Writes the output pixels of `area` (clamped to the output) as the whole
// stretch with its bars in `fill` has them, and no other pixel.
void stretch_area(const StretchPlan& plan, const std::uint32_t* texture, int texture_pitch,
                  std::uint32_t* output, int output_pitch, DirtyRect area, std::uint32_t fill);

}  // namespace quorlix::presentation
