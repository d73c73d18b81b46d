/*
 * Recognises the fullscreen key press, switches a window in and out of desktop fullscreen, and
 * hides a resting pointer. The pointer's state lives in the caller's `PointerAutohide`, so SDL's
 * cursor is touched only when `step` reports a change.
 */
#include "presentation/render/window_events.h"

namespace quorlix::presentation {

bool is_fullscreen_toggle(const SDL_Event& event) {
    if (event.type != SDL_KEYDOWN) return false;
    const SDL_Keycode key = event.key.keysym.sym;
    return (key == SDLK_RETURN || key == SDLK_KP_ENTER) && (event.key.keysym.mod & KMOD_ALT) != 0;
}

void toggle_desktop_fullscreen(SDL_Window* window) {
    if (window == nullptr) return;
    const Uint32 flags = SDL_GetWindowFlags(window);
    // The desktop flag includes the plain fullscreen bit, so all its bits are compared; a window
    // in exclusive fullscreen goes to desktop fullscreen.
    const bool desktop = (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window, desktop ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

int PointerAutohide::step(int x, int y, std::uint32_t now) {
    if (x != last_x || y != last_y) {
        last_x = x;
        last_y = y;
        last_motion = now;
        if (!hidden) return -1;
        hidden = false;
        return 1;
    }
    // Unsigned subtraction stays right when the tick counter wraps. A rest of exactly 1500 ms does
    // not hide yet, 1501 does.
    if (hidden || now - last_motion <= kPointerHideMs) return -1;
    hidden = true;
    return 0;
}

void cursor_autohide_frame(PointerAutohide& state) {
    int x = 0;
    int y = 0;
    SDL_GetMouseState(&x, &y);
    const int show = state.step(x, y, SDL_GetTicks());
    if (show >= 0) SDL_ShowCursor(show == 1 ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace quorlix::presentation
