// Indexed sprites drawn through a palette into RGBA frames: natively at
// scale 1, or at HD scale by placing an upscaled copy kept in the HD asset
// cache. The cache finds a sprite's copy again through a cheap source key
// (sprite bytes, first 16 palette colours, variant, scale, profile) that
// leads to the content key of the upscaled RGBA picture. Every HD block
// placed is logged when the target has a blit log, so consecutive frames
// can be compared for the rectangles that changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/mat.h"
#include "presentation/render/frame.h"

namespace quorlix::presentation {

using Palette = std::span<const formats::Rgb>;

// Writes min(indices, count, out / 4) pixels: each index's palette colour
// with alpha 255; an index past the palette gives opaque black.
void indexed_to_rgba(std::span<const std::uint8_t> indices, Palette palette, std::span<std::uint8_t> out,
                     std::size_t count);

// The sprite as width * height RGBA pixels: transparent black where it is
// not opaque, its palette colour (magenta past the palette) where it is.
// With `mirror`, output column c is source column width - 1 - c.
std::vector<std::uint8_t> sprite_to_rgba(const formats::Sprite& sprite, Palette palette, bool mirror);

// Draws the sprite with its top-left corner at game position (x, y) plus the
// target's x offset, clipped to the target's clip values and size. Natively,
// the position rounds half away from zero and opaque pixels are copied; on
// an HD target the upscaled copy is blended at lroundf((x + x_offset) * scale).
// Whatever the cache's upscale throws reaches the caller.
void blit_sprite(RenderTarget& target, const formats::Sprite& sprite, Palette palette, float x, float y,
                 bool mirror);

// The same into a whole frame through a fresh target.
void blit_sprite(FrameBuffer& frame, const formats::Sprite& sprite, Palette palette, int x, int y,
                 bool mirror);

// Like `blit_sprite` without mirroring, but the sprite's most used colour
// index counts as transparent (the fluid bubbles).
void blit_sprite_keyed(RenderTarget& target, const formats::Sprite& sprite, Palette palette, float x,
                       float y);

}  // namespace quorlix::presentation
