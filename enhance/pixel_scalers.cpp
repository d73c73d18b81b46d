/*
 * Enlarges RGBA pictures by copying whole source pixels, so no colour appears that the source
 * lacks. The block rules share one template that checks the source, allocates the result and gives
 * the source rows to the pool; each rule is a lambda that turns a pixel and its neighbours into
 * one output block. Nearest-neighbour has its own loop, for a factor known only at run time.
 * Output buffers start uninitialised, so the loops must write every pixel.
 */
#include "enhance/pixel_scalers.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "enhance/row_pool.h"

namespace quorlix::enhance {

namespace {

// Cost of one output pixel of a block rule (fetching and comparing the
// neighbours, then the copy), in the pool's work units.
constexpr RowWork kBlockWorkPerOutputPixel = 2;

// The 3x3 neighbourhood of source pixel E, named as in the published
// descriptions, with coordinates clamped into the picture.
struct Around {
    // Row by row from the top left: a b c above, d e f level with E, g h i below.
    std::uint32_t a, b, c, d, e, f, g, h, i;
};

// Borrows the source pixels, and set_row must run before at, because the row pointers start out
// null. It remembers the current row, so chunks on different threads cannot share one.
class Neighbours {
public:
    Neighbours(RgbaView src, int w, int h) : src_(src.data()), w_(w), h_(h) {}

    // Row pointers of y-1, y, y+1 (clamped), fetched once per source row.
    void set_row(int y) {
        const std::size_t stride = static_cast<std::size_t>(w_) * 4U;
        up_ = src_ + static_cast<std::size_t>(std::max(y - 1, 0)) * stride;
        mid_ = src_ + static_cast<std::size_t>(y) * stride;
        down_ = src_ + static_cast<std::size_t>(std::min(y + 1, h_ - 1)) * stride;
    }

