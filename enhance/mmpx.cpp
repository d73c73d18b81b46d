#include "enhance/mmpx.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "enhance/row_pool.h"

namespace quorlix::enhance {

namespace {

// Pixels as 32-bit values with R in bits 0-7 and A in bits 24-31.
std::uint32_t load_le(const std::uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
        return load_pixel(p);
    } else {
        return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
               (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    }
}

// A row of pixels out as bytes.
void store_row_le(std::uint8_t* p, const std::vector<std::uint32_t>& pixels) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, pixels.data(), pixels.size() * 4U);
    } else {
        for (const std::uint32_t v : pixels) {
            p[0] = static_cast<std::uint8_t>(v);
            p[1] = static_cast<std::uint8_t>(v >> 8);
            p[2] = static_cast<std::uint8_t>(v >> 16);
            p[3] = static_cast<std::uint8_t>(v >> 24);
            p += 4;
        }
    }
}

int luma(std::uint32_t v) {
    const int r = static_cast<int>(v & 0xffU);
    const int g = static_cast<int>((v >> 8) & 0xffU);
    const int b = static_cast<int>((v >> 16) & 0xffU);
    const int a = static_cast<int>(v >> 24);
    return (r + g + b + 1) * (256 - a);
}

bool all_eq2(std::uint32_t b, std::uint32_t a0, std::uint32_t a1) {
    return b == a0 && b == a1;
}
bool all_eq3(std::uint32_t b, std::uint32_t a0, std::uint32_t a1, std::uint32_t a2) {
    return b == a0 && b == a1 && b == a2;
}
bool all_eq4(std::uint32_t b, std::uint32_t a0, std::uint32_t a1, std::uint32_t a2, std::uint32_t a3) {
    return b == a0 && b == a1 && b == a2 && b == a3;
}
bool any_eq3(std::uint32_t b, std::uint32_t a0, std::uint32_t a1, std::uint32_t a2) {
    return b == a0 || b == a1 || b == a2;
}
bool none_eq2(std::uint32_t b, std::uint32_t a0, std::uint32_t a1) {
    return b != a0 && b != a1;
}
bool none_eq4(std::uint32_t b, std::uint32_t a0, std::uint32_t a1, std::uint32_t a2, std::uint32_t a3) {
    return b != a0 && b != a1 && b != a2 && b != a3;
}

// The four output pixels of one source pixel, in the order J K / L M.
struct Block {
    std::uint32_t J, K, L, M;
};

// False only when no rule can give the block anything but E, so the rules
// need not run. Every slope and intersection rule writes B, D, F or H, a write
// of a value equal to E changes nothing, and the 2:1 rules only copy within the
// block. Writing one of the four unlike E needs it to equal a neighbour among
// them (D = B, B = F, F = H or H = D), except in the four rules where E fills a
// whole outer row or column of the 3 by 3 (A B C, G H I, A D G or C F I) and
// the other three of B, D, F, H differ from E. A uniform 3 by 3 gives false,
// so this test also stands for step 2.
bool may_change(std::uint32_t A, std::uint32_t B, std::uint32_t C, std::uint32_t D, std::uint32_t E,
                std::uint32_t F, std::uint32_t G, std::uint32_t H, std::uint32_t I) {
    // Only & and |, no branch: the row pass that calls this for every block
    // is vectorised by the compiler.
    const bool pairs = ((B != E) & ((B == D) | (B == F))) | ((H != E) & ((H == D) | (H == F)));
    const bool side_b = (B != E) & (D != E) & (F != E) & (G == E) & (H == E) & (I == E);
    const bool side_h = (H != E) & (D != E) & (F != E) & (A == E) & (B == E) & (C == E);
    const bool side_f = (F != E) & (B != E) & (H != E) & (A == E) & (D == E) & (G == E);
    const bool side_d = (D != E) & (B != E) & (H != E) & (C == E) & (F == E) & (I == E);
    return pairs | side_b | side_h | side_f | side_d;
}

