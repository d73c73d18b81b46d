// Fades to and from black, and the full-screen pictures shown with them.
// Every darkened picture of the program comes from `fade_rgba`; the screens
// present their frames through a caller's present callback, which owns the
// pacing, the window events and any frame dumps. No SDL here.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "formats/pc1.h"
#include "presentation/render/frame.h"

namespace quorlix::presentation {

// Shows one frame; false when the screen must end (the window is to close,
// or a frame dump has finished).
using PresentFn = std::function<bool(const FrameBuffer&)>;
// Changes a faded frame before it is presented (may be empty).
using DecorateFn = std::function<void(FrameBuffer&)>;
// Asked after each hold frame; true ends the hold (may be empty).
using SkipFn = std::function<bool()>;

// The factor every channel is multiplied by, in 256ths: (1 - t) * 256
// truncated, t clamped to 0..1 (a NaN fades to black).
int fade_factor(double t);

// One pixel of `fade_rgba`, its bytes R, G, B, A read as a little-endian
// word: each colour byte v becomes (v * k) >> 8 for a factor k of 0..256,
// alpha 255.
std::uint32_t fade_pixel(std::uint32_t pixel, unsigned k);

// `dst` becomes the RGBA picture `src` darkened by t (0 unchanged, 1 black),
// alpha 255; an empty source leaves `dst` empty. Runs on the row workers.
void fade_rgba(std::vector<std::uint8_t>& dst, std::span<const std::uint8_t> src, double t);
void fade_rgba(enhance::Rgba& dst, std::span<const std::uint8_t> src, double t);

// True when `fade_rgba` gives back `rgba` itself at every t: every pixel is
// opaque black (an empty picture too).
bool fade_keeps(std::span<const std::uint8_t> rgba);

// Presents the frame darkening in n steps: n + 1 frames, the first unchanged
// and the last black. False as soon as a present returns false. A step
// count of 0 or less presents nothing and gives true.
bool fade_to_black(const FrameBuffer& frame, const PresentFn& present, const DecorateFn& decorate, int steps);

// The picture's palette indices laid out as 320-pixel rows, whatever its
// declared size: at most 64000 of them, an index past the palette black,
// pixels beyond the indices left transparent black.
FrameBuffer pc1_frame(const formats::Pc1Image& image);

// A full-screen picture: an optional 19-frame fade-in, `hold` frames (at
// least one when positive; `skip` may end it early) and an optional 19-frame
// fade-out. False as soon as a present returns false.
bool show_pc1_screen(const formats::Pc1Image& image, int hold, const PresentFn& present, const SkipFn& skip,
                     bool fade_in, bool fade_out);

// The 19-frame fade-in of the screens: darkness 18/18 down to 0/18.
inline constexpr int kScreenFadeSteps = 18;

}  // namespace quorlix::presentation