    Around at(int x) const {
        // At x = 0 the left column repeats the middle one, so a == b, d == e and g == h; the other
        // edges repeat in the same way.
        const std::size_t l = static_cast<std::size_t>(std::max(x - 1, 0)) * 4U;
        const std::size_t m = static_cast<std::size_t>(x) * 4U;
        const std::size_t r = static_cast<std::size_t>(std::min(x + 1, w_ - 1)) * 4U;
        return {load_pixel(up_ + l),   load_pixel(up_ + m),   load_pixel(up_ + r),
                load_pixel(mid_ + l),  load_pixel(mid_ + m),  load_pixel(mid_ + r),
                load_pixel(down_ + l), load_pixel(down_ + m), load_pixel(down_ + r)};
    }

private:
    const std::uint8_t* src_;
    int w_;
    int h_;
    const std::uint8_t* up_ = nullptr;
    const std::uint8_t* mid_ = nullptr;
    const std::uint8_t* down_ = nullptr;
};

// Runs a k-times block rule over every source row on the pool. `block` gets
// the neighbourhood and k*k output slots, row by row.
template <int K, typename Block>
Rgba block_scale(RgbaView src, int w, int h, const char* who, Block block) {
    require_picture(src, w, h, K, who);
    if (w <= 0 || h <= 0) {
        return {};
    }
    const std::size_t out_stride = static_cast<std::size_t>(w) * K * 4U;
    Rgba out(out_stride * static_cast<std::size_t>(h) * K);
    std::uint8_t* dst = out.data();
    // With w = 320 and K = 2 a row costs 320 * 4 * 2 = 2560 units: 40 rows (102400) stay under
    // kMinParallelWork (131072) and run on the caller, while 240 rows (614400) can be shared.
    const RowWork row_work = static_cast<RowWork>(w) * K * K * kBlockWorkPerOutputPixel;
    parallel_rows(
        h,
        [&](int first, int last) {
            Neighbours n(src, w, h);
            std::uint32_t o[K * K];
            for (int y = first; y < last; ++y) {
                n.set_row(y);
                // Source row y owns output rows y * K to y * K + K - 1, so chunks never overlap:
                // for K = 3, row 2 fills rows 6 to 8.
                std::uint8_t* row = dst + static_cast<std::size_t>(y) * K * out_stride;
                for (int x = 0; x < w; ++x) {
                    block(n.at(x), o);
                    std::uint8_t* cell = row + static_cast<std::size_t>(x) * K * 4U;
                    for (int j = 0; j < K; ++j) {
                        for (int i = 0; i < K; ++i) {
                            store_pixel(cell + static_cast<std::size_t>(j) * out_stride +
                                            static_cast<std::size_t>(i) * 4U,
                                        o[j * K + i]);
                        }
                    }
                }
            }
        },
        row_work);
    return out;
}

}  // namespace

Rgba nearest_scale(RgbaView src, int w, int h, int factor) {
    require_picture(src, w, h, factor, "nearest_scale");
    if (w <= 0 || h <= 0) {
        return {};
    }
    const std::size_t in_bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4U;
    if (factor <= 1) {
        // The view may be longer than the picture, so only its first w * h * 4 bytes are copied.
        return Rgba(src.begin(), src.begin() + static_cast<std::ptrdiff_t>(in_bytes));
    }
    const std::size_t f = static_cast<std::size_t>(factor);
    const std::size_t in_stride = static_cast<std::size_t>(w) * 4U;
    const std::size_t out_stride = in_stride * f;
    Rgba out(out_stride * static_cast<std::size_t>(h) * f);
    const std::uint8_t* s = src.data();
    std::uint8_t* dst = out.data();
    // The pool splits output rows here, not source rows. With factor 3, output rows 6, 7 and 8 all
    // read source row 2.
    parallel_rows(
        h * factor,
        [&](int first, int last) {
            for (int y = first; y < last; ++y) {
                const std::uint8_t* in = s + static_cast<std::size_t>(y / factor) * in_stride;
                std::uint8_t* row = dst + static_cast<std::size_t>(y) * out_stride;
                for (int x = 0; x < w; ++x) {
                    const std::uint32_t v = load_pixel(in + static_cast<std::size_t>(x) * 4U);
                    for (std::size_t i = 0; i < f; ++i) {
                        store_pixel(row, v);
                        row += 4;
                    }
                }
            }
        },
        static_cast<RowWork>(w) * factor);
    return out;
}

Rgba scale2x(RgbaView src, int w, int h) {
    return block_scale<2>(src, w, h, "scale2x", [](const Around& n, std::uint32_t* o) {
        // Equal opposite neighbours leave the whole block as E. Otherwise a corner takes the
        // colour its two adjacent sides share: with b == d red, f == h blue and E white, the block
        // is red, white, white, blue.
        const bool active = n.b != n.h && n.d != n.f;
        o[0] = active && n.d == n.b ? n.d : n.e;
        o[1] = active && n.b == n.f ? n.f : n.e;
        o[2] = active && n.d == n.h ? n.d : n.e;
        o[3] = active && n.h == n.f ? n.f : n.e;
    });
}

Rgba scale3x(RgbaView src, int w, int h) {
    return block_scale<3>(src, w, h, "scale3x", [](const Around& n, std::uint32_t* o) {
        if (n.b == n.h || n.d == n.f) {
            std::fill(o, o + 9, n.e);
            return;
        }
        const std::uint32_t e = n.e;
        o[0] = n.d == n.b ? n.d : e;
        // An edge slot follows a matching corner beside it only if E differs from the source pixel
        // at the edge's other end: with b == d, slot 1 becomes b when e != c, and stays E when e
        // == c.
        o[1] = (n.d == n.b && e != n.c) || (n.b == n.f && e != n.a) ? n.b : e;
        o[2] = n.b == n.f ? n.f : e;
        o[3] = (n.d == n.b && e != n.g) || (n.d == n.h && e != n.a) ? n.d : e;
        o[4] = e;
        o[5] = (n.b == n.f && e != n.i) || (n.h == n.f && e != n.c) ? n.f : e;
        o[6] = n.d == n.h ? n.d : e;
        o[7] = (n.d == n.h && e != n.i) || (n.h == n.f && e != n.g) ? n.h : e;
        o[8] = n.h == n.f ? n.f : e;
    });
}

Rgba eagle_2x(RgbaView src, int w, int h) {
    return block_scale<2>(src, w, h, "eagle_2x", [](const Around& n, std::uint32_t* o) {
        // A corner changes when its diagonal pixel and both adjacent sides agree, whatever E is,
        // so a single dot amid eight equal neighbours takes their colour in all four slots.
        o[0] = n.a == n.b && n.a == n.d ? n.a : n.e;
        o[1] = n.c == n.b && n.c == n.f ? n.c : n.e;
        o[2] = n.g == n.d && n.g == n.h ? n.g : n.e;
        o[3] = n.i == n.f && n.i == n.h ? n.i : n.e;
    });
}

}  // namespace quorlix::enhance
