// The steady-frame dump of the wide presenter, written through SDL's BMP writer.
#include <SDL.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "presentation/render/dirty_frame.h"

namespace quorlix::presentation {

namespace {

std::atomic<int> g_steady_wide_count{0};

}  // namespace

void dump_steady_wide(const OptionalText& folder, std::span<const std::uint8_t> pixels, int width,
                      int height) {
    const char* dir = text_or_null(folder);
    if (dir == nullptr || *dir == '\0') return;
    const int n = g_steady_wide_count.fetch_add(1);
    char name[32];
    std::snprintf(name, sizeof name, "steady_ws_%04d.bmp", n);
    const std::string path = std::string(dir) + "/" + name;
    if (width > 0 && height > 0 &&
        pixels.size() >= static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4U) {
        // SDL only reads the pixels for the write.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<std::uint8_t*>(pixels.data()), width, height, 32, 4 * width, SDL_PIXELFORMAT_ABGR8888);
        if (surface != nullptr) {
            SDL_SaveBMP(surface, path.c_str());
            SDL_FreeSurface(surface);
        }
    }
    const std::string index = std::string(dir) + "/frames.txt";
    if (std::FILE* f = std::fopen(index.c_str(), "a")) {
        std::fprintf(f, "%s %" PRIu64 "\n", name, static_cast<std::uint64_t>(SDL_GetPerformanceCounter()));
        std::fclose(f);
    }
}

}  // namespace quorlix::presentation
