/*
 * Stores and loads RGBA pictures as PNG files and compares a picture with its golden. The stb
 * implementations are compiled here, so no other source in the same program may define their
 * implementation macros again. compare_with_golden ties the parts together: it either rewrites the
 * golden, or reads it and reports the first kind of mismatch found.
 */
#include "tests/support/png_io.h"

#include <cstdlib>
#include <string_view>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace quorlix::test {

bool write_png(const std::filesystem::path& file, const RgbaImage& image) {
    // The buffer must hold exactly four bytes a pixel, as stb reads height rows of width * 4 bytes
    // without knowing its size. A 2x3 picture needs 24.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() !=
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4U) {
        return false;
    }
    std::error_code ec;
    // The error code is not looked at: if the folder is missing, the write below fails and returns
    // false.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    return stbi_write_png(file.string().c_str(), image.width, image.height, 4, image.pixels.data(),
                          image.width * 4) != 0;
}

std::optional<RgbaImage> read_png(const std::filesystem::path& file) {
    int w = 0;
    int h = 0;
    int channels = 0;
    // The last argument makes stb deliver four channels whatever the file holds; channels receives
    // the file's own count and is not used.
    stbi_uc* data = stbi_load(file.string().c_str(), &w, &h, &channels, 4);
    if (data == nullptr) return std::nullopt;
    // Copies the pixels so that stb's buffer can be freed at once.
    RgbaImage image{w, h, std::vector<std::uint8_t>(data, data + static_cast<std::size_t>(w) * h * 4)};
    stbi_image_free(data);
    return image;
}

std::filesystem::path golden_path(const std::string& layer, const std::string& name) {
    return std::filesystem::path(QUORLIX_SOURCE_DIR) / "tests" / layer / "golden" / name;
}

std::string compare_with_golden(const std::filesystem::path& golden, const RgbaImage& image) {
    const char* update = std::getenv("QUORLIX_UPDATE_GOLDENS");
    // Any value other than exactly "1" leaves the comparison on.
    if (update != nullptr && std::string_view(update) == "1") {
        return write_png(golden, image) ? "" : "cannot write " + golden.string();
    }
    const std::filesystem::path actual =
        std::filesystem::path(QUORLIX_BINARY_DIR) / "golden-actual" / golden.filename();
    const std::optional<RgbaImage> expected = read_png(golden);
    std::string problem;
    if (!expected) {
        problem = "cannot read " + golden.string();
    } else if (expected->width != image.width || expected->height != image.height) {
        problem = "size " + std::to_string(image.width) + "x" + std::to_string(image.height) + ", golden " +
                  std::to_string(expected->width) + "x" + std::to_string(expected->height);
    } else if (expected->pixels != image.pixels) {
        std::size_t differing = 0;
        for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
            for (std::size_t c = 0; c < 4; ++c) {
                if (image.pixels[i + c] != expected->pixels[i + c]) {
                    // Leaves the channel loop so that a pixel counts once, however many of its
                    // channels differ.
                    ++differing;
                    break;
                }
            }
        }
        problem = std::to_string(differing) + " pixels differ from " + golden.string();
    }
    if (!problem.empty() && write_png(actual, image))
        problem += " (picture written to " + actual.string() + ")";
    return problem;
}

}  // namespace quorlix::test
