// PNG files for pixel goldens: RGBA8 pictures written with stb_image_write and
// read back with stb_image, and the exact comparison against a checked-in
// golden.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorlix::test {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // R, G, B, A per pixel, rows top to bottom
};

// Writes the picture as an RGBA PNG, creating the folder; false on failure.
bool write_png(const std::filesystem::path& file, const RgbaImage& image);

// The picture of a PNG file as RGBA, or nothing when it cannot be read.
std::optional<RgbaImage> read_png(const std::filesystem::path& file);

// The folder of the checked-in goldens: tests/<layer>/golden/.
std::filesystem::path golden_path(const std::string& layer, const std::string& name);

// Empty when the picture equals the golden byte for byte; otherwise what
// differs, and the picture is written under the build folder's
// "golden-actual" for a look. With QUORLIX_UPDATE_GOLDENS=1 the golden is
// rewritten from the picture instead (and the result is empty).
std::string compare_with_golden(const std::filesystem::path& golden, const RgbaImage& image);

}  // namespace quorlix::test
