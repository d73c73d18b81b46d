// The pieces of the OmniScale scaler that its classification (omniscale.cpp)
// and its shading (omniscale_shading.cpp) share. Not for use elsewhere.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

namespace quorlix::enhance::omni {

#if defined(__GNUC__)
// Four single-precision lanes: R, G, B, A for a colour, c1, c2, c3 and 0 for
// a point of the difference space. Every lane operation is the plain
// single-precision one, so the vector form rounds exactly like four scalar
// operations would.
using Colour = float __attribute__((vector_size(16)));
using LaneMask = std::int32_t __attribute__((vector_size(16)));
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

// Two points of the difference space (c1, c2, c3 in lanes 0 to 2, lane 3
// zero) are different when any coordinate is further apart than its limit.
// Branch-free: next to edges the outcome is close to a coin toss.
inline bool is_different(const Colour& a, const Colour& b) {
#if defined(__GNUC__)
    constexpr Colour kLimit = {0.018f, 0.002f, 0.005f, 1.0f};
    const Colour d = a - b;
    // |d| > limit, the sign taken care of by a second comparison.
    const LaneMask m = (d > kLimit) | (d < -kLimit);
#if defined(__SSE__)
    return __builtin_ia32_movmskps(reinterpret_cast<Colour>(m)) != 0;
#else
    return (m[0] | m[1] | m[2]) != 0;
#endif
#else
    return std::fabs(a[0] - b[0]) > 0.018f || std::fabs(a[1] - b[1]) > 0.002f ||
           std::fabs(a[2] - b[2]) > 0.005f;
#endif
}

// The rules read neighbours up to two pixels away (the fallback's far
// pixels); a border of two repeated edge pixels gives every clamped fetch
// without a clamp per fetch.
constexpr int kPad = 2;

// The picture with its border as raw pixels, as colours and as points of the
// difference space, built once a call.
struct Source {
    const std::uint32_t* pixels = nullptr;
    const Colour* colour = nullptr;
    const Colour* diff = nullptr;
    std::ptrdiff_t stride = 0;  // padded width
};

// Lengths that depend only on the factor f, in source pixels.
struct Step {
    float ps;        // one output pixel in source pixels, sqrt(2) / f
    float ps5;       // ps * sqrt(5)
    float half_ps;   // ps / 2
    float half_ps5;  // ps5 / 2
};

// The output pixels of one quarter: columns [i0, i1) and rows [j0, j1) of the
// block, and the mirrored positions of columns and rows.
struct Region {
    std::uint8_t* block;
    std::size_t stride;
    const float* at;
    std::size_t i0, i1, j0, j1;
};

// A quarter waiting to be shaded: its source pixel in the padded lists, the
// pixel's output block, which quarter it is ((mirrored in y) * 2 + (mirrored
// in x)) and whether its diagonal fill D is a plain mix of w1 and w3.
struct ShadeJob {
    std::ptrdiff_t at;
    std::uint8_t* block;
    std::uint8_t quarter;
    bool d_across;
    std::uint8_t rule;
};

// Where the quarters of a block lie: columns (and rows) [0, unmirrored) are
// the unmirrored ones.
struct Layout {
    std::size_t out_stride;
    const float* at;  // mirrored positions of the block's columns and rows
    std::size_t unmirrored;
    std::size_t f;

    Region region(const ShadeJob& job) const {
        // Computed rather than chosen: the quarter changes from one job to
        // the next without a pattern a branch could follow.
        const std::size_t mx = job.quarter & 1U;
        const std::size_t my = job.quarter >> 1U;
        const std::size_t rest = f - unmirrored;
        return {job.block,
                out_stride,
                at,
                mx * unmirrored,
                unmirrored + mx * rest,
                my * unmirrored,
                unmirrored + my * rest};
    }
};

// Shades quarters that all follow `rule` (1 to 18) into their regions.
void shade_rule(int rule, std::span<const ShadeJob> jobs, const Source& s, const Layout& layout,
                const Step& st);

}  // namespace quorlix::enhance::omni
