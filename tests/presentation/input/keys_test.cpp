/*
 * Checks how key names become bindings and how those bindings are queried. Two tables are
 * involved: a fixed built-in one, which key_is consults by key code, and the live one in KeyTable,
 * which scancode_is and held_in consult by physical key. Rebinding changes the live table alone,
 * so several tests rebind an action and then ask both sides. Each action keeps its names, key
 * codes and scancodes in parallel lists that must stay the same length.
 */
#include "presentation/input/keys.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace quorlix::presentation {
namespace {

using Names = std::vector<std::string>;

class KeyBindings : public ::testing::Test {
protected:
    // Builds a keyboard state with exactly one key down and asks the live table whether the action
    // is held, so a true result can come only from that key.
    bool held_with(Action action, SDL_Scancode down) const {
        std::array<Uint8, SDL_NUM_SCANCODES> state{};
        state[down] = 1;
        return keys_.held_in(action, state);
    }

    KeyTable keys_;  // starts with the built-in keys
};

// The built-in table by its properties: every action but the placeholder has
// keys, SDL knows every name both as a key code and as a physical key, and
// the names and their resolutions line up one for one.
TEST_F(KeyBindings, BuiltInKeysBindEveryActionToKeysSdlKnows) {
    for (std::size_t i = 0; i < kActionCount; ++i) {
        const auto action = static_cast<Action>(i);
        SCOPED_TRACE(i);
        const Names& names = default_keys(action);
        // AltUp is the placeholder: it must have no keys, and no other action may be empty.
        EXPECT_EQ(names.empty(), action == AltUp);
        ASSERT_EQ(defaults().names[i], names);
        // The sizes are asserted, not just expected, because the loop below indexes both lists by
        // the position of the name.
        ASSERT_EQ(defaults().codes[i].size(), names.size());
        ASSERT_EQ(defaults().scancodes[i].size(), names.size());
        for (std::size_t k = 0; k < names.size(); ++k) {
            SCOPED_TRACE(names[k]);
            EXPECT_NE(SDL_GetKeyFromName(names[k].c_str()), SDLK_UNKNOWN);
            EXPECT_NE(SDL_GetScancodeFromName(names[k].c_str()), SDL_SCANCODE_UNKNOWN);
            EXPECT_EQ(defaults().codes[i][k], SDL_GetKeyFromName(names[k].c_str()));
            EXPECT_TRUE(key_is(defaults().codes[i][k], action));
            // keys_ is untouched here, so the live table must still agree with the built-in one.
            EXPECT_TRUE(keys_.scancode_is(defaults().scancodes[i][k], action));
        }
    }
    EXPECT_TRUE(key_is(SDLK_a, Left));
    EXPECT_TRUE(key_is(SDLK_KP_ENTER, Confirm));
    EXPECT_TRUE(key_is(SDLK_F10, Quit));
    // An action without keys must not match the unknown key code, which would otherwise make
    // unnamed keys trigger it.
    EXPECT_FALSE(key_is(SDLK_UNKNOWN, AltUp));
}

// The seven rebindable actions are the ones the configuration names, each once.
TEST_F(KeyBindings, RebindableActionsAreTheConfiguredSeven) {
    std::vector<Action> actions;
    for (const KeyAction& row : kKeyActions) {
        // A binding reads back as its names joined by commas without spaces, for example "Left,A".
        // The expected text is built from the built-in names, so changing those does not break
        // this test.
        EXPECT_EQ(keys_.binding(row.key), [&] {
            std::string joined;
            for (const auto& name : default_keys(row.action)) joined += (joined.empty() ? "" : ",") + name;
            return joined;
        }());
        actions.push_back(row.action);
    }
    // The order is compared as well, so rearranging the rows of kKeyActions fails here.
    EXPECT_EQ(actions, (std::vector<Action>{Left, Right, Up, Down, Attack, Pause, Quit}));
}

TEST_F(KeyBindings, ActionsOutsideTheTableAnswerNothing) {
    // The action is used as an index, so values past the end and below zero must both be turned
    // away before any lookup.
    const auto bogus = static_cast<Action>(14);
    const auto negative = static_cast<Action>(-1);
    EXPECT_TRUE(default_keys(bogus).empty());
    EXPECT_TRUE(default_keys(negative).empty());
    EXPECT_FALSE(key_is(SDLK_LEFT, negative));
    EXPECT_FALSE(keys_.scancode_is(SDL_SCANCODE_LEFT, bogus));
    EXPECT_FALSE(held_with(negative, SDL_SCANCODE_LEFT));
}

TEST_F(KeyBindings, ShortKeyboardStateIsReadOnlyWithinItsLength) {
    std::array<Uint8, 5> state{};  // holds the A key (4) but not the Left arrow (80)
    // Left is also bound to scancode 80, far past these five entries. That key has to count as up
    // instead of being read out of bounds.
    EXPECT_FALSE(keys_.held_in(Left, state));
    state[SDL_SCANCODE_A] = 1;
    EXPECT_TRUE(keys_.held_in(Left, state));
    EXPECT_FALSE(keys_.held_in(Left, std::span<const Uint8>()));
}

TEST_F(KeyBindings, SplitBindingKeepsAtMostTwoTrimmedNames) {
    struct Case {
        const char* text;
        Names names;
    };
    // Empty pieces are skipped and do not count towards the limit: ",,F12" still yields F12, while
    // in "Left , A,,B" the B is a third name and is dropped. Spaces inside a name such as "Left
    // Ctrl" are kept.
    const Case cases[] = {
        {"Left , A,,B", {"Left", "A"}},
        {"Space, Left Ctrl, Right Ctrl", {"Space", "Left Ctrl"}},
        {"  ,  , ", {}},
        {"", {}},
        {",,F12", {"F12"}},
        {"\tTab ", {"\tTab"}},  // only spaces are trimmed
    };
    for (const Case& c : cases) EXPECT_EQ(split_binding(c.text), c.names) << c.text;
}

TEST_F(KeyBindings, RebindingUpMovesHeldButNotMenuKeys) {
    // The new list replaces the old one as a whole, so W stops counting as held. Menus still
    // accept W and ignore I, because key_is does not follow rebinding.
    ASSERT_TRUE(keys_.apply("key_up", "I"));
    EXPECT_TRUE(held_with(Up, SDL_SCANCODE_I));
    EXPECT_FALSE(held_with(Up, SDL_SCANCODE_W));
    EXPECT_FALSE(key_is(SDLK_i, Up));
    EXPECT_TRUE(key_is(SDLK_w, Up));
}

TEST_F(KeyBindings, RebindingPauseMovesTheLevelTestOnly) {
    ASSERT_TRUE(keys_.apply("key_pause", "P"));
    EXPECT_TRUE(keys_.scancode_is(SDL_SCANCODE_P, Pause));
    EXPECT_FALSE(keys_.scancode_is(SDL_SCANCODE_ESCAPE, Pause));
    // Escape also serves Back in the menus, and moving Pause away from it must not take that use
    // away.
    EXPECT_TRUE(key_is(SDLK_ESCAPE, Back));
}

TEST_F(KeyBindings, ApplyKeepsKnownNamesAndRefusesNone) {
    struct Case {
        const char* key;
        const char* text;
        bool applied;
        const char* binding;  // key_binding afterwards
    };
    // Unknown names are filtered out, so "NoSuchKey, F12" binds F12, and a list made only of
    // separators is refused. Accepted names keep the spelling given, as in "left,a". Configuration
    // names are case-sensitive, and an action that cannot be rebound is refused and reads back as
    // empty.
    const Case cases[] = {
        {"key_attack", "Space, Left Ctrl, Right Ctrl", true, "Space,Left Ctrl"},
        {"key_left", " , ,", false, "Left,A"},
        {"key_quit", "NoSuchKey, F12", true, "F12"},
        {"key_down", "", true, "Down,S"},
        {"key_left", "left, a", true, "left,a"},
        {"key_confirm", "Return", false, ""},
        {"KEY_LEFT", "B", false, ""},
    };
    for (const Case& c : cases) {
        // Starting from a new table keeps one case's rebinding out of the next; "key_left" appears
        // twice.
        keys_ = KeyTable{};
        EXPECT_EQ(keys_.apply(c.key, c.text), c.applied) << c.key << " " << c.text;
        EXPECT_EQ(keys_.binding(c.key), c.binding) << c.key << " " << c.text;
    }
}

TEST_F(KeyBindings, LowerCaseNamesBindTheSameKeys) {
    // SDL ignores case when it looks up key names, so the resolved scancodes match those of "Left"
    // and "A".
    ASSERT_TRUE(keys_.apply("key_left", "left,a"));
    EXPECT_TRUE(keys_.scancode_is(SDL_SCANCODE_LEFT, Left));
    EXPECT_TRUE(keys_.scancode_is(SDL_SCANCODE_A, Left));
}

TEST_F(KeyBindings, InitLoadsSevenActionsAndFallsBackToBuiltIn) {
    GameOptions options;
    options.key_left = "J";
    options.key_right = "nonsense";
    options.key_attack = "Return, Space, X";
    options.key_quit = "";
    // Each action is loaded by itself, so the unusable value for key_right falls back to its
    // built-in keys without affecting J for key_left.
    keys_.init(options);
    EXPECT_EQ(keys_.binding("key_left"), "J");
    EXPECT_EQ(keys_.binding("key_right"), "Right,D");
    EXPECT_EQ(keys_.binding("key_attack"), "Return,Space");
    EXPECT_EQ(keys_.binding("key_quit"), "F10");
    EXPECT_EQ(keys_.live().names[Confirm].size(), 3U);  // not rebindable, keeps three keys
    // After a mix of loaded and fallback bindings, the parallel lists must still line up for every
    // action.
    for (std::size_t i = 0; i < kActionCount; ++i) {
        EXPECT_EQ(keys_.live().names[i].size(), keys_.live().codes[i].size());
        EXPECT_EQ(keys_.live().names[i].size(), keys_.live().scancodes[i].size());
    }
}

}  // namespace
}  // namespace quorlix::presentation
