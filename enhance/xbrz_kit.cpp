#include "enhance/xbrz_kit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorlix::enhance::xbrz {

namespace {

// ---- Colour distance ------------------------------------------------------

// Luma weights of ITU-R BT.2020; Cb and Cr scaled to the luma's range.
constexpr float kLumaR = 0.2627f;
constexpr float kLumaG = 0.6780f;
constexpr float kLumaB = 0.0593f;
constexpr float kScaleCb = 0.5f / (1.0f - kLumaB);
constexpr float kScaleCr = 0.5f / (1.0f - kLumaR);

// The luma part of each channel difference -255..255, the very products the
// direct path forms, so both paths agree to the bit.
struct LumaTables {
    std::array<float, 511> r;
    std::array<float, 511> g;
    std::array<float, 511> b;
};

const LumaTables& luma_tables() {
    static const LumaTables tables = [] {
        LumaTables t{};
        for (int d = -255; d <= 255; ++d) {
            const auto at = static_cast<std::size_t>(d + 255);
            t.r[at] = kLumaR * static_cast<float>(d);
            t.g[at] = kLumaG * static_cast<float>(d);
            t.b[at] = kLumaB * static_cast<float>(d);
        }
        return t;
    }();
    return tables;
}

class Distance {
public:
    Distance(DistancePath path, float tolerance)
        : tables_(path == DistancePath::table ? &luma_tables() : nullptr), tolerance_(tolerance) {}

    float operator()(std::uint32_t a, std::uint32_t b) const {
        if (a == b) {
            return 0.0f;
        }
        const int dr = channel(a, 16) - channel(b, 16);
        const int dg = channel(a, 8) - channel(b, 8);
        const int db = channel(a, 0) - channel(b, 0);
        float y;
        if (tables_ != nullptr) {
            y = (tables_->r[static_cast<std::size_t>(dr + 255)] +
                 tables_->g[static_cast<std::size_t>(dg + 255)]) +
                tables_->b[static_cast<std::size_t>(db + 255)];
        } else {
            y = (kLumaR * static_cast<float>(dr) + kLumaG * static_cast<float>(dg)) +
                kLumaB * static_cast<float>(db);
        }
        const float cb = kScaleCb * (static_cast<float>(db) - y);
        const float cr = kScaleCr * (static_cast<float>(dr) - y);
        const float colour = std::sqrt((y * y + cb * cb) + cr * cr);
        // A colour seen through little alpha matters little; an alpha step
        // counts like a colour step of the same size.
        const int aa = channel(a, 24);
        const int ab = channel(b, 24);
        return static_cast<float>(std::min(aa, ab)) / 255.0f * colour + static_cast<float>(std::abs(aa - ab));
    }

    bool same(std::uint32_t a, std::uint32_t b) const { return (*this)(a, b) < tolerance_; }

private:
    static int channel(std::uint32_t v, int shift) { return static_cast<int>((v >> shift) & 0xffU); }