// Steps 3 to 5 for a block whose neighbourhood is not uniform: the slope and
// intersection rules in their published order, each later rule overwriting
// what an earlier one set. `e` points at E inside the bordered picture.
Block apply_rules(const std::uint32_t* e, std::ptrdiff_t stride) {
    // src(x + dx, y + dy), clamped by the border.
    const auto at = [e, stride](int dx, int dy) { return e[dy * stride + dx]; };
    const std::uint32_t A = at(-1, -1), B = at(0, -1), C = at(1, -1);
    const std::uint32_t D = at(-1, 0), E = at(0, 0), F = at(1, 0);
    const std::uint32_t G = at(-1, 1), H = at(0, 1), I = at(1, 1);
    std::uint32_t J = E, K = E, L = E, M = E;

    const std::uint32_t P = at(0, -2), S = at(0, 2);
    const std::uint32_t Q = at(-2, 0), R = at(2, 0);
    const int Bl = luma(B), Dl = luma(D), El = luma(E), Fl = luma(F), Hl = luma(H);

    // 1:1 slopes
    if ((D == B && D != H && D != F) && (El >= Dl || E == A) && any_eq3(E, A, C, G) &&
        ((El < Dl) || A != D || E != P || E != Q)) {
        J = D;
    }
    if ((B == F && B != D && B != H) && (El >= Bl || E == C) && any_eq3(E, A, C, I) &&
        ((El < Bl) || C != B || E != P || E != R)) {
        K = B;
    }
    if ((H == D && H != F && H != B) && (El >= Hl || E == G) && any_eq3(E, A, G, I) &&
        ((El < Hl) || G != H || E != S || E != Q)) {
        L = H;
    }
    if ((F == H && F != B && F != D) && (El >= Fl || E == I) && any_eq3(E, C, G, I) &&
        ((El < Fl) || I != H || E != R || E != S)) {
        M = F;
    }

    // Intersections
    if ((E != F && all_eq4(E, C, I, D, Q) && all_eq2(F, B, H)) && (F != at(3, 0))) {
        K = M = F;
    }
    if ((E != D && all_eq4(E, A, G, F, R) && all_eq2(D, B, H)) && (D != at(-3, 0))) {
        J = L = D;
    }
    if ((E != H && all_eq4(E, G, I, B, P) && all_eq2(H, D, F)) && (H != at(0, 3))) {
        L = M = H;
    }
    if ((E != B && all_eq4(E, A, C, H, S) && all_eq2(B, D, F)) && (B != at(0, -3))) {
        J = K = B;
    }
    if (Bl < El && all_eq4(E, G, H, I, S) && none_eq4(E, A, D, C, F)) {
        J = K = B;
    }
    if (Hl < El && all_eq4(E, A, B, C, P) && none_eq4(E, D, G, I, F)) {
        L = M = H;
    }
    if (Fl < El && all_eq4(E, A, D, G, Q) && none_eq4(E, B, C, I, H)) {
        K = M = F;
    }
    if (Dl < El && all_eq4(E, C, F, I, R) && none_eq4(E, B, A, G, H)) {
        J = L = D;
    }

    // 2:1 slopes
    if (H != B) {
        if (H != A && H != E && H != C) {
            if (all_eq3(H, G, F, R) && none_eq2(H, D, at(2, -1))) {
                L = M;
            }
            if (all_eq3(H, I, D, Q) && none_eq2(H, F, at(-2, -1))) {
                M = L;
            }
        }
        if (B != I && B != G && B != E) {
            if (all_eq3(B, A, F, R) && none_eq2(B, D, at(2, 1))) {
                J = K;
            }
            if (all_eq3(B, C, D, Q) && none_eq2(B, F, at(-2, 1))) {
                K = J;
            }
        }
    }
    if (F != D) {
        if (D != I && D != E && D != C) {
            if (all_eq3(D, A, H, S) && none_eq2(D, B, at(1, 2))) {
                J = L;
            }
            if (all_eq3(D, G, B, P) && none_eq2(D, H, at(1, -2))) {
                L = J;
            }
        }
        if (F != E && F != A && F != G) {
            if (all_eq3(F, C, H, S) && none_eq2(F, B, at(-1, 2))) {
                K = M;
            }
            if (all_eq3(F, I, B, P) && none_eq2(F, H, at(-1, -2))) {
                M = K;
            }
        }
    }

    return {J, K, L, M};
}

}  // namespace

