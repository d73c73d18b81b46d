// The screen-change transitions on a wide window: scrolls, fades and the
// secret-room slides played over the whole wide canvas, margins included, at
// the HD scale; and the panorama, a camera pan along the level from one
// surface screen to its neighbour. The frames of a transition also advance
// the upscaling the next screen needs, so that the first frames after it do
// not stall. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "presentation/screens/transition_state.h"

namespace quorlix::presentation {

class WidescreenPresenter;

// The lazily upscaled incoming picture of a wide fade: the source columns
// (of `width`) that should be upscaled after `done` at fade-out progress `t`;
// `done` itself when this frame does no work (less than 48 columns to go
// before the end). Whole by 60 % of the fade-out.
int wide_fade_upscale_target(int done, int width, double t);

// The wide background warmer's progress at transition progress `p`: from
// 15 % on, done by 75 %, and at 100 % at the latest.
double wide_warm_progress(double p);

// Plays a scroll, fade or secret slide between two native wide canvases of
// (320 + 2m) x 200 (m the margin of `wide`, which presents them), the
// secret exit's arc drawn from `scene`. Returns early, with the shell's
// `window_closed` set, when the window is asked to close.
void play_transition_wide(TransitionShell& shell, WidescreenPresenter& wide, const TransitionScene& scene,
                          const std::vector<std::uint8_t>& outgoing,
                          const std::vector<std::uint8_t>& incoming, TransitionKind kind, char dir);

// The panorama's outer screens beside the pair `lower`, `lower + 1` (-1 for
// a side filled instead).
struct PanNeighbours {
    int left = -1;
    int right = -1;

    bool operator==(const PanNeighbours&) const = default;
};
PanNeighbours pan_neighbours(int level, int lower, bool in_secret, int screen_count);

// The left column of the panorama's window at progress `p` (0..1) on the
// 1280-wide strip whose slot 1 holds screen `lower`.
int pan_window_x(double p, int outgoing, int incoming, int lower, int margin, int window_width);

// A half-open range of strip columns.
struct ColumnSpan {
    int first = 0;
    int end = 0;

    bool operator==(const ColumnSpan&) const = default;
};

// The strip columns the panorama's window can cover, widened by the lazy
// upscaler's context and clamped to the strip: upscaling only these gives
// the window the same pixels as upscaling the whole strip.
ColumnSpan pan_reach(int outgoing, int incoming, int lower, int margin, int window_width);

// The 1280 x 200 native strip of the panorama between `outgoing` and
// `incoming` (adjacent surface screens), the incoming one drawn from
// `incoming_picture` (320 x 200, with the player).
std::vector<std::uint8_t> build_pan_strip(TransitionShell& shell, const WidescreenPresenter& wide,
                                          const TransitionScene& scene, int outgoing, int incoming,
                                          const FrameBuffer& incoming_picture);

// Pans from `outgoing` to `incoming` along the level.
void play_panorama_wide(TransitionShell& shell, WidescreenPresenter& wide, const TransitionScene& scene,
                        int outgoing, int incoming, const FrameBuffer& incoming_picture);

}  // namespace quorlix::presentation
