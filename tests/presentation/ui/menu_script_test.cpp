/*
 * Checks how a menu script is split into tokens and what each token does to SDL's event queue and
 * to the pad's capture state. A token goes through run_input_token(), and take() then empties the
 * queue so the events can be compared in order with what press() builds. The queue is shared by
 * the whole process, so the Tokens fixture drains it before and after each test. The last test
 * runs whole scripts through a menu rig, where the same pad token binds a button or not depending
 * on a live capture.
 */
#include "presentation/ui/menu_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/presentation/ui/menu_harness.h"

namespace quorlix::presentation {
namespace {

using Strings = std::vector<std::string>;

struct Pushed {
    Uint32 type;
    SDL_Keycode sym;
    SDL_Scancode scancode;
    Uint16 mod;
    Uint8 state;
    bool operator==(const Pushed&) const = default;
};

std::vector<Pushed> take() {
    std::vector<Pushed> out;
    for (const SDL_Event& e : test::take_key_events()) {
        EXPECT_EQ(e.key.repeat, 0);
        out.push_back({e.type, e.key.keysym.sym, e.key.keysym.scancode, e.key.keysym.mod, e.key.state});
    }
    return out;
}

// The order matters, because the vectors compare element by element: key down first, then key up
// with the same modifier. The scancode is looked up from the keycode, so the expectation follows
// the active key layout.
std::vector<Pushed> press(SDL_Keycode key, Uint16 mod = 0) {
    const SDL_Scancode sc = SDL_GetScancodeFromKey(key);
    return {{SDL_KEYDOWN, key, sc, mod, SDL_PRESSED}, {SDL_KEYUP, key, sc, mod, SDL_RELEASED}};
}

TEST(MenuScript, SeparatorsOfAnyMixGiveTheSameTokens) {
    const Strings expected = {"down", "enter", "key:Return", "type:a_b"};
    EXPECT_EQ(parse_menu_script("down enter key:Return type:a_b"), expected);
    EXPECT_EQ(parse_menu_script(",, down,\t\tenter\n\n key:Return ,type:a_b,"), expected);
    EXPECT_EQ(parse_menu_script(" ,\t\n"), Strings{});
    EXPECT_EQ(parse_menu_script(""), Strings{});
    EXPECT_EQ(parse_menu_script(nullptr), Strings{});
    // A carriage return is not a separator, so a script with CRLF line ends yields "wait\r".
    EXPECT_EQ(parse_menu_script("wait\r\nshot"), (Strings{"wait\r", "shot"}));
}

TEST(MenuScript, KeyWords) {
    struct Row {
        const char* word;
        int key;
    };
    // A key of 0 means the word names no key. Matching is exact, so "Enter" and "66" fail, as do
    // the digits 0 and 7.
    const Row rows[] = {
        {"up", SDLK_UP},
        {"down", SDLK_DOWN},
        {"left", SDLK_LEFT},
        {"right", SDLK_RIGHT},
        {"enter", 13},
        {"esc", 27},
        {"space", 32},
        {"bksp", 8},
        {"del", 127},
        {"home", SDLK_HOME},
        {"end", SDLK_END},
        {"tab", 9},
        {"f5", SDLK_F5},
        {"f7", SDLK_F7},
        {"f10", SDLK_F10},
        {"1", '1'},
        {"6", '6'},
        {"7", 0},
        {"0", 0},
        {"Enter", 0},
        {"", 0},
        {"66", 0},
        {"f6", 0},
        {"quit", 0},
    };
    for (const Row& r : rows) EXPECT_EQ(menu_token_sym(r.word), r.key) << r.word;
}

struct Tokens : ::testing::Test {
    Tokens() {
        test::start_sdl_events();
        test::drain_events();
    }
    ~Tokens() override { test::drain_events(); }
    gamepad::Gamepad pad;
};

TEST_F(Tokens, KeyTokensPushAPressAndARelease) {
    EXPECT_TRUE(run_input_token("enter", pad));
    const std::vector<Pushed> enter = take();
    EXPECT_EQ(enter, press(SDLK_RETURN));
    EXPECT_TRUE(run_input_token("key:Return", pad));
    EXPECT_EQ(take(), enter);
    EXPECT_TRUE(run_input_token("6", pad));
    EXPECT_EQ(take(), press(SDLK_6));
    // The parser would split this name at its space, so the token is passed in whole.
    EXPECT_TRUE(run_input_token("key:Left Ctrl", pad));
    EXPECT_EQ(take(), press(SDLK_LCTRL));
    for (const char* nothing : {"7", "Enter", "key:NoSuchKey", "key:", "wait", "shot", "quit", "type:x"}) {
        EXPECT_FALSE(run_input_token(nothing, pad)) << nothing;
        EXPECT_TRUE(take().empty()) << nothing;
    }
}

TEST_F(Tokens, ModifierWordOfAPress) {
    push_key_press(SDLK_TAB, KMOD_LSHIFT);
    EXPECT_EQ(take(), press(SDLK_TAB, KMOD_LSHIFT));
}

TEST_F(Tokens, PadTokenDeliversTheButtonAsACapture) {
    pad.capture_armed = true;
    EXPECT_TRUE(run_input_token("pad:b", pad));
    EXPECT_FALSE(pad.capture_armed);
    EXPECT_EQ(pad.captured, "b");
    // Only a key down with keycode 0 is pushed, without the release a key token adds.
    EXPECT_EQ(take(), (std::vector<Pushed>{{SDL_KEYDOWN, 0, SDL_GetScancodeFromKey(0), 0, SDL_PRESSED}}));
    EXPECT_TRUE(run_input_token("pad:", pad));
    EXPECT_EQ(pad.captured, "");
    EXPECT_EQ(take().size(), 1U);
}

TEST_F(Tokens, APadTokenBindsDuringACaptureAndOnlyPushesOutsideOne) {
    test::MenuRig rig("controls_pad");
    // "down" reaches the pad_attack row and "enter" starts its capture, which "pad:b" then ends.
    rig.run("down enter pad:b");
    EXPECT_EQ(rig.bindings.get("pad_attack"), "b");
    rig.run("pad:y");
    EXPECT_EQ(rig.bindings.get("pad_attack"), "b");
    EXPECT_EQ(rig.menu.stack.back().second, 1);
    EXPECT_TRUE(rig.session.changes.size() > 0);
}

}  // namespace
}  // namespace quorlix::presentation