    const LumaTables* tables_;
    float tolerance_;
};

// ---- Corner blend shapes --------------------------------------------------

// How strongly an edge cuts one corner of a pixel.
enum Strength : std::uint8_t { kNone = 0, kNormal = 1, kDominant = 2 };

// Bit positions of the four corners in a pixel's corner byte, two bits each.
constexpr int kTopLeft = 0;
constexpr int kTopRight = 2;
constexpr int kBottomLeft = 4;
constexpr int kBottomRight = 6;

constexpr int corner_shift(int cx, int cy) {
    return (cy > 0 ? 4 : 0) + (cx > 0 ? 2 : 0);
}

enum Shape : int { kCorner = 0, kDiagonal, kShallow, kSteep, kShallowAndSteep, kShapeCount };

// Blend weights of the output pixels of one block, 0 (keep) to 512 (replace),
// for an edge cutting its bottom-right corner: the share of each output pixel
// beyond the edge, from 16x16 samples counted in halves (a sample on the edge
// counts half, so the two sides of an edge always add up to 512).
constexpr int kWeightOne = 512;

struct BlockWeights {
    std::array<std::array<std::uint16_t, 36>, kShapeCount> shape{};
};

// Which side of the shape's edge a sample lies on: 0 inside the pixel's own
// colour, 1 on the edge, 2 beyond it. Coordinates are in 1/s of a source pixel.
int side(Shape shape, long u, long v, long s) {
    auto compare = [](long lhs, long rhs) { return lhs > rhs ? 2 : (lhs == rhs ? 1 : 0); };
    switch (shape) {
        case kCorner: {
            // Outside the circle inscribed in the pixel, in the corner's quarter.
            if (2 * u <= s || 2 * v <= s) {
                return 0;
            }
            return compare((2 * u - s) * (2 * u - s) + (2 * v - s) * (2 * v - s), s * s);
        }
        case kDiagonal:  // through the middles of the two edges at the corner
            return compare(2 * (u + v), 3 * s);
        case kShallow:  // from the bottom-left corner to the middle of the right edge
            return compare(u + 2 * v, 2 * s);
        case kSteep:  // from the top-right corner to the middle of the bottom edge
            return compare(2 * u + v, 2 * s);
        default:
            return std::max(side(kShallow, u, v, s), side(kSteep, u, v, s));
    }
}

std::array<BlockWeights, kMaxFactor + 1> make_weights() {
    constexpr long kSamples = 16;
    std::array<BlockWeights, kMaxFactor + 1> all{};
    for (std::size_t f = kMinFactor; f <= kMaxFactor; ++f) {
        const long s = 2 * kSamples * static_cast<long>(f);
        for (int shape = 0; shape < kShapeCount; ++shape) {
            for (std::size_t j = 0; j < f; ++j) {
                for (std::size_t i = 0; i < f; ++i) {
                    int count = 0;
                    for (long sv = 0; sv < kSamples; ++sv) {
                        for (long su = 0; su < kSamples; ++su) {
                            const long u = 2 * kSamples * static_cast<long>(i) + 2 * su + 1;
                            const long v = 2 * kSamples * static_cast<long>(j) + 2 * sv + 1;
                            count += side(static_cast<Shape>(shape), u, v, s);
                        }
                    }
                    all[f].shape[static_cast<std::size_t>(shape)][j * f + i] =
                        static_cast<std::uint16_t>(count);
                }
            }
        }
    }
    return all;
}

const BlockWeights& weights_for(std::size_t factor) {
    // A constant, computed on first use.
    static const std::array<BlockWeights, kMaxFactor + 1> all = make_weights();
    return all[factor];
}

// Mixes `front` over `back` with weight w of 512, weighting each colour by its
// alpha so a transparent side lends no colour; fully transparent pairs mix
// their colours plainly.
std::uint32_t blend(std::uint32_t back, std::uint32_t front, unsigned w) {
    if (w == 0 || back == front) {
        return back;
    }
    if (w >= kWeightOne) {
        return front;
    }
    const unsigned ab = back >> 24;
    const unsigned af = front >> 24;
    unsigned wb = (kWeightOne - w) * ab;
    unsigned wf = w * af;
    const unsigned alpha = (wb + wf + kWeightOne / 2) / kWeightOne;
    if (wb + wf == 0) {
        wb = kWeightOne - w;
        wf = w;
    }
    const unsigned total = wb + wf;
    std::uint32_t out = alpha << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
        const unsigned cb = (back >> shift) & 0xffU;
        const unsigned cf = (front >> shift) & 0xffU;
        out |= ((cb * wb + cf * wf + total / 2) / total) << shift;
    }
    return out;
}

// ---- The two passes -------------------------------------------------------

