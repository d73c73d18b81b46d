// OmniScale: the any-factor pixel-art scaler behind the "omniscale" HD profile.
//
// Every output pixel is shaded from its position inside its source pixel and
// from which of the eight neighbours count as "different" (a threshold test in
// a luma/chroma-like space that ignores alpha), by blending colours in single
// precision. The rule order and every operation are fixed so that all builds
// and thread counts give the same bytes.
#pragma once

#include <cstdint>
#include <span>

#include "enhance/picture.h"

namespace quorlix::enhance {

// One pattern test: a rule's pattern part holds when (pattern & mask) == value.
// Bit k of the pattern is set when neighbour k differs from the centre, the
// neighbours taken in the order w0, w1, w2, w3, w5, w6, w7, w8.
struct OmniPattern {
    std::uint8_t mask;
    std::uint8_t value;
};

// A rule holds when any of its tests does (rules 1 to 4 also need a further
// difference between two neighbours).
struct OmniRule {
    int number;
    std::span<const OmniPattern> tests;
};

// Rules 1 to 17 in the order they are tried; the fallback (rule 18) has no test.
std::span<const OmniRule> omniscale_rules();

// (f*w) by (f*h). A width or height of 0 or less gives an empty picture; a
// factor below 1 or a source smaller than w * h * 4 bytes throws
// std::invalid_argument.
Rgba omniscale(RgbaView src, int w, int h, int f);

}  // namespace quorlix::enhance
