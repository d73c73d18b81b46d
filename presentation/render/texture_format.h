// The pixel format of the level textures. Frames are RGBA bytes; a renderer
// presents fastest from the format it draws in (the window surface's for the
// software renderer), so the level textures take that format when it is a
// 32-bit RGB one, and the bytes are reordered while they are uploaded. The
// textures are copied unblended, so only the colour reaches the window,
// whatever the alpha byte says, in either format.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <span>

namespace quorlix::presentation {

// The format for the level textures: the window's for a software renderer
// when it is ARGB8888 or RGB888 (XRGB), else RGBA bytes (ABGR8888).
Uint32 level_texture_format(bool software_renderer, Uint32 window_format);

// The format a renderer would be given for the level textures.
Uint32 level_texture_format(SDL_Renderer* renderer, SDL_Window* window);

// Copies `rows` rows of `width` RGBA pixels into `dst` in `format`
// (ABGR8888: the same bytes; ARGB8888 and RGB888: the packed A, R, G, B).
void copy_rgba_rows(const std::uint8_t* src, int src_pitch, std::uint8_t* dst, int dst_pitch, int width,
                    int rows, Uint32 format);

}  // namespace quorlix::presentation
