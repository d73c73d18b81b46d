// The records every drawing pass shares: an owned RGBA frame, the transient
// render target that sprite, entity and background drawing write through,
// and the dirty-rectangle and blit-log records the partial redraws compare.
//
// Pixels are RGBA8, bytes R, G, B, A in memory, rows top to bottom. Level
// frames are 320x200 game pixels times the HD scale; native layers 320x200.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "enhance/hd_asset_cache.h"

namespace quorlix::presentation {

struct BgCaches;

struct FrameBuffer {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4 bytes
};

// A zero-filled (transparent black) frame of the given size.
FrameBuffer make_frame(int width, int height);

// A half-open rectangle x0 <= x < x1, y0 <= y < y1 in output pixels of the
// frame it belongs to (game pixels times the HD scale; on a wide canvas,
// canvas pixels). Empty when x0 >= x1 or y0 >= y1.
struct DirtyRect {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;

    bool empty() const { return x0 >= x1 || y0 >= y1; }
    bool operator==(const DirtyRect&) const = default;
};

// One HD block placed by the blitter: its source key, the rounded output
// position of its top-left corner before clipping, and the clipped
// rectangle it covered.
struct BlitRecord {
    std::uint64_t key = 0;
    int x = 0;
    int y = 0;
    DirtyRect rect;

    bool operator==(const BlitRecord&) const = default;
};

// The clip values of a fresh target: nothing is clipped.
inline constexpr int kClipOpen = 268435456;  // 2^28

// A drawing view over pixels it does not own. It lives on the stack for one
// drawing pass and is passed by reference, so a callee's change to a field
// (the clip pair, `clip_bottom`) is seen by later draws of the same pass.
// Clip values are output pixels; `x_offset` is game pixels.
// bundle: a view for one drawing pass of what the pass lends it: the pixels; the HD parts (as in
// `HdSource`), none on a native target; the blit log and the rectangles HD blocks keep inside,
// none when the pass neither records nor limits its blocks
struct RenderTarget {
    std::uint8_t* pixels = nullptr;  // rows of width * 4 bytes
    int width = 0;
    int height = 0;
    int scale = 1;                           // output pixels per game pixel; 1 is the classic look
    enhance::HdAssetCache* cache = nullptr;  // upscaled copies, or none
    const std::string* scaler = nullptr;     // HD profile name, or none
    int clip_bottom = kClipOpen;             // first output row not drawn
    int clip_left = -kClipOpen;              // first output column that may be drawn
    int clip_right = kClipOpen;              // first output column not drawn
    int player_clip_left = -kClipOpen;       // copied into the clip pair before the player is drawn
    int player_clip_right = kClipOpen;
    int x_offset = 0;       // game pixels added to every sprite x
    bool smooth = false;    // draw at the interpolated positions
    float player_x = 0.0F;  // interpolated player position, read when smooth
    float player_y = 0.0F;
    std::vector<BlitRecord>* blit_log = nullptr;             // placed HD blocks are appended here
    bool record_only = false;                                // HD blocks are logged, not written
    const std::vector<DirtyRect>* restrict_rects = nullptr;  // HD blocks write only inside these
    BgCaches* backgrounds = nullptr;  // the run's upscaled backgrounds, or none (made anew)

    // Draws through the upscaled copies: scale 2 or more with a cache and a profile.
    bool hd() const { return scale >= 2 && cache != nullptr && scaler != nullptr; }
};

// A fresh target over the whole frame (scale 1, nothing clipped, no cache).
RenderTarget target_over(FrameBuffer& frame);

// Where HD drawing takes its sprites from: output pixels per game pixel, the
// upscaled copies and the HD profile's name.
// bundle: the HD parts of a draw target, absent on a native one
struct HdSource {
    int scale = 1;
    enhance::HdAssetCache* cache = nullptr;
    const std::string* scaler = nullptr;
    BgCaches* backgrounds = nullptr;
};

// A fresh target over `width` by `height` output pixels that draws through
// `hd`; every sprite is shifted right by `x_offset` game pixels (a wide
// canvas's margin).
RenderTarget hd_target(std::uint8_t* pixels, int width, int height, const HdSource& hd, int x_offset = 0);

// Over the whole frame: through `hd` when `hd_on` and the frame is 320 game
// pixels at its scale, else as `target_over`.
RenderTarget hd_target(FrameBuffer& frame, bool hd_on, const HdSource& hd);

}  // namespace quorlix::presentation
