// The steady-frame dump of the wide presenter, as BMP pictures.
#include <SDL.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "prepare/file_write.h"
#include "presentation/render/dirty_frame.h"
#include "presentation/render/image_dump.h"

namespace quorlix::presentation {

void dump_steady_wide(const OptionalText& folder, int& number, std::span<const std::uint8_t> pixels,
                      int width, int height) {
    const char* dir = text_or_null(folder);
    if (dir == nullptr || *dir == '\0') return;
    const int n = number++;
    char name[32];
    std::snprintf(name, sizeof name, "steady_ws_%04d.bmp", n);
    const std::string path = std::string(dir) + "/" + name;
    if (width > 0 && height > 0 &&
        pixels.size() >= static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4U) {
        save_rgba_image(pixels.data(), width, height, path);
    }
    char line[96];
    std::snprintf(line, sizeof line, "%s %" PRIu64 "\n", name,
                  static_cast<std::uint64_t>(SDL_GetPerformanceCounter()));
    prepare::append_to_file(std::string(dir) + "/frames.txt", line);
}

}  // namespace quorlix::presentation
