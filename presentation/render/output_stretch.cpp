/*
 * Maps output pixels to source pixels in 16.16 fixed point, starting half a step in, and uses that
 * one mapping everywhere so that partial and whole writes agree. plan_stretch comes first; the
 * functions that take its plan do nothing when it is not valid. A changed source rectangle becomes
 * output pixels through stretch_cover, and stretch_rows fills them from texture words or RGBA
 * bytes. stretch_area starts from an output rectangle instead and also writes the bars, which
 * fill_outside can paint on their own.
 */
#include "presentation/render/output_stretch.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace quorlix::presentation {

namespace {

// The first output index (from the destination's edge) whose source index
// is at least `source`; `count` when none is.
int first_taking(std::uint32_t inc, int source, int count) {
    if (source <= 0) return 0;
    // (inc / 2 + i * inc) >> 16 >= source  <=>  i * inc >= (source << 16) - inc / 2
    const std::int64_t need = (static_cast<std::int64_t>(source) << 16) - inc / 2;
    // A division rounded up. For a doubling, inc is 0x8000; source 3 needs 196608 - 16384 =
    // 180224, which gives index 6. Index 6 does sample source 3, while index 5 still samples
    // source 2.
    const std::int64_t i = (need + inc - 1) / inc;
    return static_cast<int>(std::clamp<std::int64_t>(i, 0, count));
}

// Output columns [first, first + count) of one row from its source row.
void copy_columns(std::uint32_t inc, const std::uint32_t* in, int first, std::uint32_t* out, int count) {
    // At this step the position is a whole column plus one half, so the shift would give first + i
    // for each pixel and a plain copy has the same result.
    if (inc == 0x10000U) {  // one source pixel per output pixel
        std::memcpy(out, in + first, static_cast<std::size_t>(count) * 4U);
        return;
    }
    // The position is counted from the destination's edge, not from this run's start, so a partial
    // run samples the same columns as a full row. It is 64 bits wide because first * inc can pass
    // 32 bits.
    std::uint64_t pos = inc / 2 + static_cast<std::uint64_t>(first) * inc;
    for (int i = 0; i < count; ++i, pos += inc) out[i] = in[pos >> 16];
}

// The texture word of one RGBA pixel: the bytes as they are, or packed.
std::uint32_t texture_word(const std::uint8_t* p, bool packed) {
    std::uint32_t word = 0;
    std::memcpy(&word, p, 4);
    if (!packed) return word;
    // Bytes 11 22 33 44 (hex) load as 0x44332211 and become 0x44112233; alpha and green already
    // sit in their places.
    if constexpr (std::endian::native == std::endian::little) {
        // Red and blue swap places.
        return (word & 0xFF00FF00U) | ((word & 0xFFU) << 16) | ((word >> 16) & 0xFFU);
    }
    return (static_cast<std::uint32_t>(p[3]) << 24) | (static_cast<std::uint32_t>(p[0]) << 16) |
           (static_cast<std::uint32_t>(p[1]) << 8) | p[2];
}

// The words of RGBA bytes packed in place.
void pack_words(std::uint32_t* words, int count) {
    // Meant to run once over freshly copied words: here a second pass would swap red and blue
    // back.
    if constexpr (std::endian::native == std::endian::little) {
        for (int i = 0; i < count; ++i) {
            const std::uint32_t word = words[i];
            words[i] = (word & 0xFF00FF00U) | ((word & 0xFFU) << 16) | ((word >> 16) & 0xFFU);
        }
    } else {
        for (int i = 0; i < count; ++i) {
            std::uint8_t p[4];
            std::memcpy(p, &words[i], 4);
            words[i] = texture_word(p, true);
        }
    }
}

template <bool Packed>
void copy_rgba_columns(std::uint32_t inc, const std::uint8_t* in, int first, std::uint32_t* out, int count) {
    // Only unpacked pixels can be copied as a block; packed ones must each be converted.
    if (!Packed && inc == 0x10000U) {
        std::memcpy(out, in + static_cast<std::size_t>(first) * 4U, static_cast<std::size_t>(count) * 4U);
        return;
    }
    std::uint64_t pos = inc / 2 + static_cast<std::uint64_t>(first) * inc;
    for (int i = 0; i < count; ++i, pos += inc) out[i] = texture_word(in + (pos >> 16) * 4U, Packed);
}

// The rows of `out` (output pixels): each takes its source row through
// `copy_row(source_row, output_row, width)`, or, when it takes the same
// source row as the row above, a copy of that row.
template <class CopyRow>
void stretch_rows(const StretchPlan& plan, std::uint32_t* output, int output_pitch, const DirtyRect& out,
                  const CopyRow& copy_row) {
    const int oy = out.y0 - plan.dest.y0;
    const int w = out.x1 - out.x0;
    std::uint32_t* row = output + static_cast<std::ptrdiff_t>(out.y0) * output_pitch + out.x0;
    // No source row is negative, so the first row goes through copy_row and last_row is set before
    // it is read.
    int last_sy = -1;
    const std::uint32_t* last_row = nullptr;
    for (int j = 0; j < out.y1 - out.y0; ++j, row += output_pitch) {
        const int sy = stretch_source(plan.inc_y, oy + j);
        if (sy == last_sy) {
            // Rows that take the same source row are the same pixels.
            std::memcpy(row, last_row, static_cast<std::size_t>(w) * 4U);
            continue;
        }
        copy_row(sy, row, w);
        last_sy = sy;
        last_row = row;
    }
}

}  // namespace

