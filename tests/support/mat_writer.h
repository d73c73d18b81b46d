// Writes MAT sprite sheets and PackBits data.
//
//   MatImage ship{3, 2, {1, 2, kTransparent, 15, 0, 7}};
//   Bytes sheet = mat_sheet({ship});            // PackBits-packed records
//   Bytes font = mat_font_sheet({glyph_a, ...}); // one plane per glyph
//
// `mat_record` writes a record with any header values, for damaged sheets.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quorlix::test {

using Bytes = std::vector<std::uint8_t>;

// PackBits with repeat runs for two or more equal bytes and literal runs of at
// most 128 bytes otherwise.
Bytes packbits_pack(std::span<const std::uint8_t> data);

// A pixel value of a MatImage that is not drawn.
inline constexpr std::uint8_t kTransparent = 0xFF;

// Pixels as palette indices 0-15 (or kTransparent), row by row from the top-left.
struct MatImage {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::vector<std::uint8_t> pixels;
};

// Planes 0-3 (index bits 0-3) and the mask plane, 5 x ((w + 7) / 8) x h bytes.
Bytes mat_planes(const MatImage& image);
// The one plane of a glyph: bit set for every pixel that is not kTransparent.
Bytes mat_glyph_plane(const MatImage& image);

// A whole record: width, height, K, then the payload as given.
Bytes mat_record(std::uint16_t width, std::uint16_t height, std::uint16_t packed_size,
                 std::span<const std::uint8_t> payload);

// A sheet of five-plane sprites. Packed records carry their PackBits size in K;
// a record whose packing would not fit the 16-bit K is stored unpacked (K = 0).
Bytes mat_sheet(const std::vector<MatImage>& images, bool packed = true);
// A font sheet (read as such only under a name containing CHARSET1).
Bytes mat_font_sheet(const std::vector<MatImage>& glyphs);
// The count header followed by records from mat_record.
Bytes mat_sheet_of_records(const std::vector<Bytes>& records);

}  // namespace quorlix::test
