/*
 * Turns palette-index pictures into IFF ILBM bytes. pc1_file builds the three chunk bodies, wraps
 * each with iff_chunk and joins them in ilbm_form; the two body writers share plane_row, which
 * pulls one bit plane out of one row of pixels. Sizes are checked before pixels are read.
 */
#include "tests/support/pc1_writer.h"

#include <stdexcept>

#include "tests/support/mat_writer.h"

namespace quorlix::test {
namespace {

void put_u16be(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void put_u32be(Bytes& out, std::uint32_t v) {
    put_u16be(out, v >> 16);
    put_u16be(out, v & 0xFFFF);
}

// Plane row k of picture row y.
Bytes plane_row(const Pc1Picture& p, std::size_t y, unsigned k) {
    // Rounds up to whole bytes, so a width of 10 takes 2 bytes and the 6 unused bits stay 0.
    Bytes row((std::size_t{p.width} + 7) / 8, 0);
    for (std::size_t x = 0; x < p.width; ++x) {
        // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
        if ((p.pixels[y * p.width + x] >> k) & 1U) row[x / 8] |= static_cast<std::uint8_t>(0x80U >> (x % 8));
    }
    return row;
}

// Must run before plane_row, which indexes the pixels without a bounds check.
void check(const Pc1Picture& p) {
    if (p.pixels.size() != std::size_t{p.width} * p.height) {
        throw std::invalid_argument("Pc1Picture: pixels must hold width x height values");
    }
}

}  // namespace

Bytes vga_palette(const std::vector<std::array<std::uint8_t, 3>>& colours) {
    Bytes out;
    for (const auto& c : colours) {
        // 63 becomes 252; a value above 63 would lose its high bits.
        for (std::uint8_t v : c) out.push_back(static_cast<std::uint8_t>(v << 2));
    }
    return out;
}

Bytes iff_chunk(std::string_view id, std::span<const std::uint8_t> data) {
    Bytes out(id.begin(), id.end());
    put_u32be(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    // The pad byte is left out of the length written above, as IFF requires.
    if (data.size() % 2 == 1) out.push_back(0);
    return out;
}

Bytes ilbm_form(const std::vector<Bytes>& chunks) {
    Bytes out{'F', 'O', 'R', 'M', 0, 0, 0, 0, 'I', 'L', 'B', 'M'};
    for (const Bytes& c : chunks) out.insert(out.end(), c.begin(), c.end());
    // Filled in last, once the size is known. It leaves out the first 8 bytes but counts "ILBM"
    // and the pad bytes, so a form without chunks has length 4.
    const auto len = static_cast<std::uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<std::uint8_t>(len >> (24 - 8 * i));
    return out;
}

Bytes bmhd_data(std::uint16_t width, std::uint16_t height, std::uint8_t planes, std::uint8_t compression) {
    Bytes out;
    put_u16be(out, width);
    put_u16be(out, height);
    put_u16be(out, 0);  // x origin
    put_u16be(out, 0);  // y origin
    out.push_back(planes);
    out.push_back(0);  // masking
    out.push_back(compression);
    out.push_back(0);   // pad
    put_u16be(out, 0);  // transparent colour
    out.push_back(10);  // aspect
    out.push_back(11);
    put_u16be(out, width);  // page size
    put_u16be(out, height);
    return out;
}

Bytes ilbm_body(const Pc1Picture& picture) {
    check(picture);
    Bytes out;
    for (std::size_t y = 0; y < picture.height; ++y) {
        for (unsigned k = 0; k < picture.planes; ++k) {
            const Bytes row = plane_row(picture, y, k);
            out.insert(out.end(), row.begin(), row.end());
        }
    }
    return out;
}

Bytes ilbm_body_packed(const Pc1Picture& picture) {
    check(picture);
    Bytes out;
    for (std::size_t y = 0; y < picture.height; ++y) {
        for (unsigned k = 0; k < picture.planes; ++k) {
            // Packing each plane row by itself keeps a run from crossing into the next row.
            const Bytes packed = packbits_pack(plane_row(picture, y, k));
            out.insert(out.end(), packed.begin(), packed.end());
        }
    }
    return out;
}

Bytes pc1_file(const Pc1Picture& picture, bool packed) {
    return ilbm_form({
        iff_chunk("BMHD", bmhd_data(picture.width, picture.height, picture.planes, packed ? 1 : 0)),
        iff_chunk("CMAP", picture.cmap),
        iff_chunk("BODY", packed ? ilbm_body_packed(picture) : ilbm_body(picture)),
    });
}

}  // namespace quorlix::test
