// Screen changes inside a platform level: the level loop hands a change to
// `change_screen` as soon as the tick raised it (it binds the new screen and
// records how the change is shown), and after composing the new frame lets
// `play_screen_transition` play it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include "presentation/level/loaded.h"
#include "presentation/level/prev_frame.h"
#include "presentation/render/bg_compose.h"
#include "presentation/render/frame.h"

namespace quorlix::presentation {

struct FramePresenter;
struct LevelSurface;
struct LevelFx;
struct GameOptions;

enum class TransitionKind : std::int32_t { None = 0, Scroll = 1, Fade = 2, SecretEnter = 3, SecretExit = 4 };

// The pending transition of a level view.
struct TransitionState {
    FrameBuffer frame;  // the outgoing picture at the level frame's size
    TransitionKind kind = TransitionKind::None;
    char dir = 'R';
    std::vector<std::uint8_t> wide;
    bool use_wide = false;
    bool panorama = false;
    std::vector<std::uint8_t> slide_wide;
    bool slide_wide_ready = false;
    int slide_x0 = 0;
    int slide_x1 = 0;
    int slide_y1 = 0;
};

// What the level loop lends each transition.
struct TransitionEnv {
    bool* running = nullptr;
    std::FILE* draw_log = nullptr;
    std::int32_t tick_ms = 55;
    bool smooth = false;
};

// What the level view lends the level-3 trunk descent.
struct DescentCtx {
    LevelSurface* surface = nullptr;
    Loaded* level = nullptr;
    const GameOptions* options = nullptr;
    bool* running = nullptr;
    LevelFx* fx = nullptr;
    int frame_ms = 55;
    int tail_length = 36;
    int from_screen = 17;
    std::function<void(FrameBuffer&, bool, bool)> present;
};

void change_screen(Loaded& level, const PrevFrame& prev, TransitionState& transition,
                   FramePresenter& presenter, FrameBuffer& shown, bool enhanced, DescentCtx descent);

void play_screen_transition(Loaded& level, const PrevFrame& prev, TransitionState& transition,
                            FramePresenter& presenter, FrameBuffer& frame, const BackgroundHook& hook,
                            const TransitionEnv& env);

}  // namespace quorlix::presentation
