/*
 * Turns images of palette indices into MAT sheets. Each image is checked and spread into bit
 * planes, five for a sprite or one for a glyph, and the planes become the payload of a record with
 * a big-endian header. Sprite planes may go through PackBits first; glyph planes are stored as
 * they are. The records are then joined behind a 16-bit count.
 */
#include "tests/support/mat_writer.h"

#include <stdexcept>

namespace quorlix::test {
namespace {

std::size_t row_bytes(const MatImage& image) {
    return (std::size_t{image.width} + 7) / 8;
}

void check(const MatImage& image) {
    // Widened before multiplying, since two 16-bit sides could overflow int. The plane writers
    // index pixels on the strength of this check.
    if (image.pixels.size() != std::size_t{image.width} * image.height) {
        throw std::invalid_argument("MatImage: pixels must hold width x height values");
    }
}

void put_u16be(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

}  // namespace

Bytes packbits_pack(std::span<const std::uint8_t> data) {
    Bytes out;
    const std::size_t n = data.size();
    std::size_t i = 0;
    while (i < n) {
        std::size_t run = 1;
        while (i + run < n && run < 128 && data[i + run] == data[i]) ++run;
        if (run >= 2) {
            // Runs of 2 to 128 become 255 down to 129, and literal counts of 1 to 128 become 0 to
            // 127, so the header 128 never occurs. The bytes 5 5 5 7 8 pack to 254 5 1 7 8.
            out.push_back(static_cast<std::uint8_t>(257 - run));
            out.push_back(data[i]);
            i += run;
            continue;
        }
        // A run of 1 means the next byte differs or is absent, so the scan below takes at least
        // one byte and the count minus one cannot go below zero.
        const std::size_t start = i;
        while (i < n && i - start < 128 && !(i + 1 < n && data[i] == data[i + 1])) ++i;
        out.push_back(static_cast<std::uint8_t>(i - start - 1));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(start),
                   data.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return out;
}

Bytes mat_planes(const MatImage& image) {
    check(image);
    const std::size_t row = row_bytes(image);
    const std::size_t plane = row * image.height;
    Bytes out(5 * plane, 0);
    for (std::size_t y = 0; y < image.height; ++y) {
        for (std::size_t x = 0; x < image.width; ++x) {
            const std::uint8_t v = image.pixels[y * image.width + x];
            if (v == kTransparent) continue;
            // The leftmost pixel is the top bit of its byte. At x = 10 in the first row, the value
            // 5 sets bit 0x20 of byte 1 in planes 0, 2 and 4.
            const std::size_t off = y * row + x / 8;
            const auto bit = static_cast<std::uint8_t>(0x80U >> (x % 8));
            for (std::size_t k = 0; k < 4; ++k) {
                if ((v >> k) & 1U) out[k * plane + off] |= bit;
            }
            // The mask bit is what tells an opaque pixel of index 0 from a transparent one, as
            // both leave planes 0 to 3 clear.
            out[4 * plane + off] |= bit;
        }
    }
    return out;
}

Bytes mat_glyph_plane(const MatImage& image) {
    check(image);
    const std::size_t row = row_bytes(image);
    Bytes out(row * image.height, 0);
    for (std::size_t y = 0; y < image.height; ++y) {
        for (std::size_t x = 0; x < image.width; ++x) {
            if (image.pixels[y * image.width + x] != kTransparent) {
                out[y * row + x / 8] |= static_cast<std::uint8_t>(0x80U >> (x % 8));
            }
        }
    }
    return out;
}

// The size is written as given and not compared with the payload, so callers must keep the two in
// agreement when they want a valid record.
Bytes mat_record(std::uint16_t width, std::uint16_t height, std::uint16_t packed_size,
                 std::span<const std::uint8_t> payload) {
    Bytes out;
    put_u16be(out, width);
    put_u16be(out, height);
    put_u16be(out, packed_size);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes mat_sheet_of_records(const std::vector<Bytes>& records) {
    Bytes out;
    put_u16be(out, static_cast<std::uint32_t>(records.size()));
    for (const Bytes& r : records) out.insert(out.end(), r.begin(), r.end());
    return out;
}

Bytes mat_sheet(const std::vector<MatImage>& images, bool packed) {
    std::vector<Bytes> records;
    for (const MatImage& image : images) {
        const Bytes planes = mat_planes(image);
        Bytes pack = packed ? packbits_pack(planes) : Bytes{};
        // A size of 0 marks an unpacked record, so an image with no pixels takes the other branch.
        // Packed data is kept even when it is longer than the planes.
        if (packed && !pack.empty() && pack.size() <= 0xFFFF) {
            records.push_back(
                mat_record(image.width, image.height, static_cast<std::uint16_t>(pack.size()), pack));
        } else {
            records.push_back(mat_record(image.width, image.height, 0, planes));
        }
    }
    return mat_sheet_of_records(records);
}

Bytes mat_font_sheet(const std::vector<MatImage>& glyphs) {
    std::vector<Bytes> records;
    // Glyphs carry a size of 0 and a single plane, so an 8 x 8 glyph has a payload of 8 bytes.
    for (const MatImage& g : glyphs) records.push_back(mat_record(g.width, g.height, 0, mat_glyph_plane(g)));
    return mat_sheet_of_records(records);
}

}  // namespace quorlix::test
