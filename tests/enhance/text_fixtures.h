// Shared pieces of the vector text tests: the shipped fonts, the synthetic
// sample font and pictures to draw into.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "enhance/canvas.h"
#include "enhance/hd_text.h"
#include "prepare/game_files.h"
#include "tests/support/png_io.h"
#include "tests/support/ttf_writer.h"

namespace quorlix::test {

// QUORLIX_SOURCE_DIR has to be defined as a string by the build; with it, the fonts are found
// whatever directory the tests run in.
inline std::filesystem::path shipped_font_path(std::string_view name) {
    return std::filesystem::path(QUORLIX_SOURCE_DIR) / "assets" / "fonts" / name;
}

inline std::vector<std::uint8_t> shipped_font(std::string_view name) {
    return prepare::slurp_file(shipped_font_path(name));
}

// A picture of one colour to draw into.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    // Both sizes are widened before multiplying, so the byte count isn't computed in int. The
    // default is opaque black.
    Picture(int w, int h, enhance::Rgb fill = {0, 0, 0}, std::uint8_t alpha = 255)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4U) {
        // Steps by whole pixels, four bytes in the order red, green, blue, alpha, which at()
        // returns unchanged.
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = fill.r;
            pixels[i + 1] = fill.g;
            pixels[i + 2] = fill.b;
            pixels[i + 3] = alpha;
        }
    }

    enhance::Canvas canvas() { return enhance::canvas_over(pixels, width, height); }

    // The point must lie inside the picture, as the index isn't checked. At width 10, (3, 2)
    // starts at byte (2 * 10 + 3) * 4 = 92. Returning a vector lets a test compare all four
    // channels at once.
    std::vector<std::uint8_t> at(int x, int y) const {
        const auto i =
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
            4U;
        return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }

    RgbaImage image() const { return RgbaImage{width, height, pixels}; }
};

}  // namespace quorlix::test