StretchPlan plan_stretch(int src_w, int src_h, int out_w, int out_h, int logical_w, int logical_h,
                         bool integer_scale) {
    StretchPlan plan;
    if (src_w <= 0 || src_h <= 0 || out_w <= 0 || out_h <= 0) return plan;
    plan.src_w = src_w;
    plan.src_h = src_h;
    plan.out_w = out_w;
    plan.out_h = out_h;
    // The viewport and scale as SDL lays out a logical size, in its float
    // arithmetic: a copy to the whole logical area is the viewport's size
    // divided by the scale and multiplied again, truncated.
    float scale = 1.0F;
    int vx = 0;
    int vy = 0;
    int vw = out_w;
    int vh = out_h;
    if (logical_w > 0 && logical_h > 0) {
        const float want = static_cast<float>(logical_w) / static_cast<float>(logical_h);
        const float real = static_cast<float>(out_w) / static_cast<float>(out_h);
        const auto floor_of = [](int n, float s) {
            return static_cast<int>(std::floor(static_cast<float>(n) * s));
        };
        if (integer_scale) {
            // The integer division drops the remainder: 320x200 on 1920x1080 is limited by height,
            // 1080 / 200 = 5, giving 1600x1000 at (160, 40).
            scale =
                want > real ? static_cast<float>(out_w / logical_w) : static_cast<float>(out_h / logical_h);
            // An output smaller than the logical size divides to 0. Scale 1 then makes the
            // viewport larger than the output, which the bounds test below rejects.
            if (scale < 1.0F) scale = 1.0F;
            vw = floor_of(logical_w, scale);
            vh = floor_of(logical_h, scale);
            vx = (out_w - vw) / 2;
            vy = (out_h - vh) / 2;
        } else if (std::fabs(want - real) < 0.0001F) {
            scale = static_cast<float>(out_w) / static_cast<float>(logical_w);
        } else if (want > real) {
            // The width is the limit, so bars go above and below: 320x200 on 1280x1024 has scale
            // 4, height 800 and vy 112.
            scale = static_cast<float>(out_w) / static_cast<float>(logical_w);
            vh = floor_of(logical_h, scale);
            vy = (out_h - vh) / 2;
        } else {
            // The height is the limit, so bars go left and right: 320x200 on 1920x1000 has scale
            // 5, width 1600 and vx 160.
            scale = static_cast<float>(out_h) / static_cast<float>(logical_h);
            vw = floor_of(logical_w, scale);
            vx = (out_w - vw) / 2;
        }
    }
    const auto back = [scale](int n) {
        const auto logical = static_cast<float>(static_cast<double>(n) / static_cast<double>(scale));
        return static_cast<int>(logical * scale);
    };
    // The sizes after the round trip are used from here on, since truncation can make them smaller
    // than the viewport.
    const int dw = back(vw);
    const int dh = back(vh);
    // This also keeps zero out of the divisions below. The plan returned here has its sizes filled
    // in but stays not valid.
    if (dw <= 0 || dh <= 0 || vx < 0 || vy < 0 || vx + dw > out_w || vy + dh > out_h) return plan;
    plan.dest = {vx, vy, vx + dw, vy + dh};
    plan.scale = scale;
    // Rounding the step down keeps the last sample inside the source. For 320 onto 1280 the step
    // is 0x4000, and output column 1279 lands at 319.875, which is column 319.
    plan.inc_x = static_cast<std::uint32_t>((static_cast<std::uint64_t>(src_w) << 16) /
                                            static_cast<std::uint64_t>(dw));
    plan.inc_y = static_cast<std::uint32_t>((static_cast<std::uint64_t>(src_h) << 16) /
                                            static_cast<std::uint64_t>(dh));
    plan.valid = true;
    return plan;
}

int stretch_source(std::uint32_t inc, int out_index) {
    return static_cast<int>((inc / 2 + static_cast<std::uint64_t>(out_index) * inc) >> 16);
}

