// PC1 pictures: IFF ILBM images with up to eight interleaved bitplanes.
//
// | offset | size | field                                                 |
// |--------|------|-------------------------------------------------------|
// | 0      | 4    | "FORM"                                                |
// | 4      | 4    | form length (not read)                                |
// | 8      | 4    | "ILBM"                                                |
// | 12     | ...  | chunks: 4-byte id, length L (big-endian), L bytes,    |
// |        |      | one pad byte when L is odd                            |
//
// Chunks read, all others skipped (a later chunk replaces an earlier one):
// | id     | taken                                                        |
// |--------|--------------------------------------------------------------|
// | "BMHD" | width u16 at 0, height u16 at 2, planes at 8, compression at 10 |
// | "CMAP" | r, g, b triples holding 6-bit VGA values in their top bits    |
// | "BODY" | per row, per plane: one row of (width + 7) / 8 bytes, not     |
// |        | padded to even length; PackBits-packed when compression is 1  |
//
// A short body is no error: the missing pixels get index 0.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "formats/bytes.h"
#include "formats/mat.h"

namespace quorlix::formats {

class Pc1Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Pc1Image {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::vector<Rgb> palette;  // one entry per CMAP triple, widened to 8 bits
    Bytes pixels;              // width x height palette indices, row by row
};

// Throws Pc1Error for a file that is no usable ILBM picture.
Pc1Image parse_pc1(ByteSpan data);

}  // namespace quorlix::formats
