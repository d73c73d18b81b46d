// Writes PC1 pictures (IFF ILBM) the way the game stores them: plane rows of
// (width + 7) / 8 bytes, interleaved per picture row, optionally packed with
// PackBits (ByteRun1) one plane row at a time.
//
//   Pc1Picture pic{320, 200, 4, vga_palette({{63, 0, 0}, ...}), pixels};
//   Bytes file = pc1_file(pic, true);
//
// For odd layouts (chunk order, odd lengths, extra chunks) build the chunks
// yourself with iff_chunk and wrap them with ilbm_form.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace quorlix::test {

using Bytes = std::vector<std::uint8_t>;

struct Pc1Picture {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t planes = 4;
    Bytes cmap;    // CMAP bytes as stored: r, g, b per colour
    Bytes pixels;  // width x height palette indices, each below 2^planes
};

// CMAP bytes for 6-bit VGA colours (0-63), stored in the top six bits.
Bytes vga_palette(const std::vector<std::array<std::uint8_t, 3>>& colours);

// One chunk: id, big-endian length, data and a pad byte when the length is odd.
Bytes iff_chunk(std::string_view id, std::span<const std::uint8_t> data);
// "FORM", the length of what follows, "ILBM", then the chunks as given.
Bytes ilbm_form(const std::vector<Bytes>& chunks);
// A 20-byte BMHD (no masking, transparent colour 0, aspect 10:11).
Bytes bmhd_data(std::uint16_t width, std::uint16_t height, std::uint8_t planes, std::uint8_t compression);
// The interleaved plane rows of the picture, unpacked.
Bytes ilbm_body(const Pc1Picture& picture);
// The same, each plane row PackBits-packed.
Bytes ilbm_body_packed(const Pc1Picture& picture);

// BMHD, CMAP and BODY in that order.
Bytes pc1_file(const Pc1Picture& picture, bool packed);

}  // namespace quorlix::test