DirtyRect stretch_cover(const StretchPlan& plan, DirtyRect src) {
    if (!plan.valid) return {};
    src = {std::max(src.x0, 0), std::max(src.y0, 0), std::min(src.x1, plan.src_w),
           std::min(src.y1, plan.src_h)};
    if (src.empty()) return {};
    const int dw = plan.dest.x1 - plan.dest.x0;
    const int dh = plan.dest.y1 - plan.dest.y0;
    // Both edges use the same inverse, and the end is exclusive, so neighbouring source rectangles
    // cover neighbouring output without overlap or gap. When shrinking, a rectangle can cover
    // nothing: 4 columns onto 2 sample only columns 1 and 3, so a change in column 0 alone gives
    // an empty result.
    const DirtyRect out{plan.dest.x0 + first_taking(plan.inc_x, src.x0, dw),
                        plan.dest.y0 + first_taking(plan.inc_y, src.y0, dh),
                        plan.dest.x0 + first_taking(plan.inc_x, src.x1, dw),
                        plan.dest.y0 + first_taking(plan.inc_y, src.y1, dh)};
    return out.empty() ? DirtyRect{} : out;
}

void stretch_rect(const StretchPlan& plan, const std::uint32_t* texture, int texture_pitch,
                  std::uint32_t* output, int output_pitch, DirtyRect src) {
    const DirtyRect out = stretch_cover(plan, src);
    if (out.empty()) return;
    const int ox = out.x0 - plan.dest.x0;
    stretch_rows(plan, output, output_pitch, out, [&](int sy, std::uint32_t* row, int w) {
        copy_columns(plan.inc_x, texture + static_cast<std::ptrdiff_t>(sy) * texture_pitch, ox, row, w);
    });
}

void stretch_rgba_rect(const StretchPlan& plan, const RgbaRows& picture, std::uint32_t* output,
                       int output_pitch, DirtyRect src) {
    // Rows above first_row are not in the view and would give a negative row offset below. The
    // lower end is not checked, so the caller must supply the rows down to src.y1.
    src.y0 = std::max(src.y0, picture.first_row);
    const DirtyRect out = stretch_cover(plan, src);
    if (out.empty() || picture.pixels == nullptr) return;
    const int ox = out.x0 - plan.dest.x0;
    const std::size_t row_bytes = static_cast<std::size_t>(picture.pitch) * 4U;
    stretch_rows(plan, output, output_pitch, out, [&](int sy, std::uint32_t* row, int w) {
        const std::uint8_t* in = picture.pixels + static_cast<std::size_t>(sy - picture.first_row) * row_bytes;
        // Copied unpacked whatever the picture asks for. Rows that stretch_rows repeats are copied
        // from output that is already packed, so no row is converted twice.
        copy_rgba_columns<false>(plan.inc_x, in, ox, row, w);
        // Packed afterwards in a pass of its own, which the compiler vectorises.
        if (picture.packed) pack_words(row, w);
    });
}

void stretch_area(const StretchPlan& plan, const std::uint32_t* texture, int texture_pitch,
                  std::uint32_t* output, int output_pitch, DirtyRect area, std::uint32_t fill) {
    if (!plan.valid) return;
    area = {std::max(area.x0, 0), std::max(area.y0, 0), std::min(area.x1, plan.out_w),
            std::min(area.y1, plan.out_h)};
    if (area.empty()) return;
    const DirtyRect& dest = plan.dest;
    // The columns of the area inside the picture; the rest is bars.
    const int c0 = std::max(area.x0, dest.x0);
    const int c1 = std::min(area.x1, dest.x1);
    for (int y = area.y0; y < area.y1; ++y) {
        std::uint32_t* row = output + static_cast<std::ptrdiff_t>(y) * output_pitch;
        // An area wholly beside the picture has c0 >= c1 and must stop here, because the split
        // fills below rely on c0 lying before c1.
        if (y < dest.y0 || y >= dest.y1 || c0 >= c1) {
            std::fill(row + area.x0, row + area.x1, fill);
            continue;
        }
        std::fill(row + area.x0, row + c0, fill);
        std::fill(row + c1, row + area.x1, fill);
        const std::uint32_t* in =
            texture +
            static_cast<std::ptrdiff_t>(stretch_source(plan.inc_y, y - dest.y0)) * texture_pitch;
        copy_columns(plan.inc_x, in, c0 - dest.x0, row + c0, c1 - c0);
    }
}

void fill_outside(const StretchPlan& plan, std::uint32_t* output, int output_pitch, std::uint32_t fill) {
    if (!plan.valid) return;
    for (int y = 0; y < plan.out_h; ++y) {
        std::uint32_t* row = output + static_cast<std::ptrdiff_t>(y) * output_pitch;
        if (y < plan.dest.y0 || y >= plan.dest.y1) {
            std::fill(row, row + plan.out_w, fill);
            continue;
        }
        // Either run may be empty; a destination that covers the output leaves nothing to fill.
        std::fill(row, row + plan.dest.x0, fill);
        std::fill(row + plan.dest.x1, row + plan.out_w, fill);
    }
}

}  // namespace quorlix::presentation
