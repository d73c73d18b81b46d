#include "enhance/xbrz_adapter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "enhance/row_pool.h"
#include "enhance/xbrz_kit.h"

namespace quorlix::enhance {

namespace {

constexpr int kBorder = 2;

// Costs in the pool's work units: one padded pixel converted, and one source
// pixel scaled (its edge analysis, plus the blending and conversion of each
// of its f * f output pixels).
constexpr RowWork kPadWork = 1;
constexpr RowWork kScaleWorkPerPixel = 45;
constexpr RowWork kScaleWorkPerOutputPixel = 7;

std::uint32_t to_argb(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[3]) << 24 | static_cast<std::uint32_t>(p[0]) << 16 |
           static_cast<std::uint32_t>(p[1]) << 8 | p[2];
}

void from_argb(std::uint32_t v, std::uint8_t* p) {
    p[0] = static_cast<std::uint8_t>(v >> 16);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

}  // namespace

Rgba xbrz_scale(RgbaView src, int w, int h, int f) {
    return xbrz_scale_with(src, w, h, f, XbrzDistance::direct);
}

Rgba xbrz_scale_with(RgbaView src, int w, int h, int f, XbrzDistance distance) {
    if (f < static_cast<int>(xbrz::kMinFactor) || f > static_cast<int>(xbrz::kMaxFactor)) {
        throw std::invalid_argument("xbrz_scale: factor " + std::to_string(f) + " is outside 2..6");
    }
    require_picture(src, w, h, f, "xbrz_scale");
    if (w <= 0 || h <= 0) {
        return {};
    }
    const int pw = w + 2 * kBorder;
    const int ph = h + 2 * kBorder;
    const std::size_t fz = static_cast<std::size_t>(f);
    const std::size_t pws = static_cast<std::size_t>(pw);

    std::vector<std::uint32_t> padded(pws * static_cast<std::size_t>(ph));
    parallel_rows(
        ph,
        [&](int first, int last) {
            for (int y = first; y < last; ++y) {
                const std::uint8_t* in =
                    src.data() + static_cast<std::size_t>(std::clamp(y - kBorder, 0, h - 1)) *
                                     static_cast<std::size_t>(w) * 4U;
                std::uint32_t* out = padded.data() + static_cast<std::size_t>(y) * pws;
                for (int x = 0; x < pw; ++x) {
                    out[x] = to_argb(in + static_cast<std::size_t>(std::clamp(x - kBorder, 0, w - 1)) * 4U);
                }
            }
        },
        static_cast<RowWork>(pw) * kPadWork);

    const xbrz::ScalerCfg cfg{
        .equalColorTolerance = 30,
        .centerDirectionBias = 4,
        .dominantDirectionThreshold = 3.6,
        .steepDirectionThreshold = 2.4,
        .newTestAttribute = 0,
    };
    const auto path =
        distance == XbrzDistance::table ? xbrz::DistancePath::table : xbrz::DistancePath::direct;

    // Only the scaled rows and columns of the picture's own pixels survive the
    // crop, so the kit scales just the padded rows [kBorder, kBorder + h) and
    // each band converts its rows straight into the output: the scaled padded
    // picture is never held whole. At factor 6 it would be some 9.5 MB, an
    // allocation the C library hands back to the system when it is freed, so
    // its pages would be faulted in anew on every call.
    const std::size_t out_w = static_cast<std::size_t>(w) * fz;
    const std::size_t crop_x = kBorder * fz;
    Rgba out(out_w * static_cast<std::size_t>(h) * fz * 4U);
    // Output row j of padded row r is output row (r - kBorder) * f + j once
    // the border columns on the left are dropped.
    const xbrz::RowSink crop = [&](int r, std::span<const std::uint32_t> rows) {
        std::uint8_t* row = out.data() + static_cast<std::size_t>(r - kBorder) * fz * out_w * 4U;
        for (std::size_t j = 0; j < fz; ++j, row += out_w * 4U) {
            const std::uint32_t* in = rows.data() + j * pws * fz + crop_x;
            for (std::size_t x = 0; x < out_w; ++x) {
                from_argb(in[x], row + x * 4U);
            }
        }
    };
    const RowWork row_work =
        static_cast<RowWork>(w) * (kScaleWorkPerPixel + kScaleWorkPerOutputPixel * f * f);
    parallel_rows(
        h,
        [&](int first, int last) {
            xbrz::scale_rows(fz, padded, pw, ph, cfg, first + kBorder, last + kBorder, path, crop);
        },
        row_work);
    return out;
}

}  // namespace quorlix::enhance
