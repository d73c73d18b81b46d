#include "enhance/omniscale.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "enhance/row_pool.h"

namespace quorlix::enhance {

namespace {

// The pattern tests of rules 1 to 17; the one place they are written down.
constexpr OmniPattern kRule1[] = {{0xbf, 0x37}, {0xdb, 0x13}};
constexpr OmniPattern kRule2[] = {{0xdb, 0x49}, {0xef, 0x6d}};
constexpr OmniPattern kRule3[] = {{0x0b, 0x0b}, {0xfe, 0x4a}, {0xfe, 0x1a}};
constexpr OmniPattern kRule4[] = {{0x6f, 0x2a}, {0x5b, 0x0a}, {0xbf, 0x3a}, {0xdf, 0x5a}, {0x9f, 0x8a},
                                  {0xcf, 0x8a}, {0xef, 0x4e}, {0x3f, 0x0e}, {0xfb, 0x5a}, {0xbb, 0x8a},
                                  {0x7f, 0x5a}, {0xaf, 0x8a}, {0xeb, 0x8a}};
constexpr OmniPattern kRule5[] = {{0x0b, 0x08}};
constexpr OmniPattern kRule6[] = {{0x0b, 0x02}};
constexpr OmniPattern kRule7[] = {{0x2f, 0x2f}};
constexpr OmniPattern kRule8[] = {{0xbf, 0x37}, {0xdb, 0x13}};
constexpr OmniPattern kRule9[] = {{0xdb, 0x49}, {0xef, 0x6d}};
constexpr OmniPattern kRule10[] = {{0xbf, 0x8f}, {0x7e, 0x0e}};
constexpr OmniPattern kRule11[] = {{0x7e, 0x2a}, {0xef, 0xab}};
constexpr OmniPattern kRule12[] = {{0x1b, 0x03}, {0x4f, 0x43}, {0x8b, 0x83}, {0x6b, 0x43}};
constexpr OmniPattern kRule13[] = {{0x4b, 0x09}, {0x8b, 0x89}, {0x1f, 0x19}, {0x3b, 0x19}};
constexpr OmniPattern kRule14[] = {{0xfb, 0x6a}, {0x6f, 0x6e}, {0x3f, 0x3e},
                                   {0xfb, 0xfa}, {0xdf, 0xde}, {0xdf, 0x1e}};
constexpr OmniPattern kRule15[] = {{0x4f, 0x4b}, {0x9f, 0x1b}, {0x2f, 0x0b}, {0xbe, 0x0a},
                                   {0xee, 0x0a}, {0x7e, 0x0a}, {0xeb, 0x4b}, {0x3b, 0x1b}};
constexpr OmniPattern kRule16[] = {{0x0b, 0x01}};
constexpr OmniPattern kRule17[] = {{0x0b, 0x00}};

constexpr OmniRule kRules[] = {
    {1, kRule1},   {2, kRule2},   {3, kRule3},   {4, kRule4},   {5, kRule5},   {6, kRule6},
    {7, kRule7},   {8, kRule8},   {9, kRule9},   {10, kRule10}, {11, kRule11}, {12, kRule12},
    {13, kRule13}, {14, kRule14}, {15, kRule15}, {16, kRule16}, {17, kRule17},
};

constexpr int kFallbackRule = 18;

// For every 8-bit pattern, bit r set when the pattern part of rule r holds.
constexpr std::array<std::uint32_t, 256> make_match_table() {
    std::array<std::uint32_t, 256> table{};
    for (unsigned p = 0; p < 256; ++p) {
        for (const OmniRule& rule : kRules) {
            for (const OmniPattern& t : rule.tests) {
                if ((p & t.mask) == t.value) {
                    table[p] |= 1U << rule.number;
                }
            }
        }
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kMatch = make_match_table();

#if defined(__GNUC__)
// R, G, B, A in four lanes. Every lane operation is the plain single-precision
// one, so the vector form rounds exactly like four scalar operations would.
using Colour = float __attribute__((vector_size(16)));
#else
struct Colour {
    float v[4];
    float operator[](int k) const { return v[k]; }
    float& operator[](int k) { return v[k]; }
};

inline Colour operator*(const Colour& a, float s) {
    return {{a.v[0] * s, a.v[1] * s, a.v[2] * s, a.v[3] * s}};
}
inline Colour operator+(const Colour& a, const Colour& b) {
    return {{a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3]}};
}
inline Colour operator/(const Colour& a, float s) {
    return {{a.v[0] / s, a.v[1] / s, a.v[2] / s, a.v[3] / s}};
}
#endif

// a * (1 - t) + b * t, each product rounded before the sum.
inline Colour mix(const Colour& a, const Colour& b, float t) {
    return a * (1.0f - t) + b * t;
}

// Three weighted terms, summed left to right.
inline Colour weigh3(const Colour& a, float wa, const Colour& b, float wb, const Colour& c, float wc) {
    return (a * wa + b * wb) + c * wc;
}

struct Diff {
    float c1, c2, c3;
};

inline bool is_different(const Diff& a, const Diff& b) {
    return std::fabs(a.c1 - b.c1) > 0.018f || std::fabs(a.c2 - b.c2) > 0.002f ||
           std::fabs(a.c3 - b.c3) > 0.005f;
}

// The per-source-pixel values every output pixel reads, computed once a call.
struct Source {
    std::span<Colour> colour;
    std::span<Diff> diff;
    const std::uint8_t* bytes = nullptr;
    int w = 0;
    int h = 0;
};

// Where each thread keeps the lists of `Source` from one call to the next. A
// frame's lists come to nearly 2 MB; allocated afresh on every call, the C
// library would hand them back to the system after small-factor calls and
// fault them in again on the next, which costs more than the scaling.
struct SourceLists {
    std::vector<Colour> colour;
    std::vector<Diff> diff;
};

// Lists for pictures up to this many pixels (a little over 7 MB) stay with
// their thread; those of a larger picture are let go after its call.
constexpr std::size_t kKeptListPixels = std::size_t{1} << 18;

Source prepare_source(RgbaView src, int w, int h, SourceLists& lists) {
    Source s;
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    // Every entry is written below, so old values left by an earlier call do
    // not matter.
    if (lists.colour.size() < n) {
        lists.colour.resize(n);
        lists.diff.resize(n);
    }
    s.colour = std::span(lists.colour).first(n);
    s.diff = std::span(lists.diff).first(n);
    s.bytes = src.data();
    s.w = w;
    s.h = h;
    for (std::size_t k = 0; k < n; ++k) {
        Colour c;
        for (int ch = 0; ch < 4; ++ch) {
            c[ch] = static_cast<float>(src[k * 4 + static_cast<std::size_t>(ch)]) / 255.0f;
        }
        const float r = c[0];
        const float g = c[1];
        const float b = c[2];
        s.colour[k] = c;
        s.diff[k] = {(0.25f * r + 0.25f * g) + 0.25f * b, 0.25f * r - 0.25f * b,
                     (0.25f * g - 0.125f * r) - 0.125f * b};
    }
    return s;
}

// One mirror quarter of a source pixel: its neighbours seen from that quarter
// and everything about the rule choice that does not depend on the position
// inside the quarter.
struct Quarter {
    int rule = kFallbackRule;
    bool copy = false;      // every output pixel of the quarter is w4 itself
    bool d_across = false;  // the diagonal fill D is a plain mix of w1 and w3
    std::size_t w[9] = {};  // source indices of w0..w8
};

// Neighbour offsets of one source pixel: rows[k] and cols[k] hold the clamped
// row start and column of the pixel k - 2 steps away.
struct Window {
    std::size_t rows[5];
    std::size_t cols[5];

    std::size_t at(int dx, int dy, int sx, int sy) const { return rows[2 + dy * sy] + cols[2 + dx * sx]; }
};

bool same_bytes(const Source& s, std::size_t a, std::size_t b) {
    return std::equal(s.bytes + a * 4, s.bytes + a * 4 + 4, s.bytes + b * 4);
}

// Bit (dy + 1) * 3 + (dx + 1) set when the neighbour (dx, dy) differs from
// the pixel; all four quarters read their pattern from it.
unsigned differing_neighbours(const Source& s, const Window& win) {
    const Diff& centre = s.diff[win.at(0, 0, 1, 1)];
    unsigned around = 0;
    for (int k = 0; k < 9; ++k) {
        if (k != 4 && is_different(s.diff[win.at(k % 3 - 1, k / 3 - 1, 1, 1)], centre)) {
            around |= 1U << k;
        }
    }
    return around;
}

// The 8-bit pattern of the quarter mirrored by (sx, sy), for every mask of
// differing neighbours as `differing_neighbours` gives it.
constexpr std::array<std::uint8_t, 512> make_pattern_table(int sx, int sy) {
    std::array<std::uint8_t, 512> table{};
    constexpr int kBitOf[9] = {0, 1, 2, 3, -1, 4, 5, 6, 7};
    for (unsigned around = 0; around < 512; ++around) {
        unsigned pattern = 0;
        for (int k = 0; k < 9; ++k) {
            const int seen_from_pixel = ((k / 3 - 1) * sy + 1) * 3 + (k % 3 - 1) * sx + 1;
            if (kBitOf[k] >= 0 && ((around >> seen_from_pixel) & 1U) != 0) {
                pattern |= 1U << kBitOf[k];
            }
        }
        table[around] = static_cast<std::uint8_t>(pattern);
    }
    return table;
}

template <int SX, int SY>
constexpr std::array<std::uint8_t, 512> kPatternOf = make_pattern_table(SX, SY);

// True when the eight neighbours hold exactly the bytes `own`.
bool flat_around(const Source& s, const Window& win, std::uint32_t own) {
    for (int k = 0; k < 9; ++k) {
        if (load_pixel(s.bytes + win.at(k % 3 - 1, k / 3 - 1, 1, 1) * 4) != own) {
            return false;
        }
    }
    return true;
}

template <int SX, int SY>
Quarter make_quarter(const Source& s, const Window& win, unsigned around) {
    constexpr int sx = SX;
    constexpr int sy = SY;
    Quarter q;
    for (int k = 0; k < 9; ++k) {
        q.w[k] = win.at(k % 3 - 1, k / 3 - 1, sx, sy);
    }
    auto differs = [&](std::size_t a, std::size_t b) { return is_different(s.diff[a], s.diff[b]); };
    const std::size_t* w = q.w;
    unsigned pattern = kPatternOf<SX, SY>[around & 511U];

    std::uint32_t candidates = kMatch[pattern];
    while (candidates != 0) {
        const int rule = std::countr_zero(candidates);
        candidates &= candidates - 1;
        const bool extra = rule == 1   ? differs(w[1], w[5])
                           : rule == 2 ? differs(w[7], w[3])
                           : rule <= 4 ? differs(w[3], w[1])
                                       : true;
        if (extra) {
            q.rule = rule;
            break;
        }
    }

    switch (q.rule) {
        case 3:
            q.copy = true;
            break;
        case 7:
        case 10:
        case 11:
        case 15:
            q.d_across = differs(w[0], w[1]) || differs(w[0], w[3]);
            break;
        case 17:
            // Equal bytes all round: every blend gives back w4's bytes exactly.
            q.copy = same_bytes(s, w[0], w[4]) && same_bytes(s, w[1], w[4]) && same_bytes(s, w[3], w[4]);
            break;
        case kFallbackRule: {
            static constexpr int kFar[7][2] = {{-2, -2}, {-1, -2}, {0, -2}, {1, -2},
                                               {-2, -1}, {-2, 0},  {-2, 1}};
            for (int k = 0; k < 7; ++k) {
                if (differs(win.at(kFar[k][0], kFar[k][1], sx, sy), w[4])) {
                    pattern |= 1U << (8 + k);
                }
            }
            const int bias = -7 + std::popcount(pattern & 0x7fffU);
            q.copy = bias > 0;
            break;
        }
        default:
            break;
    }
    return q;
}

struct Step {
    float ps;   // one output pixel in source pixels, sqrt(2) / f
    float ps5;  // ps * sqrt(5)
};

Colour diagonal_fill(const Quarter& q, const Colour* c, float px, float py) {
    const Colour& w0 = c[q.w[0]];
    const Colour& w1 = c[q.w[1]];
    const Colour& w3 = c[q.w[3]];
    if (q.d_across) {
        return mix(w1, w3, (py - px) + 0.5f);
    }
    return mix(mix(weigh3(w1, 0.375f, w0, 0.25f, w3, 0.375f), w3, 2.0f * py), w1, 2.0f * px);
}

// Rules 10 and 11: D below the line, w4 above it, a ramp one output pixel wide.
Colour steep_ramp(const Quarter& q, const Colour* c, float px, float py, float dist, const Step& st) {
    const Colour& w4 = c[q.w[4]];
    if (dist > 1.0f + st.ps5 / 2.0f) {
        return w4;
    }
    const Colour d = diagonal_fill(q, c, px, py);
    if (dist < 1.0f - st.ps5 / 2.0f) {
        return d;
    }
    return mix(d, w4, ((dist + st.ps5 / 2.0f) - 1.0f) / st.ps5);
}

Colour shade(const Quarter& q, const Colour* c, float px, float py, const Step& st) {
    const Colour& w0 = c[q.w[0]];
    const Colour& w1 = c[q.w[1]];
    const Colour& w3 = c[q.w[3]];
    const Colour& w4 = c[q.w[4]];
    const float ps = st.ps;
    const float ps5 = st.ps5;
    switch (q.rule) {
        case 1:
        case 12:
            return mix(w4, w3, 0.5f - px);
        case 2:
        case 13:
            return mix(w4, w1, 0.5f - py);
        case 3:
            return w4;
        case 4:
            return mix(w4, mix(w4, w0, 0.5f - px), 0.5f - py);
        case 5:
            return mix(mix(weigh3(w0, 0.375f, w1, 0.25f, w4, 0.375f), w4 * 0.5f + w1 * 0.5f, 2.0f * px), w4,
                       2.0f * py);
        case 6:
            return mix(mix(weigh3(w0, 0.375f, w3, 0.25f, w4, 0.375f), w4 * 0.5f + w3 * 0.5f, 2.0f * py), w4,
                       2.0f * px);
        case 7: {
            const float dx = px - 0.5f;
            const float dy = py - 0.5f;
            const float dist = std::sqrt(dx * dx + dy * dy);
            if (dist < 0.5f - ps / 2.0f) {
                return w4;
            }
            const Colour d = diagonal_fill(q, c, px, py);
            if (dist > 0.5f + ps / 2.0f) {
                return d;
            }
            return mix(w4, d, ((dist - 0.5f) + ps / 2.0f) / ps);
        }
        case 8: {
            const float dist = px - 2.0f * py;
            if (dist > ps5 / 2.0f) {
                return w1;
            }
            const Colour r = mix(w3, w4, px + 0.5f);
            if (dist < -ps5 / 2.0f) {
                return r;
            }
            return mix(r, w1, (dist + ps5 / 2.0f) / ps5);
        }
        case 9: {
            const float dist = py - 2.0f * px;
            if (dist > ps5 / 2.0f) {
                return w3;
            }
            // Quirk: this ramp runs along px, not py, unlike its mirror image in rule 8.
            const Colour r = mix(w1, w4, px + 0.5f);
            if (dist < -ps5 / 2.0f) {
                return r;
            }
            return mix(r, w3, (dist + ps5 / 2.0f) / ps5);
        }
        case 10:
            return steep_ramp(q, c, px, py, px + 2.0f * py, st);
        case 11:
            return steep_ramp(q, c, px, py, py + 2.0f * px, st);
        case 14:
            return mix(w4, w0, ((1.0f - px) - py) / 2.0f);
        case 15: {
            const float dist = px + py;
            if (dist > 0.5f + ps / 2.0f) {
                return w4;
            }
            const Colour d = diagonal_fill(q, c, px, py);
            if (dist < 0.5f - ps / 2.0f) {
                return d;
            }
            return mix(d, w4, ((dist + ps / 2.0f) - 0.5f) / ps);
        }
        case 16:
            return mix(mix(w4, w3, 0.5f - px), mix(w1, (w1 + w3) / 2.0f, 0.5f - px), 0.5f - py);
        case 17:
            return mix(mix(w4, w3, 0.5f - px), mix(w1, w0, 0.5f - px), 0.5f - py);
        default: {
            // Fallback; a positive diagonal bias made the whole quarter a copy.
            const float dist = px + py;
            if (dist > 0.5f + ps / 2.0f) {
                return w4;
            }
            const Colour r = mix(w1, w3, (py - px) + 0.5f);
            if (dist < 0.5f - ps / 2.0f) {
                return r;
            }
            return mix(r, w4, ((dist + ps / 2.0f) - 0.5f) / ps);
        }
    }
}

// Per channel: t = v * 255 + 0.5; 0 below zero, else the integer part of
// min(255, t).
inline void store_bytes(const Colour& v, std::uint8_t* px) {
#if defined(__GNUC__)
    using Int4 = std::int32_t __attribute__((vector_size(16)));
    Colour t = v * 255.0f + 0.5f;
    t = t < 0.0f ? Colour{} : t;
    t = t < 255.0f ? t : Colour{255.0f, 255.0f, 255.0f, 255.0f};
    using Byte4 = std::uint8_t __attribute__((vector_size(4)));
    const Byte4 bytes = __builtin_convertvector(__builtin_convertvector(t, Int4), Byte4);
    std::memcpy(px, &bytes, 4);
#else
    for (int ch = 0; ch < 4; ++ch) {
        const float t = v[ch] * 255.0f + 0.5f;
        px[ch] = t < 0.0f ? 0 : static_cast<std::uint8_t>(static_cast<int>(std::min(255.0f, t)));
    }
#endif
}

// Position of output column (or row) i inside its source pixel, mirrored into
// the first half, and whether it was mirrored.
struct Offset {
    float p;
    int sign;
};

std::vector<Offset> offsets(int f) {
    std::vector<Offset> out(static_cast<std::size_t>(f));
    for (int i = 0; i < f; ++i) {
        float p = (static_cast<float>(i) + 0.5f) / static_cast<float>(f);
        int sign = 1;
        if (p > 0.5f) {
            sign = -1;
            p = 1.0f - p;
        }
        out[static_cast<std::size_t>(i)] = {p, sign};
    }
    return out;
}

}  // namespace

std::span<const OmniRule> omniscale_rules() {
    return kRules;
}

Rgba omniscale(RgbaView src, int w, int h, int f) {
    if (f < 1) {
        throw std::invalid_argument("omniscale: factor " + std::to_string(f) + " is below 1");
    }
    require_picture(src, w, h, f, "omniscale");
    if (w <= 0 || h <= 0) {
        return {};
    }
    thread_local SourceLists lists;
    const Source s = prepare_source(src, w, h, lists);
    const std::vector<Offset> at = offsets(f);
    // Output columns (and rows) [0, unmirrored) of a block read the unmirrored quarters.
    const auto unmirrored = static_cast<std::size_t>(
        std::count_if(at.begin(), at.end(), [](const Offset& o) { return o.sign > 0; }));
    const Step st{1.4142135f / static_cast<float>(f), (1.4142135f / static_cast<float>(f)) * 2.236068f};
    const std::size_t fz = static_cast<std::size_t>(f);
    const std::size_t out_stride = static_cast<std::size_t>(w) * fz * 4U;
    Rgba out(out_stride * static_cast<std::size_t>(h) * fz);
    std::uint8_t* dst = out.data();

    parallel_rows(h, [&](int first, int last) {
        const Colour* colours = s.colour.data();
        Window win;
        for (int y = first; y < last; ++y) {
            for (int k = 0; k < 5; ++k) {
                win.rows[k] =
                    static_cast<std::size_t>(std::clamp(y + k - 2, 0, h - 1)) * static_cast<std::size_t>(w);
            }
            std::uint8_t* block_row = dst + static_cast<std::size_t>(y) * fz * out_stride;
            for (int x = 0; x < w; ++x) {
                for (int k = 0; k < 5; ++k) {
                    win.cols[k] = static_cast<std::size_t>(std::clamp(x + k - 2, 0, w - 1));
                }
                const std::uint32_t own = load_pixel(s.bytes + (win.rows[2] + win.cols[2]) * 4);
                std::uint8_t* block = block_row + static_cast<std::size_t>(x) * fz * 4U;
                if (flat_around(s, win, own)) {
                    // No neighbour differs: every quarter falls to rule 17 over
                    // equal bytes, a plain block.
                    for (std::size_t j = 0; j < fz; ++j) {
                        for (std::size_t i = 0; i < fz; ++i) {
                            store_pixel(block + j * out_stride + i * 4, own);
                        }
                    }
                    continue;
                }
                // Quarters indexed by (mirrored in y) * 2 + (mirrored in x);
                // with f = 1 the one output pixel sits in the middle, unmirrored.
                const unsigned around = differing_neighbours(s, win);
                Quarter quarters[4];
                quarters[0] = make_quarter<1, 1>(s, win, around);
                if (f > 1) {
                    quarters[1] = make_quarter<-1, 1>(s, win, around);
                    quarters[2] = make_quarter<1, -1>(s, win, around);
                    quarters[3] = make_quarter<-1, -1>(s, win, around);
                }
                for (std::size_t j = 0; j < fz; ++j) {
                    const Offset oy = at[j];
                    std::uint8_t* line = block + j * out_stride;
                    const int ky = oy.sign < 0 ? 2 : 0;
                    for (int kx = 0; kx < 2; ++kx) {
                        const Quarter& q = quarters[ky + kx];
                        const std::size_t i0 = kx == 0 ? 0 : unmirrored;
                        const std::size_t i1 = kx == 0 ? unmirrored : fz;
                        for (std::size_t i = i0; i < i1; ++i) {
                            if (q.copy) {
                                store_pixel(line + i * 4, own);
                            } else {
                                store_bytes(shade(q, colours, at[i].p, oy.p, st), line + i * 4);
                            }
                        }
                    }
                }
            }
        }
    });
    if (lists.colour.size() > kKeptListPixels) {
        lists = SourceLists{};
    }
    return out;
}

}  // namespace quorlix::enhance