class Band {
public:
    Band(std::size_t factor, std::span<const std::uint32_t> src, int w, int h, const ScalerCfg& cfg,
         DistancePath path)
        : f_(factor),
          src_(src.data()),
          w_(w),
          h_(h),
          dist_(path, static_cast<float>(cfg.equalColorTolerance)),
          centre_bias_(static_cast<float>(cfg.centerDirectionBias)),
          dominant_(static_cast<float>(cfg.dominantDirectionThreshold)),
          steep_(static_cast<float>(cfg.steepDirectionThreshold)),
          weights_(weights_for(factor)) {}

    // Finds the cut corners of the pixels of rows [y0, y1), which draw_row
    // then reads; the blocks of the rows just outside are looked at too, as
    // their edges can cut corners inside.
    void analyse(int y0, int y1) {
        y0_ = y0;
        corners_.assign(static_cast<std::size_t>(y1 - y0) * static_cast<std::size_t>(w_), 0);
        for (int yb = std::max(y0 - 1, 0); yb < std::min(y1, h_ - 1); ++yb) {
            for (int xb = 0; xb + 1 < w_; ++xb) {
                analyse_block(xb, yb, y1);
            }
        }
    }

    // Draws the factor output rows of source row y (one of the analysed
    // rows): the block of pixel x starts at rows + x * factor, and output
    // rows lie `stride` values apart.
    void draw_row(int y, std::uint32_t* rows, std::size_t stride) {
        for (int x = 0; x < w_; ++x) {
            draw_pixel(x, y, rows + static_cast<std::size_t>(x) * f_, stride);
        }
    }

private:
    std::uint32_t at(int x, int y) const {
        x = std::clamp(x, 0, w_ - 1);
        y = std::clamp(y, 0, h_ - 1);
        return src_[static_cast<std::size_t>(y) * static_cast<std::size_t>(w_) + static_cast<std::size_t>(x)];
    }

    void mark(int x, int y, int y1, int shift, Strength s) {
        if (s != kNone && y >= y0_ && y < y1) {
            corners_[static_cast<std::size_t>(y - y0_) * static_cast<std::size_t>(w_) +
                     static_cast<std::size_t>(x)] |= static_cast<std::uint8_t>(s << shift);
        }
    }

    // The block of pixels F (x, y), G (x+1, y), J (x, y+1), K (x+1, y+1), in
    // its 4x4 neighbourhood
    //      B C
    //    E F G H
    //    I J K L
    //      N O
    // An edge runs along the diagonal with the smaller sum of colour steps
    // parallel to it; the two pixels on the other diagonal get a corner cut,
    // unless they already match one of the pixels that form the edge.
    void analyse_block(int x, int y, int y1) {
        const std::uint32_t f = at(x, y);
        const std::uint32_t g = at(x + 1, y);
        const std::uint32_t j = at(x, y + 1);
        const std::uint32_t k = at(x + 1, y + 1);
        if ((f == g && j == k) || (f == j && g == k)) {
            return;
        }
        const std::uint32_t b = at(x, y - 1);
        const std::uint32_t c = at(x + 1, y - 1);
        const std::uint32_t e = at(x - 1, y);
        const std::uint32_t hh = at(x + 2, y);
        const std::uint32_t i = at(x - 1, y + 1);
        const std::uint32_t l = at(x + 2, y + 1);
        const std::uint32_t n = at(x, y + 2);
        const std::uint32_t o = at(x + 1, y + 2);
        const float along_jg =
            (((dist_(i, f) + dist_(f, c)) + dist_(n, k)) + dist_(k, hh)) + centre_bias_ * dist_(j, g);
        const float along_fk =
            (((dist_(e, j) + dist_(j, o)) + dist_(b, g)) + dist_(g, l)) + centre_bias_ * dist_(f, k);
        if (along_jg < along_fk) {
            const Strength s = dominant_ * along_jg < along_fk ? kDominant : kNormal;
            if (!dist_.same(f, g) && !dist_.same(f, j)) {
                mark(x, y, y1, kBottomRight, s);
            }
            if (!dist_.same(k, j) && !dist_.same(k, g)) {
                mark(x + 1, y + 1, y1, kTopLeft, s);
            }
        } else if (along_fk < along_jg) {
            const Strength s = dominant_ * along_fk < along_jg ? kDominant : kNormal;
            if (!dist_.same(g, f) && !dist_.same(g, k)) {
                mark(x + 1, y, y1, kBottomLeft, s);
            }
            if (!dist_.same(j, f) && !dist_.same(j, k)) {
                mark(x, y + 1, y1, kTopRight, s);
            }
        }
    }

