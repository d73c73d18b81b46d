// Declared sizes the fuzz targets hand on to their readers.
//
// A few bytes of input can declare a picture of millions of pixels; every
// reader allows that much (a game file may be that large) and then spends
// milliseconds zeroing and walking the pixels, so a target that passes such
// inputs on runs at a hundred inputs a second instead of thousands, and the
// fuzzer's time goes into memset rather than the parsing logic. Under
// libFuzzer the targets therefore skip inputs whose declared size lies above
// `kFuzzPixels` but within the reader's own limit. Inputs beyond that limit
// still go to the reader, which refuses them before doing any work, so its
// own checks stay under the fuzzer. The regression replay in the test suite
// runs every input whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/mat.h"

namespace quorlix::fuzz {

#ifdef QUORLIX_LIBFUZZER
inline constexpr bool kCapDeclaredSizes = true;
#else
inline constexpr bool kCapDeclaredSizes = false;
#endif

// Room for the largest picture the game has (320 x 200) and then some.
inline constexpr std::uint64_t kFuzzPixels = 65536;
// For a whole sprite sheet, whose sprites are unpacked two bytes a pixel:
// room for a sheet of the game's sprites and the seeds of the corpus.
inline constexpr std::uint64_t kFuzzSheetPixels = 16384;

// The most pixels the PC1 reader lets a picture declare.
inline constexpr std::uint64_t kPc1ReaderPixels = 16777216;

// Width x height of the last "BMHD" chunk of a PC1 file, found by the chunk
// walk the reader makes (the reader takes the last one too); 0 without one
// or when the reader refuses the chunk as too short.
std::uint64_t pc1_declared_pixels(std::span<const std::uint8_t> data);

// Whether a PC1 input goes to the reader when sizes are capped.
bool pc1_within_cap(std::span<const std::uint8_t> data);

// For a font's bounding box at the larger size the font target draws: room
// for any glyph of a sensible face.
inline constexpr std::uint64_t kFuzzGlyphPixels = 16384;

// The pixels the font's "head" bounding box covers at `scale` (pixels per
// font unit); 0 when the file has no table directory or no "head" table to
// read it from.
std::uint64_t font_box_pixels(std::span<const std::uint8_t> data, float scale);

// The pixels a sheet's sprites declare together.
std::uint64_t mat_declared_pixels(const std::vector<formats::Sprite>& sprites);

}  // namespace quorlix::fuzz
