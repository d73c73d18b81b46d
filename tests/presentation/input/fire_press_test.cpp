#include "presentation/input/fire_press.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presentation/input/input_devices.h"

namespace quorlix::presentation {
namespace {

// A tap between two looks counts once; a key held counts at every look; a
// cleared latch forgets a press that no look has seen.
TEST(PressLatch, ATapBetweenTwoLooksCountsOnceAndAHeldKeyAtEveryLook) {
    struct Step {
        char what;  // 'p' a press event, 'c' clear, 'l' a look with the key up, 'h' a look with it held
        bool seen;  // what a look answers
    };
    const std::vector<Step> steps = {
        {'l', false}, {'p', false}, {'l', true}, {'l', false}, {'p', false}, {'p', false}, {'l', true},
        {'l', false}, {'h', true},  {'h', true}, {'p', false}, {'c', false}, {'l', false},
    };
    PressLatch latch;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        switch (steps[i].what) {
            case 'p':
                latch.note(true);
                latch.note(false);  // a later event that is no press leaves the latch set
                break;
            case 'c':
                latch.clear();
                break;
            default:
                EXPECT_EQ(latch.take(steps[i].what == 'h'), steps[i].seen);
        }
    }
}

SDL_Event key(Uint32 type, SDL_Scancode scancode, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
    SDL_Event event{};
    event.type = type;
    event.key.repeat = repeat;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    event.key.keysym.mod = mod;
    return event;
}

SDL_Event button(Uint32 type, SDL_GameControllerButton which) {
    SDL_Event event{};
    event.type = type;
    event.cbutton.button = static_cast<Uint8>(which);
    return event;
}

class FirePress : public ::testing::Test {
protected:
    InputDevices devices_;
};

TEST_F(FirePress, KeyDownsOfTheFireKeysAndButtonDownsOfTheFireButtonsBeginAPress) {
    struct Case {
        const char* name;
        SDL_Event event;
        bool press;
    };
    const Case cases[] = {
        {"attack key", key(SDL_KEYDOWN, SDL_SCANCODE_SPACE), true},
        {"second attack key", key(SDL_KEYDOWN, SDL_SCANCODE_LCTRL), true},
        {"confirm key", key(SDL_KEYDOWN, SDL_SCANCODE_RETURN), true},
        {"keypad confirm", key(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER), true},
        {"Alt+Return toggles fullscreen", key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT), false},
        {"Alt+keypad Enter", key(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER, KMOD_RALT), false},
        {"Alt with the attack key", key(SDL_KEYDOWN, SDL_SCANCODE_SPACE, KMOD_LALT), true},
        {"a key's repeat", key(SDL_KEYDOWN, SDL_SCANCODE_SPACE, KMOD_NONE, 1), false},
        {"a key let go", key(SDL_KEYUP, SDL_SCANCODE_SPACE), false},
        {"the back key", key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE), false},
        {"a movement key", key(SDL_KEYDOWN, SDL_SCANCODE_A), false},
        {"confirm and jump button", button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_A), true},
        {"that button let go", button(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_A), false},
        {"back button", button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_B), false},
        {"attack button (no fire on the title)", button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_X),
         false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_fire_press(c.event, devices_), c.press) << c.name;
}

// The player's bindings count: the attack key as bound, the pad's confirm
// and jump buttons as configured.
TEST_F(FirePress, RebindingsMoveTheFireKeysAndButtons) {
    ASSERT_TRUE(devices_.keys.apply("key_attack", "X"));
    ASSERT_TRUE(devices_.pad.apply_binding("pad_jump", "y"));
    ASSERT_TRUE(devices_.pad.apply_binding("pad_confirm", "rightshoulder"));
    EXPECT_TRUE(is_fire_press(key(SDL_KEYDOWN, SDL_SCANCODE_X), devices_));
    EXPECT_FALSE(is_fire_press(key(SDL_KEYDOWN, SDL_SCANCODE_LCTRL), devices_));
    EXPECT_TRUE(is_fire_press(key(SDL_KEYDOWN, SDL_SCANCODE_SPACE), devices_));  // still a confirm key
    EXPECT_TRUE(is_fire_press(button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_Y), devices_));
    EXPECT_TRUE(
        is_fire_press(button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER), devices_));
    EXPECT_FALSE(is_fire_press(button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_A), devices_));
}

}  // namespace
}  // namespace quorlix::presentation