    void draw_pixel(int x, int y, std::uint32_t* block, std::size_t stride) {
        const std::uint32_t e = at(x, y);
        for (std::size_t j = 0; j < f_; ++j) {
            std::fill(block + j * stride, block + j * stride + f_, e);
        }
        const std::uint8_t corners =
            corners_[static_cast<std::size_t>(y - y0_) * static_cast<std::size_t>(w_) +
                     static_cast<std::size_t>(x)];
        if (corners == 0 || is_lone(x, y, e)) {
            return;
        }
        static constexpr int kOrder[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
        for (const auto& c : kOrder) {
            blend_corner(x, y, c[0], c[1], corners, block, stride);
        }
    }

    // A pixel like none of its eight neighbours is a detail of its own.
    bool is_lone(int x, int y, std::uint32_t e) const {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if ((dx != 0 || dy != 0) && dist_.same(at(x + dx, y + dy), e)) {
                    return false;
                }
            }
        }
        return true;
    }

    // Blends the corner of pixel (x, y) that points along (cx, cy). The
    // neighbours are read mirrored so that the corner is the bottom-right one:
    //    a b c
    //    d e f
    //    g h i
    void blend_corner(int x, int y, int cx, int cy, std::uint8_t corners, std::uint32_t* block,
                      std::size_t stride) {
        const auto strength = static_cast<Strength>((corners >> corner_shift(cx, cy)) & 3U);
        if (strength == kNone) {
            return;
        }
        const std::uint32_t b = at(x, y - cy);
        const std::uint32_t c = at(x + cx, y - cy);
        const std::uint32_t d = at(x - cx, y);
        const std::uint32_t e = at(x, y);
        const std::uint32_t f = at(x + cx, y);
        const std::uint32_t g = at(x - cx, y + cy);
        const std::uint32_t h = at(x, y + cy);
        const std::uint32_t i = at(x + cx, y + cy);

        const bool upper_cut = ((corners >> corner_shift(cx, -cy)) & 3U) != kNone;
        const bool side_cut = ((corners >> corner_shift(-cx, cy)) & 3U) != kNone;
        bool line = true;
        if (strength != kDominant) {
            // A pixel cut at two neighbouring corners is a tip: a full line on
            // both would eat it, unless the edge carries on past it.
            if ((upper_cut && !dist_.same(e, g)) || (side_cut && !dist_.same(e, c))) {
                line = false;
            } else if (!dist_.same(e, i) && dist_.same(g, h) && dist_.same(h, i) && dist_.same(i, f) &&
                       dist_.same(f, c)) {
                // The inside corner of an L: round it, do not cut it.
                line = false;
            }
        }

        Shape shape = kCorner;
        if (line) {
            const float fg = dist_(f, g);
            const float hc = dist_(h, c);
            const bool shallow = steep_ * fg <= hc && !dist_.same(e, g) && !dist_.same(d, g);
            const bool steep = steep_ * hc <= fg && !dist_.same(e, c) && !dist_.same(b, c);
            shape = shallow && steep ? kShallowAndSteep : shallow ? kShallow : steep ? kSteep : kDiagonal;
        }
        const std::uint32_t across = dist_(e, f) <= dist_(e, h) ? f : h;
        const auto& w = weights_.shape[static_cast<std::size_t>(shape)];
        for (std::size_t j = 0; j < f_; ++j) {
            const std::size_t row = cy > 0 ? j : f_ - 1 - j;
            for (std::size_t i2 = 0; i2 < f_; ++i2) {
                const unsigned weight = w[j * f_ + i2];
                if (weight != 0) {
                    std::uint32_t& out = block[row * stride + (cx > 0 ? i2 : f_ - 1 - i2)];
                    out = blend(out, across, weight);
                }
            }
        }
    }

    std::size_t f_;
    const std::uint32_t* src_;
    int w_;
    int h_;
    Distance dist_;
    float centre_bias_;
    float dominant_;
    float steep_;
    const BlockWeights& weights_;
    int y0_ = 0;
    std::vector<std::uint8_t> corners_;  // corner strengths of the band's pixels
};

