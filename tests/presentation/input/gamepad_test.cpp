/*
 * Checks the gamepad layer at two levels. The first tests call the naming, binding, mapping and
 * deadline rules directly, with no device. The later ones attach a virtual pad to SDL, change its
 * buttons and axes, and read back the keyboard events that the watching Gamepad puts in SDL's
 * queue. That queue is shared by the whole process, so the fixture empties it before and after
 * each test, and reading the key events also removes them. The Gamepad has to be started before
 * the pad is attached, because the tests rely on it noticing the arrival.
 */
#include "presentation/input/gamepad.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presentation/input/keys.h"
#include "tests/presentation/input/virtual_pad.h"

namespace quorlix::presentation::gamepad {
namespace {

using presentation::test::start_sdl_input;
using presentation::test::take_key_events;
using presentation::test::VirtualPad;

// Only the type and key code take part in the comparison, so expected sequences stay short. The
// repeat flag and scancode are checked separately while the events are collected.
struct KeyEvent {
    Uint32 type;
    SDL_Keycode sym;
    bool operator==(const KeyEvent&) const = default;
};

// Drains the key events queued since the last call and reduces them to KeyEvent. A second call in
// the same test therefore sees only what happened after the first.
std::vector<KeyEvent> keys_pushed() {
    std::vector<KeyEvent> out;
    for (const SDL_Event& e : take_key_events()) {
        out.push_back({e.type, e.key.keysym.sym});
        EXPECT_EQ(e.key.repeat, 0);
        // The physical key has to agree with the key code, since some readers test scancodes and
        // others test key codes.
        EXPECT_EQ(e.key.keysym.scancode, SDL_GetScancodeFromKey(e.key.keysym.sym));
    }
    return out;
}

const KeyEvent kDown(SDL_Keycode k) {
    return {SDL_KEYDOWN, k};
}
const KeyEvent kUp(SDL_Keycode k) {
    return {SDL_KEYUP, k};
}

TEST(GamepadNames, InputNamesAreButtonsAndTheTwoTriggers) {
    for (const char* name : {"a", "b", "x", "y", "back", "guide", "start", "leftshoulder", "dpup",
                             "lefttrigger", "righttrigger"}) {
        EXPECT_TRUE(is_input_name(name)) << name;
    }
    // A stick axis such as "leftx" is not a bindable input, and a joined list such as "a,b" is not
    // a single name.
    for (const char* name : {"", "c", "leftx", "trigger", "a,b"}) EXPECT_FALSE(is_input_name(name)) << name;
}

TEST(GamepadNames, ValidBindingsKeepTwoKnownNamesInOrder) {
    EXPECT_EQ(valid_bindings("b, a, c", is_input_name), (Names{"b", "a"}));
    // An unknown name is dropped without discarding the valid one after it.
    EXPECT_EQ(valid_bindings("c, lefttrigger", is_input_name), (Names{"lefttrigger"}));
    EXPECT_EQ(valid_bindings("zz", is_input_name), Names{});
}

TEST(GamepadBindings, ApplyAndReadTheFiveRoles) {
    Gamepad pad;
    EXPECT_TRUE(pad.apply_binding("pad_jump", "b , y"));
    EXPECT_EQ(pad.binding("pad_jump"), "b,y");
    // A text with no known name is refused and the earlier binding stays, here the default "x".
    EXPECT_FALSE(pad.apply_binding("pad_attack", "nonsense"));
    EXPECT_EQ(pad.binding("pad_attack"), "x");
    // The modifier exists in the configuration but cannot be reached by this name: applying fails
    // and reading gives an empty text.
    EXPECT_FALSE(pad.apply_binding("pad_modifier", "a"));
    EXPECT_EQ(pad.binding("pad_modifier"), "");
    // field_of returns a pointer into the live configuration, so writing through it changes the
    // binding itself. A name belonging to the keyboard gives null.
    EXPECT_EQ(pad.field_of("pad_back"), &pad.cfg.back);
    EXPECT_EQ(pad.field_of("key_left"), nullptr);
}

TEST(GamepadBindings, InitReportsUnknownNamesAndKeepsDefaults) {
    Gamepad pad;
    GameOptions options;
    options.pad_jump = "b, a, c";
    options.pad_attack = "turbo";
    options.pad_back = "lefttrigger";
    options.pad_deadzone = 12000;
    ::testing::internal::CaptureStderr();
    // Standard error is captured around this call alone, since the report about "turbo" is part of
    // the expected result.
    pad.init_from_options(options);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(pad.cfg.jump, (Names{"b", "a"}));
    EXPECT_EQ(pad.cfg.attack, (Names{"x"}));
    EXPECT_EQ(pad.cfg.back, (Names{"lefttrigger"}));
    EXPECT_EQ(pad.cfg.modifier, (Names{"back"}));
    EXPECT_EQ(pad.cfg.dead_zone, 12000);
    EXPECT_NE(err.find("gamepad: unknown button name 'turbo'\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("'c'"), std::string::npos) << "names past the second are never read";
}

// The d-pad maps to arrows in every context tried here. Other buttons depend on both flags:
// "start" gives Escape in play, but nothing once the modifier is held, while "rightshoulder" gives
// F6 only with both flags set.
TEST(GamepadRules, KeyForInputByContextAndModifier) {
    const Config cfg;
    struct Case {
        const char* name;
        bool in_play;
        bool modifier;
        SDL_Keycode key;
    };
    const Case cases[] = {
        {"dpup", false, false, SDLK_UP},
        {"dpleft", true, true, SDLK_LEFT},
        {"dpdown", true, false, SDLK_DOWN},
        {"dpright", false, true, SDLK_RIGHT},
        {"a", false, false, SDLK_RETURN},
        {"b", false, false, SDLK_ESCAPE},
        {"start", false, false, SDLK_ESCAPE},
        {"x", false, false, SDLK_UNKNOWN},
        {"back", false, false, SDLK_UNKNOWN},
        {"back", true, true, SDLK_UNKNOWN},
        {"start", true, false, SDLK_ESCAPE},
        {"a", true, false, SDLK_UNKNOWN},
        {"rightshoulder", true, true, SDLK_F6},
        {"rightshoulder", false, true, SDLK_UNKNOWN},
        {"leftshoulder", true, true, SDLK_F9},
        {"y", true, true, SDLK_F7},
        {"x", true, true, SDLK_F5},
        {"start", true, true, SDLK_UNKNOWN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(key_for_input(cfg, c.name, c.in_play, c.modifier), c.key)
            << c.name << " play=" << c.in_play << " mod=" << c.modifier;
    }
    // The modifier role wins over any other role on the same button: "back" bound to confirm still
    // gives no key, even in a menu.
    Config bound_to_modifier;
    bound_to_modifier.confirm = {"back"};
    EXPECT_EQ(key_for_input(bound_to_modifier, "back", false, false), SDLK_UNKNOWN);
}

TEST(GamepadRules, CaptureLapsesAtItsDeadlineAcrossTheWrap) {
    struct Case {
        std::uint32_t deadline;
        std::uint32_t now;
        bool lapsed;
    };
    // The tick counter is 32 bits wide and wraps, so a plain comparison would fail near the end of
    // its range. From 0xFFFFFF00 to 100 is 256 + 100 = 356 ms, so that deadline is still ahead;
    // with the two values swapped it is 356 ms in the past. A deadline equal to the current time
    // has lapsed.
    const Case cases[] = {
        {6000, 1000, false},      {6000, 5999, false},       {6000, 6000, true},
        {6000, 7000, true},       {100, 0xFFFFFF00U, false},  // armed just before the counter wrapped
        {0xFFFFFF00U, 100, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(capture_lapsed(c.deadline, c.now), c.lapsed) << c.deadline << " " << c.now;
}

class GamepadWatch : public ::testing::Test {
protected:
    void SetUp() override {
        start_sdl_input(gamepad_);
        ::testing::internal::CaptureStdout();
        // The pad is held by pointer so that it can be created here, after the Gamepad has
        // started. Connection messages go to standard output and are captured to keep the test log
        // quiet.
        pad_ = std::make_unique<VirtualPad>();
        ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(pad_->ok()) << SDL_GetError();
        ASSERT_NE(gamepad_.pad, nullptr);
        // Attaching a device queues SDL events of its own; clearing them leaves each test with
        // only the events it causes.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        ::testing::internal::CaptureStdout();
        // The pad is removed while gamepad_ still exists, so the disconnection is handled by a
        // live object and its message is captured too.
        pad_.reset();
        ::testing::internal::GetCapturedStdout();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    void press(SDL_GameControllerButton b) { pad_->set_button(b, true); }
    void release(SDL_GameControllerButton b) { pad_->set_button(b, false); }

    Gamepad gamepad_;
    std::unique_ptr<VirtualPad> pad_;
};

TEST_F(GamepadWatch, ModifierComboGivesF6InPlayOnly) {
    // Context 1 stands for play and 0 for the menus; the test sets it by hand.
    gamepad_.context = 1;
    press(SDL_CONTROLLER_BUTTON_BACK);
    press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    release(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    press(SDL_CONTROLLER_BUTTON_START);  // pause is muted while the modifier is held
    release(SDL_CONTROLLER_BUTTON_START);
    release(SDL_CONTROLLER_BUTTON_BACK);
    EXPECT_EQ(keys_pushed(), (std::vector<KeyEvent>{kDown(SDLK_F6), kUp(SDLK_F6)}));

    // The same combination gives nothing in a menu. The B press that follows shows that releasing
    // the modifier restores the normal mapping.
    gamepad_.context = 0;
    press(SDL_CONTROLLER_BUTTON_BACK);
    press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    release(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    release(SDL_CONTROLLER_BUTTON_BACK);
    press(SDL_CONTROLLER_BUTTON_B);
    release(SDL_CONTROLLER_BUTTON_B);
    EXPECT_EQ(keys_pushed(), (std::vector<KeyEvent>{kDown(SDLK_ESCAPE), kUp(SDLK_ESCAPE)}));
}

TEST_F(GamepadWatch, TriggerBoundToBackGivesOneEscapeWithoutRepeats) {
    gamepad_.cfg.back = {"lefttrigger"};
    pad_->set_axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    // The trigger is already down, so another value above the threshold must not push a second
    // key-down.
    pad_->set_axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 30000);  // jitter above the threshold
    EXPECT_TRUE(gamepad_.held({"lefttrigger"}));
    // The lowest axis value is a trigger at rest, and crossing back below the threshold produces
    // the single key-up.
    pad_->set_axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    EXPECT_FALSE(gamepad_.held({"lefttrigger"}));
    EXPECT_EQ(keys_pushed(), (std::vector<KeyEvent>{kDown(SDLK_ESCAPE), kUp(SDLK_ESCAPE)}));
}

TEST_F(GamepadWatch, ArmedCaptureTakesOneButtonAndIgnoresDpadAndGuide) {
    gamepad_.capture_armed = true;
    gamepad_.capture_deadline = SDL_GetTicks() + kCaptureMs;
    // Neither button may end the capture or push a key, so the capture is still waiting when Y
    // arrives.
    press(SDL_CONTROLLER_BUTTON_DPAD_UP);
    press(SDL_CONTROLLER_BUTTON_GUIDE);
    EXPECT_TRUE(keys_pushed().empty());
    EXPECT_TRUE(gamepad_.capture_armed);
    press(SDL_CONTROLLER_BUTTON_Y);
    EXPECT_FALSE(gamepad_.capture_armed);
    ASSERT_TRUE(gamepad_.captured.has_value());
    EXPECT_EQ(*gamepad_.captured, "y");
    // The raw events are read here because KeyEvent does not carry the pressed state. A captured
    // button pushes one key-down with an unknown key code in place of the key it is mapped to.
    const auto events = take_key_events();
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0].type, static_cast<Uint32>(SDL_KEYDOWN));
    EXPECT_EQ(events[0].key.keysym.sym, SDLK_UNKNOWN);
    EXPECT_EQ(events[0].key.state, SDL_PRESSED);
}

TEST_F(GamepadWatch, LapsedCaptureLetsButtonsActAgain) {
    gamepad_.capture_armed = true;
    gamepad_.capture_deadline = SDL_GetTicks() - 1;  // the 5000 ms have passed
    // This press both clears the expired capture and acts normally. No release is sent, so one
    // key-down is the whole result.
    press(SDL_CONTROLLER_BUTTON_B);
    EXPECT_FALSE(gamepad_.capture_armed);
    EXPECT_FALSE(gamepad_.captured.has_value());
    EXPECT_EQ(keys_pushed(), (std::vector<KeyEvent>{kDown(SDLK_ESCAPE)}));
}

TEST_F(GamepadWatch, HeldReadsButtonsAndAxesOfTheOpenPad) {
    EXPECT_FALSE(gamepad_.held({"a", "lefttrigger"}));
    press(SDL_CONTROLLER_BUTTON_A);
    // One held name is enough for the list to count as held; "x" is up here.
    EXPECT_TRUE(gamepad_.held({"x", "a"}));
    pad_->set_axis(SDL_CONTROLLER_AXIS_RIGHTX, 20000);
    // A stick axis can be read by name here, although is_input_name refuses such names for
    // bindings.
    EXPECT_TRUE(gamepad_.held({"rightx"}));
    const PadSample sample = gamepad_.read_pad_sample();
    EXPECT_TRUE(sample.connected);
    EXPECT_TRUE(sample.jump);
    EXPECT_FALSE(sample.attack);
}

TEST_F(GamepadWatch, UnpluggingSwitchesToTheNextPad) {
    ::testing::internal::CaptureStdout();
    // Attaching a second pad prints nothing and does not replace the open one; the switch comes
    // when the first is detached.
    VirtualPad second;
    ASSERT_TRUE(second.ok());
    pad_->detach();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "gamepad: disconnected\ngamepad: Virtual Test Pad connected\n");
    ASSERT_NE(gamepad_.pad, nullptr);
    // The instance id identifies the device, so this proves that the open controller is the second
    // pad.
    EXPECT_EQ(SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gamepad_.pad)), second.id());
    ::testing::internal::CaptureStdout();
    second.detach();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "gamepad: disconnected\n");
    EXPECT_EQ(gamepad_.pad, nullptr);
    // With no pad open, reads report nothing held instead of touching a closed controller.
    EXPECT_FALSE(gamepad_.held({"a"}));
    EXPECT_FALSE(gamepad_.read_pad_sample().dpad_left);
    EXPECT_FALSE(gamepad_.read_pad_sample().connected);
}

// A session ends with SDL quit; the next one in the same process (the start
// screens, a rebuilt game) watches its pad again.
TEST(GamepadSession, TheNextSessionWatchesItsPadAgain) {
    Gamepad first;
    start_sdl_input(first);
    // The Gamepad shuts down while SDL is still running, and SDL quits afterwards.
    first.shut_down();
    SDL_Quit();
    EXPECT_EQ(first.pad, nullptr);
    EXPECT_FALSE(first.started());
    Gamepad next;
    start_sdl_input(next);
    ::testing::internal::CaptureStdout();
    // Declared after next, so it is destroyed first and its removal reaches a Gamepad that still
    // exists.
    VirtualPad pad;
    ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(pad.ok()) << SDL_GetError();
    ASSERT_NE(next.pad, nullptr);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    pad.set_button(SDL_CONTROLLER_BUTTON_B, true);
    EXPECT_EQ(keys_pushed(), (std::vector<KeyEvent>{kDown(SDLK_ESCAPE)}));
    pad.set_button(SDL_CONTROLLER_BUTTON_B, false);
    // Removes the key-up from the shared queue so that it cannot leak into a later test.
    take_key_events();
}

}  // namespace
}  // namespace quorlix::presentation::gamepad
