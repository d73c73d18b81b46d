/*
 * Picks the pixel format the level textures are created in and writes RGBA frame rows in that
 * format. The window and renderer overload reduces its arguments to the two facts the other
 * overload decides on. The format it returns is meant to be the one handed to the row copy, which
 * treats every format other than ABGR8888 as packed A, R, G, B words.
 */
#include "presentation/render/texture_format.h"

#include <bit>
#include <cstring>

namespace quorlix::presentation {

Uint32 level_texture_format(bool software_renderer, Uint32 window_format) {
    if (software_renderer &&
        (window_format == SDL_PIXELFORMAT_ARGB8888 || window_format == SDL_PIXELFORMAT_RGB888)) {
        return window_format;
    }
    return SDL_PIXELFORMAT_ABGR8888;
}

Uint32 level_texture_format(SDL_Renderer* renderer, SDL_Window* window) {
    SDL_RendererInfo info{};
    if (renderer == nullptr || window == nullptr || SDL_GetRendererInfo(renderer, &info) != 0)
        return SDL_PIXELFORMAT_ABGR8888;
    return level_texture_format((info.flags & SDL_RENDERER_SOFTWARE) != 0, SDL_GetWindowPixelFormat(window));
}

void copy_rgba_rows(const std::uint8_t* src, int src_pitch, std::uint8_t* dst, int dst_pitch, int width,
                    int rows, Uint32 format) {
    if (width <= 0 || rows <= 0) return;
    const std::size_t bytes = static_cast<std::size_t>(width) * 4U;
    const bool same = format == SDL_PIXELFORMAT_ABGR8888;
    for (int y = 0; y < rows; ++y) {
        // The pitches are in bytes and may exceed width * 4; the padding after each row is neither
        // read nor written.
        const std::uint8_t* in = src + static_cast<std::ptrdiff_t>(y) * src_pitch;
        std::uint8_t* out = dst + static_cast<std::ptrdiff_t>(y) * dst_pitch;
        if (same) {
            std::memcpy(out, in, bytes);
            continue;
        }
        // Bytes R, G, B, A to the word (A << 24) | (R << 16) | (G << 8) | B:
        // red and blue swap places; a loop the compiler vectorises.
        for (int x = 0; x < width; ++x) {
            std::uint32_t p = 0;
            std::memcpy(&p, in + x * 4, 4);
            if constexpr (std::endian::native == std::endian::little) {
                // Bytes 11 22 33 44 (hex) load here as 0x44332211; the mask keeps 0x44002200, red
                // moves up to 0x00110000 and blue down to 0x33, giving 0x44112233.
                p = (p & 0xFF00FF00U) | ((p & 0xFFU) << 16) | ((p >> 16) & 0xFFU);
            } else {
                p = (static_cast<std::uint32_t>(in[x * 4 + 3]) << 24) |
                    (static_cast<std::uint32_t>(in[x * 4]) << 16) |
                    (static_cast<std::uint32_t>(in[x * 4 + 1]) << 8) | in[x * 4 + 2];
            }
            std::memcpy(out + x * 4, &p, 4);
        }
    }
}

}  // namespace quorlix::presentation
