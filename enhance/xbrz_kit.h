// The edge-directed pixel-art scaler behind the "xbrz" HD profile, for the
// factors 2 to 6, on 32-bit ARGB pixels (A << 24 | R << 16 | G << 8 | B).
//
// It works in two steps over every 2x2 block of source pixels. First it
// decides, from the colour gradients of the block's 4x4 neighbourhood, whether
// an edge runs through the block along one diagonal, and which of the four
// pixels meeting there have a corner cut by it (normally or, for a clearly
// dominant direction, strongly). Then each pixel with a cut corner has that
// corner of its output block blended towards the colour across the edge, in
// the shape of the edge as its neighbours show it: a 45-degree line, a
// shallow or steep 2:1 line, or, where a full line would eat a thin detail,
// a small rounded corner. Colour distances are measured in a YCbCr space
// weighted by alpha. Flat areas, straight edges, dithering and lone pixels
// keep their plain blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace quorlix::enhance::xbrz {

// The scaler's tuning, in this order.
struct ScalerCfg {
    // Distances below this count as the same colour.
    double equalColorTolerance = 30;
    // Weight of a block's own diagonal against the four parallel to it.
    double centerDirectionBias = 4;
    // One diagonal this many times smoother than the other is dominant.
    double dominantDirectionThreshold = 3.6;
    // The ratio of colour steps that turns a 45-degree line into a 2:1 one.
    double steepDirectionThreshold = 2.4;
    // Reserved for trials; not read.
    double newTestAttribute = 0;
};

// How colour distances are found: computed for each pair, or from per-channel
// tables built once per process. Both give the same distances.
enum class DistancePath : int { direct = 0, table = 1 };

inline constexpr std::size_t kMinFactor = 2;
inline constexpr std::size_t kMaxFactor = 6;

// Scales source rows [yFirst, yLast) (clamped to the picture) into their
// factor rows of `trg`, a (factor * srcWidth) by (factor * srcHeight) picture,
// reading the whole source as context. Calls over disjoint row ranges write
// disjoint target rows and together give exactly what one call over all rows
// gives. Neighbours outside the source repeat its edge pixels. Nothing is
// done for a width or height of 0 or less. Throws std::invalid_argument for a
// factor outside 2..6 or a source or target too small for the sizes given.
void scale(std::size_t factor, std::span<const std::uint32_t> src, std::span<std::uint32_t> trg, int srcWidth,
           int srcHeight, const ScalerCfg& cfg, int yFirst, int yLast, DistancePath path);

// Receives the factor output rows of source row y, in order, each
// factor * srcWidth ARGB values long; valid only during the call.
using RowSink = std::function<void(int y, std::span<const std::uint32_t> rows)>;

// Scales source rows [yFirst, yLast) (clamped to the picture) exactly as
// `scale` would, but instead of writing a target picture hands each source
// row's output rows to `emit`, row by row from yFirst up, so a caller that
// keeps only part of the result, or wants it in another pixel format, needs
// no buffer for the whole scaled picture. Nothing is done for a width or
// height of 0 or less. Throws std::invalid_argument for a factor outside 2..6
// or a source too small for the sizes given.
void scale_rows(std::size_t factor, std::span<const std::uint32_t> src, int srcWidth, int srcHeight,
                const ScalerCfg& cfg, int yFirst, int yLast, DistancePath path, const RowSink& emit);

}  // namespace quorlix::enhance::xbrz
