// Small window duties every loop with its own event handling shares: the
// Alt+Return fullscreen toggle and the mouse pointer that hides itself while
// it rests. Main thread only.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace quorlix::presentation {

// Return or keypad Enter pressed with either Alt key held.
bool is_fullscreen_toggle(const SDL_Event& event);

// Desktop fullscreen on, or windowed when the window is in it already.
void toggle_desktop_fullscreen(SDL_Window* window);

// Once per presented frame (level and boss loops, the title intro): a mouse
// that moved shows the pointer again; one that rested for more than
// `kPointerHideMs` hides it. `step` is the rule over a given mouse position
// and time; it returns whether the pointer is to be shown (1), hidden (0) or
// left alone (-1).
struct PointerAutohide {
    int last_x = -1;
    int last_y = -1;
    std::uint32_t last_motion = 0;
    bool hidden = false;

    int step(int x, int y, std::uint32_t now);
};

// `step` over SDL's mouse and clock, applied to the pointer; one `state` per
// session, as there is one pointer.
void cursor_autohide_frame(PointerAutohide& state);

inline constexpr std::uint32_t kPointerHideMs = 1500;

}  // namespace quorlix::presentation