void check_factor(std::size_t factor, const char* who) {
    if (factor < kMinFactor || factor > kMaxFactor) {
        throw std::invalid_argument(std::string(who) + ": factor " + std::to_string(factor) +
                                    " is outside 2..6");
    }
}

void check_sizes(bool fits, int srcWidth, int srcHeight, const char* who) {
    if (!fits) {
        throw std::invalid_argument(std::string(who) + ": buffers too small for " + std::to_string(srcWidth) +
                                    "x" + std::to_string(srcHeight));
    }
}

}  // namespace

void scale(std::size_t factor, std::span<const std::uint32_t> src, std::span<std::uint32_t> trg, int srcWidth,
           int srcHeight, const ScalerCfg& cfg, int yFirst, int yLast, DistancePath path) {
    check_factor(factor, "xbrz::scale");
    if (srcWidth <= 0 || srcHeight <= 0) {
        return;
    }
    const std::uint64_t pixels = static_cast<std::uint64_t>(srcWidth) * static_cast<std::uint64_t>(srcHeight);
    check_sizes(src.size() >= pixels && trg.size() / (factor * factor) >= pixels, srcWidth, srcHeight,
                "xbrz::scale");
    const int y0 = std::max(yFirst, 0);
    const int y1 = std::min(yLast, srcHeight);
    if (y0 >= y1) {
        return;
    }
    Band band(factor, src, srcWidth, srcHeight, cfg, path);
    band.analyse(y0, y1);
    const std::size_t stride = static_cast<std::size_t>(srcWidth) * factor;
    for (int y = y0; y < y1; ++y) {
        band.draw_row(y, trg.data() + static_cast<std::size_t>(y) * factor * stride, stride);
    }
}

void scale_rows(std::size_t factor, std::span<const std::uint32_t> src, int srcWidth, int srcHeight,
                const ScalerCfg& cfg, int yFirst, int yLast, DistancePath path, const RowSink& emit) {
    check_factor(factor, "xbrz::scale_rows");
    if (srcWidth <= 0 || srcHeight <= 0) {
        return;
    }
    const std::uint64_t pixels = static_cast<std::uint64_t>(srcWidth) * static_cast<std::uint64_t>(srcHeight);
    check_sizes(src.size() >= pixels, srcWidth, srcHeight, "xbrz::scale_rows");
    const int y0 = std::max(yFirst, 0);
    const int y1 = std::min(yLast, srcHeight);
    if (y0 >= y1) {
        return;
    }
    Band band(factor, src, srcWidth, srcHeight, cfg, path);
    band.analyse(y0, y1);
    // One source row's output at a time: for a game frame a few tens of
    // kilobytes that stay in cache and in the allocator's pools, where a whole
    // target picture would be megabytes of fresh pages on every call.
    const std::size_t stride = static_cast<std::size_t>(srcWidth) * factor;
    std::vector<std::uint32_t> rows(stride * factor);
    for (int y = y0; y < y1; ++y) {
        band.draw_row(y, rows.data(), stride);
        emit(y, rows);
    }
}

}  // namespace quorlix::enhance::xbrz
