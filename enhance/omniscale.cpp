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

#include "enhance/omniscale_parts.h"
#include "enhance/row_pool.h"

namespace quorlix::enhance {

namespace {

using omni::Colour;
using omni::is_different;
using omni::kPad;
using omni::Layout;
using omni::ShadeJob;
using omni::Source;
using omni::Step;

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

// Bits of the three further differences that rules 1 to 4 ask for, seen from
// one quarter: w1 against w5, w7 against w3, w3 against w1.
constexpr unsigned kExtra15 = 1U;
constexpr unsigned kExtra73 = 2U;
constexpr unsigned kExtra31 = 4U;

// The rule that holds for a pattern and its further differences: the first
// rule whose pattern part holds and, for rules 1 to 4, whose further
// difference holds too; the fallback when none does.
constexpr std::array<std::uint8_t, 256 * 8> make_rule_table() {
    std::array<std::uint8_t, 256 * 8> table{};
    for (unsigned pattern = 0; pattern < 256; ++pattern) {
        for (unsigned extra = 0; extra < 8; ++extra) {
            int chosen = kFallbackRule;
            for (int rule = 1; rule <= 17; ++rule) {
                if (((kMatch[pattern] >> rule) & 1U) == 0) {
                    continue;
                }
                const bool further = rule == 1   ? (extra & kExtra15) != 0
                                     : rule == 2 ? (extra & kExtra73) != 0
                                     : rule <= 4 ? (extra & kExtra31) != 0
                                                 : true;
                if (further) {
                    chosen = rule;
                    break;
                }
            }
            table[pattern * 8 + extra] = static_cast<std::uint8_t>(chosen);
        }
    }
    return table;
}

constexpr std::array<std::uint8_t, 256 * 8> kRuleFor = make_rule_table();

// Where each thread keeps the lists of `Source` from one call to the next. A
// frame's lists come to over 2 MB; allocated afresh on every call, the C
// library would hand them back to the system after small-factor calls and
// fault them in again on the next, which costs more than the scaling.
struct SourceLists {
    std::vector<std::uint32_t> pixels;
    std::vector<Colour> colour;
    std::vector<Colour> diff;
};

// Lists for pictures up to this many pixels (a little over 9 MB) stay with
// their thread; those of a larger picture are let go after its call.
constexpr std::size_t kKeptListPixels = std::size_t{1} << 18;

// Costs in the pool's work units: one padded pixel prepared; one source pixel
// classified (on average over flat and busy pixels); one output pixel shaded.
constexpr RowWork kPrepareWork = 12;
constexpr RowWork kClassifyWork = 80;
constexpr RowWork kShadeWork = 4;

// Fills padded row py of the lists from source row clamp(py - kPad).
void prepare_row(RgbaView src, int w, int h, int py, std::uint32_t* pixels, Colour* colour, Colour* diff) {
    const std::uint8_t* in = src.data() + static_cast<std::size_t>(std::clamp(py - kPad, 0, h - 1)) *
                                              static_cast<std::size_t>(w) * 4U;
    for (int x = 0; x < w; ++x) {
        const std::uint8_t* p = in + static_cast<std::size_t>(x) * 4U;
        const std::size_t at = static_cast<std::size_t>(x + kPad);
        pixels[at] = load_pixel(p);
#if defined(__GNUC__)
        // The same operations on all lanes at once. Each lane's sums run in
        // the order of the formulas below; adding a negated product is the
        // same as subtracting it, and adding the exact zero of an empty lane
        // changes nothing.
        using Byte4 = std::uint8_t __attribute__((vector_size(4)));
        Byte4 bytes;
        std::memcpy(&bytes, p, 4);
        const Colour c = __builtin_convertvector(bytes, Colour) / 255.0f;
        const Colour rrg = {c[0], c[0], c[1], 0.0f};
        const Colour g_r = {c[1], 0.0f, c[0], 0.0f};
        const Colour bbb = {c[2], c[2], c[2], 0.0f};
        colour[at] = c;
        diff[at] = (rrg * Colour{0.25f, 0.25f, 0.25f, 0.0f} + g_r * Colour{0.25f, 0.0f, -0.125f, 0.0f}) +
                   bbb * Colour{0.25f, -0.25f, -0.125f, 0.0f};
#else
        Colour c;
        for (int ch = 0; ch < 4; ++ch) {
            c[ch] = static_cast<float>(p[ch]) / 255.0f;
        }
        const float r = c[0];
        const float g = c[1];
        const float b = c[2];
        colour[at] = c;
        diff[at] = Colour{{(0.25f * r + 0.25f * g) + 0.25f * b, 0.25f * r - 0.25f * b,
                           (0.25f * g - 0.125f * r) - 0.125f * b, 0.0f}};
#endif
    }
    const std::size_t last = static_cast<std::size_t>(w + kPad - 1);
    for (std::size_t k = 0; k < kPad; ++k) {
        pixels[k] = pixels[kPad];
        colour[k] = colour[kPad];
        diff[k] = diff[kPad];
        pixels[last + 1 + k] = pixels[last];
        colour[last + 1 + k] = colour[last];
        diff[last + 1 + k] = diff[last];
    }
}

Source prepare_source(RgbaView src, int w, int h, SourceLists& lists) {
    const std::size_t pw = static_cast<std::size_t>(w) + 2U * kPad;
    const std::size_t ph = static_cast<std::size_t>(h) + 2U * kPad;
    const std::size_t n = pw * ph;
    // Every entry is written below, so old values left by an earlier call do
    // not matter.
    if (lists.pixels.size() < n) {
        lists.pixels.resize(n);
        lists.colour.resize(n);
        lists.diff.resize(n);
    }
    std::uint32_t* pixels = lists.pixels.data();
    Colour* colour = lists.colour.data();
    Colour* diff = lists.diff.data();
    parallel_rows(
        static_cast<int>(ph),
        [&](int first, int last) {
            for (int py = first; py < last; ++py) {
                const std::size_t at = static_cast<std::size_t>(py) * pw;
                prepare_row(src, w, h, py, pixels + at, colour + at, diff + at);
            }
        },
        static_cast<RowWork>(pw) * kPrepareWork);
    return {pixels, colour, diff, static_cast<std::ptrdiff_t>(pw)};
}

// The 3x3 window of one source pixel, numbered k = (dy + 1) * 3 + (dx + 1),
// and the window position that neighbour (dx, dy) of a quarter mirrored by
// (sx, sy) takes.
constexpr int window_index(int dx, int dy, int sx, int sy) {
    return (dy * sy + 1) * 3 + dx * sx + 1;
}

// The 8-bit pattern of the quarter mirrored by (sx, sy), for every mask of
// differing window positions (bit k set when window position k differs from
// the centre).
constexpr std::array<std::uint8_t, 512> make_pattern_table(int sx, int sy) {
    std::array<std::uint8_t, 512> table{};
    // Pattern bit of w0..w8 (w4, the centre, has none).
    constexpr int kBitOf[9] = {0, 1, 2, 3, -1, 4, 5, 6, 7};
    for (unsigned around = 0; around < 512; ++around) {
        unsigned pattern = 0;
        for (int k = 0; k < 9; ++k) {
            if (kBitOf[k] >= 0 && ((around >> window_index(k % 3 - 1, k / 3 - 1, sx, sy)) & 1U) != 0) {
                pattern |= 1U << kBitOf[k];
            }
        }
        table[around] = static_cast<std::uint8_t>(pattern);
    }
    return table;
}

template <int SX, int SY>
constexpr std::array<std::uint8_t, 512> kPatternOf = make_pattern_table(SX, SY);

// The four pairs of side neighbours that meet at a corner of the window
// (above-right, above-left, below-right, below-left), by window position;
// bit k of a pixel's `sides` mask is set when pair k is different.
constexpr int kSidePairs[4][2] = {{1, 5}, {1, 3}, {7, 5}, {7, 3}};

constexpr unsigned side_bit(int a, int b) {
    for (unsigned k = 0; k < 4; ++k) {
        if ((kSidePairs[k][0] == a && kSidePairs[k][1] == b) ||
            (kSidePairs[k][0] == b && kSidePairs[k][1] == a)) {
            return 1U << k;
        }
    }
    return 0;
}

// The further differences of rules 1 to 4 as the quarter mirrored by (sx, sy)
// sees them, for every `sides` mask.
constexpr std::array<std::uint8_t, 16> make_extra_table(int sx, int sy) {
    const int w1 = window_index(0, -1, sx, sy);
    const int w3 = window_index(-1, 0, sx, sy);
    const int w5 = window_index(1, 0, sx, sy);
    const int w7 = window_index(0, 1, sx, sy);
    std::array<std::uint8_t, 16> table{};
    for (unsigned sides = 0; sides < 16; ++sides) {
        unsigned extra = 0;
        extra |= (sides & side_bit(w1, w5)) != 0 ? kExtra15 : 0U;
        extra |= (sides & side_bit(w7, w3)) != 0 ? kExtra73 : 0U;
        extra |= (sides & side_bit(w3, w1)) != 0 ? kExtra31 : 0U;
        table[sides] = static_cast<std::uint8_t>(extra);
    }
    return table;
}

template <int SX, int SY>
constexpr std::array<std::uint8_t, 16> kExtraOf = make_extra_table(SX, SY);

constexpr std::array<std::uint8_t, 256> make_bit_counts() {
    std::array<std::uint8_t, 256> table{};
    for (unsigned v = 0; v < 256; ++v) {
        table[v] = static_cast<std::uint8_t>((v & 1U) + table[v >> 1]);
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> kBitCount = make_bit_counts();

// A source pixel whose neighbourhood is not flat: its window in the
// difference space, which window positions differ from the centre, which
// side pairs differ, and where it sits in the padded lists.
struct Centre {
    Colour d[9];
    unsigned around = 0;
    unsigned sides = 0;
    std::ptrdiff_t at = 0;
};

// Positions of the output columns (or rows) of a block inside their source
// pixel, mirrored into the first half. Columns [0, unmirrored) are not
// mirrored: the first half, and the middle of an odd factor.
struct Offsets {
    std::vector<float> at;
    std::size_t unmirrored = 0;
};

Offsets offsets(int f) {
    Offsets out;
    out.at.resize(static_cast<std::size_t>(f));
    for (int i = 0; i < f; ++i) {
        float p = (static_cast<float>(i) + 0.5f) / static_cast<float>(f);
        if (p > 0.5f) {
            p = 1.0f - p;
        } else {
            out.unmirrored = static_cast<std::size_t>(i) + 1U;
        }
        out.at[static_cast<std::size_t>(i)] = p;
    }
    return out;
}

// Rules whose diagonal fill D reads whether w0 differs from w1 or w3.
constexpr bool needs_across(int rule) {
    return rule == 7 || rule == 10 || rule == 11 || rule == 15;
}

// Classifies the quarter mirrored by (SX, SY) of a busy source pixel, whose
// block already holds copies of the pixel, and appends it to `jobs` unless
// it stays a copy: rule 3, rule 17 over equal bytes (every blend gives back
// w4's bytes exactly) and the fallback with a positive diagonal bias.
template <int SX, int SY>
void queue_quarter(const Source& s, const Centre& c, std::uint8_t* block, ShadeJob* jobs,
                   std::size_t& count) {
    constexpr int k0 = window_index(-1, -1, SX, SY);
    constexpr int k1 = window_index(0, -1, SX, SY);
    constexpr int k3 = window_index(-1, 0, SX, SY);
    constexpr std::uint8_t kQuarter = (SY < 0 ? 2U : 0U) + (SX < 0 ? 1U : 0U);
    const std::ptrdiff_t stride = s.stride;
    const unsigned pattern = kPatternOf<SX, SY>[c.around];
    const int rule = kRuleFor[pattern * 8U + kExtraOf<SX, SY>[c.sides]];
    const std::uint32_t* p = s.pixels + c.at;
    const bool same = (p[-SY * stride - SX] == *p) & (p[-SY * stride] == *p) & (p[-SX] == *p);
    bool copy = (rule == 3) | ((rule == 17) & same);
    bool across = false;
    if (needs_across(rule)) {
        across = is_different(c.d[k0], c.d[k1]) || is_different(c.d[k0], c.d[k3]);
    }
    if (rule == kFallbackRule) {
        static constexpr int kFar[7][2] = {{-2, -2}, {-1, -2}, {0, -2}, {1, -2}, {-2, -1}, {-2, 0}, {-2, 1}};
        unsigned far = 0;
        for (unsigned k = 0; k < 7; ++k) {
            const Colour& d = s.diff[c.at + kFar[k][1] * SY * stride + kFar[k][0] * SX];
            far |= static_cast<unsigned>(is_different(d, c.d[4])) << k;
        }
        copy = -7 + kBitCount[pattern] + kBitCount[far] > 0;
    }
    jobs[count] = {c.at, block, kQuarter, across, static_cast<std::uint8_t>(rule)};
    count += copy ? 0U : 1U;
}

// One row's quarters to shade, and the same gathered by rule.
struct ShadeQueue {
    std::vector<ShadeJob> jobs;
    std::vector<ShadeJob> by_rule;

    void reserve(std::size_t n) {
        if (jobs.size() < n) {
            jobs.resize(n);
            by_rule.resize(n);
        }
    }

    // Shades the first `count` jobs, rule by rule.
    void shade(std::size_t count, const Source& s, const Layout& layout, const Step& st) {
        std::size_t start[kFallbackRule + 2] = {};
        for (std::size_t n = 0; n < count; ++n) {
            ++start[jobs[n].rule + 1U];
        }
        for (std::size_t r = 1; r <= kFallbackRule + 1; ++r) {
            start[r] += start[r - 1];
        }
        std::size_t next[kFallbackRule + 1];
        std::copy(start, start + kFallbackRule + 1, next);
        for (std::size_t n = 0; n < count; ++n) {
            by_rule[next[jobs[n].rule]++] = jobs[n];
        }
        const std::span<const ShadeJob> sorted(by_rule);
        for (std::size_t r = 1; r <= kFallbackRule; ++r) {
            if (start[r + 1] > start[r]) {
                shade_rule(static_cast<int>(r), sorted.subspan(start[r], start[r + 1] - start[r]), s, layout,
                           st);
            }
        }
    }
};

// Copies an F by F block of pixels between pictures whose rows are the given
// numbers of bytes apart; the row length is known to the compiler.
template <std::size_t F>
void copy_square(std::uint8_t* to, std::size_t to_stride, const std::uint8_t* from, std::size_t from_stride) {
    for (std::size_t j = 0; j < F; ++j) {
        std::memcpy(to + j * to_stride, from + j * from_stride, F * 4U);
    }
}

void copy_square(std::size_t f, std::uint8_t* to, std::size_t to_stride, const std::uint8_t* from,
                 std::size_t from_stride) {
    switch (f) {
        case 1:
            return copy_square<1>(to, to_stride, from, from_stride);
        case 2:
            return copy_square<2>(to, to_stride, from, from_stride);
        case 3:
            return copy_square<3>(to, to_stride, from, from_stride);
        case 4:
            return copy_square<4>(to, to_stride, from, from_stride);
        case 5:
            return copy_square<5>(to, to_stride, from, from_stride);
        case 6:
            return copy_square<6>(to, to_stride, from, from_stride);
        case 7:
            return copy_square<7>(to, to_stride, from, from_stride);
        default:
            // The cache holds blocks of at most 8 by 8 pixels.
            return copy_square<8>(to, to_stride, from, from_stride);
    }
}

// A busy pixel's block depends on nothing but the bytes of its 5x5
// neighbourhood (the fallback's far pixels are two steps away) and the
// factor, so pixels with the same neighbourhood get the same block. Game
// pictures repeat neighbourhoods everywhere (tiles, dithering, long straight
// edges): a direct-mapped cache per thread, keyed by the neighbourhood's
// bytes, lets a repeat copy its block instead of classifying and shading it
// again. Entries stay valid from one call to the next; the cache is emptied
// when the factor changes.
class BlockCache {
public:
    static constexpr int kSide = 5;  // the key: kSide rows of kSide pixels
    // Larger blocks are shaded afresh: too few would fit the cache's budget.
    static constexpr std::size_t kMaxFactor = 8;

    void use_factor(std::size_t f) {
        if (f == f_) {
            return;
        }
        f_ = f;
        const std::size_t entry_bytes = (kKeyPixels + f * f) * 4U;
        slot_bits_ = kMaxSlotBits;
        while (slot_bits_ > kMinSlotBits && (std::size_t{1} << slot_bits_) * entry_bytes > kBudgetBytes) {
            --slot_bits_;
        }
        const std::size_t slots = std::size_t{1} << slot_bits_;
        keys_.assign(slots * kKeyPixels, 0);
        blocks_.assign(slots * f * f * 4U, 0);
        filled_.assign(slots, 0);
    }

    // Hashes of the kSide-pixel columns of a row's windows: hashes[i] covers
    // column i - kPad of rows y - kPad to y + kPad, for i in [0, w + 2 * kPad).
    static void column_hashes(const std::uint32_t* mid, std::ptrdiff_t stride, int w,
                              std::vector<std::uint64_t>& hashes) {
        const std::uint32_t* top = mid - kPad * stride - kPad;
        for (int i = 0; i < w + 2 * kPad; ++i) {
            std::uint64_t h = 0;
            for (int k = 0; k < kSide; ++k) {
                h = (h + top[k * stride + i]) * kColumnMultiplier;
            }
            hashes[static_cast<std::size_t>(i)] = h;
        }
    }

    // The slot of the window centred on column x, from its column hashes.
    std::size_t slot_of(const std::uint64_t* hashes, int x) const {
        std::uint64_t h = 0;
        for (int k = 0; k < kSide; ++k) {
            h = (h + hashes[x + k]) * kWindowMultiplier;
        }
        return static_cast<std::size_t>((h ^ (h >> 29)) * kWindowMultiplier >> (64 - slot_bits_));
    }

    // The window's top-left pixel `corner` in rows `stride` apart.
    bool holds(std::size_t slot, const std::uint32_t* corner, std::ptrdiff_t stride) const {
        if (filled_[slot] == 0) {
            return false;
        }
        const std::uint32_t* key = &keys_[slot * kKeyPixels];
        for (int k = 0; k < kSide; ++k) {
            if (std::memcmp(key + k * kSide, corner + k * stride, kSide * 4U) != 0) {
                return false;
            }
        }
        return true;
    }

    // Copies a held block into an output block with rows out_stride bytes apart.
    void copy_out(std::size_t slot, std::uint8_t* block, std::size_t out_stride) const {
        copy_square(f_, block, out_stride, &blocks_[slot * f_ * f_ * 4U], f_ * 4U);
    }

    void keep(std::size_t slot, const std::uint32_t* corner, std::ptrdiff_t stride, const std::uint8_t* block,
              std::size_t out_stride) {
        std::uint32_t* key = &keys_[slot * kKeyPixels];
        for (int k = 0; k < kSide; ++k) {
            std::memcpy(key + k * kSide, corner + k * stride, kSide * 4U);
        }
        copy_square(f_, &blocks_[slot * f_ * f_ * 4U], f_ * 4U, block, out_stride);
        filled_[slot] = 1;
    }

private:
    static constexpr std::size_t kKeyPixels = kSide * kSide;
    static constexpr unsigned kMinSlotBits = 8;
    static constexpr unsigned kMaxSlotBits = 13;
    static constexpr std::size_t kBudgetBytes = std::size_t{1024} << 10;
    static constexpr std::uint64_t kColumnMultiplier = 0x9e3779b97f4a7c15ULL;
    static constexpr std::uint64_t kWindowMultiplier = 0xbf58476d1ce4e5b9ULL;

    std::size_t f_ = 0;
    unsigned slot_bits_ = 0;
    std::vector<std::uint32_t> keys_;
    std::vector<std::uint8_t> blocks_;
    std::vector<std::uint8_t> filled_;
};

// A row with at least this many busy pixels, more than nine in ten of them
// missing from the cache, makes the next kRowsWithoutCache rows skip it.
constexpr std::size_t kProbePixels = 32;
constexpr int kRowsWithoutCache = 3;

// A busy pixel whose block was missing from the cache: kept once shaded.
struct Missed {
    std::size_t slot;
    int x;
};

// Scales source rows [first, last) into their blocks of output rows.
void scale_rows(const Source& s, int w, int first, int last, const Offsets& pos, const Step& st,
                std::uint8_t* dst, std::size_t out_stride) {
    const std::size_t fz = pos.at.size();
    const std::size_t unmirrored = pos.unmirrored;
    const std::ptrdiff_t stride = s.stride;
    const std::size_t width = static_cast<std::size_t>(w);
    std::vector<int> busy(width);
    const Layout layout{out_stride, pos.at.data(), unmirrored, fz};
    thread_local ShadeQueue queue;  // cache: room only; a row writes every job it shades first
    queue.reserve(width * 4U);
    thread_local BlockCache cache;  // cache: keyed on a block's whole neighbourhood and the factor
    const bool cached = fz <= BlockCache::kMaxFactor;
    if (cached) {
        cache.use_factor(fz);
    }
    std::vector<std::uint64_t> hashes(cached ? width + 2U * kPad : 0U);
    std::vector<Missed> missed(cached ? width : 0U);
    // Rows of pictures with few repeats (noise, photographs) skip the cache
    // for a while: a miss costs more than shading without it.
    int rows_without_cache = 0;
    Centre c;
    for (int y = first; y < last; ++y) {
        const std::ptrdiff_t row_at = static_cast<std::ptrdiff_t>(y + kPad) * stride + kPad;
        const std::uint32_t* mid = s.pixels + row_at;
        const std::uint32_t* up = mid - stride;
        const std::uint32_t* down = mid + stride;
        std::uint8_t* block_row = dst + static_cast<std::size_t>(y) * fz * out_stride;

        // Every block as a plain copy of its pixel, which is what a pixel
        // whose eight neighbours hold its own bytes gets (every quarter falls
        // to rule 17 over equal bytes); and the list of the other, busy
        // pixels. Both passes are free of branches on the picture.
        std::size_t busy_count = 0;
        for (int x = 0; x < w; ++x) {
            const std::uint32_t own = mid[x];
            const std::uint32_t apart = (up[x - 1] ^ own) | (up[x] ^ own) | (up[x + 1] ^ own) |
                                        (mid[x - 1] ^ own) | (mid[x + 1] ^ own) | (down[x - 1] ^ own) |
                                        (down[x] ^ own) | (down[x + 1] ^ own);
            busy[busy_count] = x;
            busy_count += apart != 0 ? 1U : 0U;
        }
        std::uint8_t* line = block_row;
        for (int x = 0; x < w; ++x) {
            const std::uint32_t own = mid[x];
            for (std::size_t i = 0; i < fz; ++i) {
                store_pixel(line, own);
                line += 4;
            }
        }
        for (std::size_t j = 1; j < fz; ++j) {
            std::memcpy(block_row + j * out_stride, block_row, out_stride);
        }
        if (busy_count == 0) {
            continue;
        }
        const bool use_cache = cached && rows_without_cache == 0;
        if (use_cache) {
            BlockCache::column_hashes(mid, stride, w, hashes);
        } else if (cached) {
            --rows_without_cache;
        }

        std::size_t queued = 0;
        std::size_t misses = 0;
        for (std::size_t n = 0; n < busy_count; ++n) {
            const int x = busy[n];
            std::uint8_t* block = block_row + static_cast<std::size_t>(x) * fz * 4U;
            if (use_cache) {
                const std::size_t slot = cache.slot_of(hashes.data(), x);
                if (cache.holds(slot, mid + x - kPad * stride - kPad, stride)) {
                    cache.copy_out(slot, block, out_stride);
                    continue;
                }
                missed[misses++] = {slot, x};
            }
            c.at = row_at + x;
            for (int k = 0; k < 9; ++k) {
                c.d[k] = s.diff[c.at + (k / 3 - 1) * stride + (k % 3 - 1)];
            }
            c.around = 0;
            for (int k = 0; k < 9; ++k) {
                c.around |= static_cast<unsigned>(k != 4 && is_different(c.d[k], c.d[4])) << k;
            }
            c.sides = 0;
            for (unsigned k = 0; k < 4; ++k) {
                c.sides |= static_cast<unsigned>(is_different(c.d[kSidePairs[k][0]], c.d[kSidePairs[k][1]]))
                           << k;
            }
            // With f = 1 only the unmirrored quarter has output pixels.
            ShadeJob* jobs = queue.jobs.data();
            queue_quarter<1, 1>(s, c, block, jobs, queued);
            if (fz > 1) {
                queue_quarter<-1, 1>(s, c, block, jobs, queued);
                queue_quarter<1, -1>(s, c, block, jobs, queued);
                queue_quarter<-1, -1>(s, c, block, jobs, queued);
            }
        }
        queue.shade(queued, s, layout, st);
        for (std::size_t n = 0; n < misses; ++n) {
            const Missed& m = missed[n];
            cache.keep(m.slot, mid + m.x - kPad * stride - kPad, stride,
                       block_row + static_cast<std::size_t>(m.x) * fz * 4U, out_stride);
        }
        if (use_cache && busy_count >= kProbePixels && misses * 10U > busy_count * 9U) {
            rows_without_cache = kRowsWithoutCache;
        }
    }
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
    thread_local SourceLists lists;  // cache: room only; a call writes every entry it reads first
    const Source s = prepare_source(src, w, h, lists);
    const Offsets pos = offsets(f);
    const float ps = 1.4142135f / static_cast<float>(f);
    const float ps5 = ps * 2.236068f;
    const Step st{ps, ps5, ps / 2.0f, ps5 / 2.0f};
    const std::size_t out_stride = static_cast<std::size_t>(w) * static_cast<std::size_t>(f) * 4U;
    Rgba out(out_stride * static_cast<std::size_t>(h) * static_cast<std::size_t>(f));
    parallel_rows(
        h, [&](int first, int last) { scale_rows(s, w, first, last, pos, st, out.data(), out_stride); },
        static_cast<RowWork>(w) * (kClassifyWork + kShadeWork * f * f));
    if (lists.pixels.size() > kKeptListPixels) {
        lists = SourceLists{};
    }
    return out;
}

}  // namespace quorlix::enhance
