// A fire press for screens that look at the fire keys once a frame: a tap
// that begins and ends between two looks leaves no held key behind, so the
// press is latched from its key-down (or button-down) event until the next
// look, which also counts a key held at that moment. Main thread only.
#pragma once

#include <SDL.h>

namespace quorlix::presentation {

struct InputDevices;

class PressLatch {
public:
    // Notes one event's part: whether it began a press.
    void note(bool press) { latched_ = latched_ || press; }
    // A press since the last look, or the key held now; the latch is spent.
    bool take(bool held_now) {
        const bool pressed = latched_ || held_now;
        latched_ = false;
        return pressed;
    }
    // Forgets a press noted so far (a new screen counts its own presses).
    void clear() { latched_ = false; }

private:
    bool latched_ = false;
};

// Whether an event begins a press of a fire key or button: a key-down, not a
// repeat, of the attack action's keys, or of the confirm action's keys
// without Alt (Alt+Return is the fullscreen toggle); or a button-down of one
// of the controller's confirm or jump buttons.
bool is_fire_press(const SDL_Event& event, const InputDevices& devices);

}  // namespace quorlix::presentation