Rgba mmpx_2x(RgbaView src, int w, int h) {
    require_picture(src, w, h, 2, "mmpx_2x");
    if (w <= 0 || h <= 0) {
        return {};
    }
    // The rules look up to three pixels away; a border of three repeated edge
    // pixels gives the clamped reads without a clamp per read.
    constexpr int kPad = 3;
    const std::size_t pw = static_cast<std::size_t>(w) + 2U * kPad;
    const std::size_t ph = static_cast<std::size_t>(h) + 2U * kPad;
    // Every element is written below, so the border copy starts uninitialised.
    const auto pad = std::make_unique_for_overwrite<std::uint32_t[]>(pw * ph);
    for (int sy = 0; sy < h; ++sy) {
        const std::uint8_t* in = src.data() + static_cast<std::size_t>(sy) * static_cast<std::size_t>(w) * 4U;
        std::uint32_t* out_row = pad.get() + (static_cast<std::size_t>(sy) + kPad) * pw;
        for (int x = 0; x < w; ++x) {
            out_row[kPad + x] = load_le(in + static_cast<std::size_t>(x) * 4U);
        }
        std::fill(out_row, out_row + kPad, out_row[kPad]);
        std::fill(out_row + kPad + w, out_row + pw, out_row[kPad + w - 1]);
    }
    for (int py = 0; py < kPad; ++py) {
        const std::uint32_t* first_row = pad.get() + static_cast<std::size_t>(kPad) * pw;
        const std::uint32_t* last_row = pad.get() + (static_cast<std::size_t>(h) + kPad - 1U) * pw;
        std::copy(first_row, first_row + pw, pad.get() + static_cast<std::size_t>(py) * pw);
        std::copy(last_row, last_row + pw, pad.get() + (static_cast<std::size_t>(h) + kPad + py) * pw);
    }
    const std::size_t out_stride = static_cast<std::size_t>(w) * 8U;
    Rgba out(out_stride * static_cast<std::size_t>(h) * 2U);
    std::uint8_t* dst = out.data();
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(pw);
    // Cost of one source pixel in the pool's work units: the marking and
    // doubling passes, and the rules for the share of marked blocks.
    constexpr RowWork kWorkPerPixel = 12;

    parallel_rows(
        h,
        [&](int first, int last) {
            // Per row: mark the blocks some rule may change, and double the row
            // into the two output rows as if every block stayed E, both in
            // branch-free passes the compiler can vectorise; then run the rules
            // only for the marked blocks and patch them in. The width is copied
            // so that stores into the row buffers cannot be taken to change it.
            const int width = w;
            const std::size_t wide = static_cast<std::size_t>(width) * 2U;
            std::vector<std::uint32_t> busy(static_cast<std::size_t>(width));
            std::vector<std::uint32_t> top_row(wide);
            std::vector<std::uint32_t> bottom_row(wide);
            for (int y = first; y < last; ++y) {
                const std::uint32_t* row = pad.get() + (static_cast<std::size_t>(y) + kPad) * pw + kPad;
                const std::uint32_t* above = row - stride;
                const std::uint32_t* below = row + stride;
                for (int x = 0; x < width; ++x) {
                    busy[static_cast<std::size_t>(x)] =
                        may_change(above[x - 1], above[x], above[x + 1], row[x - 1], row[x], row[x + 1],
                                   below[x - 1], below[x], below[x + 1]);
                }
                for (int x = 0; x < width; ++x) {
                    const std::size_t col = static_cast<std::size_t>(x) * 2U;
                    top_row[col] = row[x];
                    top_row[col + 1] = row[x];
                }
                std::copy(top_row.begin(), top_row.end(), bottom_row.begin());
                for (int x = 0; x < width; ++x) {
                    if (busy[static_cast<std::size_t>(x)] == 0) {
                        continue;
                    }
                    const Block b = apply_rules(row + x, stride);
                    const std::size_t col = static_cast<std::size_t>(x) * 2U;
                    top_row[col] = b.J;
                    top_row[col + 1] = b.K;
                    bottom_row[col] = b.L;
                    bottom_row[col + 1] = b.M;
                }
                std::uint8_t* top = dst + static_cast<std::size_t>(y) * 2U * out_stride;
                store_row_le(top, top_row);
                store_row_le(top + out_stride, bottom_row);
            }
        },
        static_cast<RowWork>(w) * kWorkPerPixel);
    return out;
}

}  // namespace quorlix::enhance
