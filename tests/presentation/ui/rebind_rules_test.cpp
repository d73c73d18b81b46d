/*
 * Pins the rules for giving a button or key to an action without leaving another action unusable.
 * Pad bindings are five comma-separated texts changed through rebind_action(), while keyboard
 * actions are lists of names changed through rebind_in_group(). In both, a name that belongs to
 * another action is traded for the one it displaces, and the request is refused if the other
 * action would end up with nothing. Confirm is not rebound directly; it follows jump when it has
 * to.
 */
#include "presentation/ui/rebind_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorlix::presentation {
namespace {

// The order is jump, attack, confirm, back, pause, and the tables below depend on it.
PadBindings pads(const char* jump, const char* attack, const char* confirm, const char* back,
                 const char* pause) {
    return {jump, attack, confirm, back, pause};
}

const PadBindings kXbox = pads("a", "x", "a", "b", "start");

std::string text(const PadBindings& p) {
    return p.jump + "|" + p.attack + "|" + p.confirm + "|" + p.back + "|" + p.pause;
}

TEST(RebindRules, PadActionsFromTheXboxSet) {
    struct Row {
        const char* key;
        int slot;
        const char* button;
        bool ok;
        PadBindings after;
    };
    // In the first row jump takes "b" from back and hands over its old "a", and confirm follows
    // jump to "b". Slot 1 displaces nothing when an action has one name, so pad_pause cannot take
    // "a" there: jump would be left empty. Confirm and keyboard keys are refused outright.
    const Row rows[] = {
        {"pad_jump", 0, "b", true, pads("b", "x", "b", "a", "start")},
        {"pad_back", 0, "a", true, pads("b", "x", "b", "a", "start")},
        {"pad_attack", 0, "a", true, pads("x", "a", "x", "b", "start")},
        {"pad_jump", 0, "x", true, pads("x", "a", "x", "b", "start")},
        {"pad_jump", 1, "y", true, pads("a,y", "x", "a,y", "b", "start")},
        {"pad_pause", 1, "a", false, kXbox},
        {"pad_jump", 0, "a", true, kXbox},
        {"pad_jump", 1, "a", true, kXbox},
        {"pad_jump", 2, "y", false, kXbox},
        {"pad_jump", -1, "y", false, kXbox},
        {"pad_jump", 0, "", false, kXbox},
        {"pad_confirm", 0, "y", false, kXbox},
        {"key_left", 0, "y", false, kXbox},
        {"pad_back", 1, "a", false, kXbox},
        {"pad_back", 1, "y", true, pads("a", "x", "a", "b,y", "start")},
        {"pad_pause", 0, "back", true, pads("a", "x", "a", "b", "back")},
        {"pad_attack", 1, "start", false, kXbox},  // pause would lose its only button
    };
    for (const Row& r : rows) {
        // Each row starts from a fresh copy, and the refused rows expect kXbox again, so a refusal
        // must leave no partial change behind.
        PadBindings p = kXbox;
        EXPECT_EQ(rebind_action(p, r.key, r.button, r.slot), r.ok)
            << r.key << " " << r.slot << " " << r.button;
        EXPECT_EQ(text(p), text(r.after)) << r.key << " " << r.slot << " " << r.button;
    }
}

TEST(RebindRules, ConfirmFollowsJumpOnlyWhenItMust) {
    PadBindings p = pads("a", "x", "y", "b", "start");
    ASSERT_TRUE(rebind_action(p, "pad_attack", "rightshoulder", 0));
    // Confirm has a button of its own that nobody took, so it does not follow jump.
    EXPECT_EQ(p.confirm, "y");
    // Back now takes "y", which was confirm's only button, so confirm falls back to jump's "a".
    ASSERT_TRUE(rebind_action(p, "pad_back", "y", 0));
    EXPECT_EQ(text(p), "a|rightshoulder|a|y|start");
    // An empty confirm always takes jump's text.
    PadBindings empty_confirm = pads("a", "x", "", "b", "start");
    ASSERT_TRUE(rebind_action(empty_confirm, "pad_attack", "y", 0));
    EXPECT_EQ(empty_confirm.confirm, "a");
}

TEST(RebindRules, ThreeNameTextsKeepTheirFirstTwo) {
    PadBindings p = pads("a,y,leftstick", "x", "a", "b", "start");
    ASSERT_TRUE(rebind_action(p, "pad_attack", "rightshoulder", 0));
    // Rebinding attack also trims jump to two names, although jump was not the action being
    // changed.
    EXPECT_EQ(p.jump, "a,y");
    EXPECT_EQ(p.confirm, "a,y");  // jump's text changed, so confirm follows
    PadBindings q = pads("a", "x", "y,rightstick,leftstick", "b", "start");
    ASSERT_TRUE(rebind_action(q, "pad_attack", "rightshoulder", 0));
    // Jump kept its text here, so confirm is left whole, third name included.
    EXPECT_EQ(q.confirm, "y,rightstick,leftstick");
}

TEST(RebindRules, RepeatedNamesFromAHandEditedFileAreNeverWrittenBack) {
    PadBindings p = pads("a,a", "x,x", "y,y", "b,b", "start");
    ASSERT_TRUE(rebind_action(p, "pad_pause", "back", 0));
    // Confirm becomes "a" and not "y" because removing jump's repeat changed jump's text. In the
    // next case jump stays the same, so confirm only loses its own repeat.
    EXPECT_EQ(text(p), "a|x|a|b|back");
    PadBindings q = pads("a", "x", "y,y", "b", "start");
    ASSERT_TRUE(rebind_action(q, "pad_pause", "back", 0));
    EXPECT_EQ(q.confirm, "y");
    NameList left = {"Left", "Left"};
    NameList right = {"Right"};
    ASSERT_TRUE(rebind_in_group({&left, &right}, 0, 1, "A"));
    EXPECT_EQ(join_binding(left), "Left,A");
}

TEST(RebindRules, ClearAlternate) {
    PadBindings p = pads("a,y", "x", "a,y", "b", "start");
    EXPECT_TRUE(clear_alternate(p, "pad_jump"));
    // Confirm held the same names as jump and follows it down to "a".
    EXPECT_EQ(text(p), "a|x|a|b|start");
    EXPECT_FALSE(clear_alternate(p, "pad_jump"));
    PadBindings c = pads("a", "x", "a,y", "b", "start");
    // Confirm has a second name, yet it cannot be cleared through its own key.
    EXPECT_FALSE(clear_alternate(c, "pad_confirm"));
    EXPECT_FALSE(clear_alternate(c, "key_left"));
    EXPECT_EQ(text(c), "a|x|a,y|b|start");
    PadBindings b = pads("a", "x", "a", "b,y", "start");
    EXPECT_TRUE(clear_alternate(b, "pad_back"));
    EXPECT_EQ(b.back, "b");
}

TEST(RebindRules, KeyboardGroup) {
    NameList l = {"Left", "A"}, r = {"Right", "D"}, u = {"Up", "W"};
    // The second list takes "A" and gives its displaced "D" to the first, in the place "A" had.
    ASSERT_TRUE(rebind_in_group({&l, &r, &u}, 1, 1, "A"));
    EXPECT_EQ(join_binding(l), "Left,D");
    EXPECT_EQ(join_binding(r), "Right,A");

    NameList l1 = {"Left"}, r1 = {"Right"};
    // Appending displaces nothing, so the first list would lose its only name and the request is
    // refused.
    EXPECT_FALSE(rebind_in_group({&l1, &r1}, 1, 1, "Left"));

    // A name the list holds moves to the slot; appending it changes nothing.
    NameList swap = {"Left", "A"};
    ASSERT_TRUE(rebind_in_group({&swap}, 0, 0, "A"));
    EXPECT_EQ(join_binding(swap), "A,Left");
    NameList one = {"Left"};
    ASSERT_TRUE(rebind_in_group({&one}, 0, 1, "Left"));
    EXPECT_EQ(join_binding(one), "Left");

    // Taking a name from a two-name list with nothing to give back erases it.
    NameList a = {"Left"}, b = {"Right", "X"};
    ASSERT_TRUE(rebind_in_group({&a, &b}, 0, 1, "Right"));
    EXPECT_EQ(join_binding(a), "Left,Right");
    EXPECT_EQ(join_binding(b), "X");

    NameList c = {"Left"};
    // Refused in turn: a list index past the group, an empty name, and a slot that would leave a
    // gap.
    EXPECT_FALSE(rebind_in_group({&c}, 1, 0, "A"));
    EXPECT_FALSE(rebind_in_group({&c}, 0, 0, ""));
    EXPECT_FALSE(rebind_in_group({&c}, 0, 2, "A"));
    NameList empty;
    EXPECT_FALSE(rebind_in_group({&empty}, 0, 1, "A"));
}

TEST(RebindRules, BackOffJump) {
    struct Row {
        NameList back, before, after;
        bool ok;
        NameList result;
    };
    // Back loses the names that jump's new list holds. If none remain, it takes a name from jump's
    // old list that the new one gave up: {"b"} becomes {"a"} when jump goes from "a" to "b". If
    // jump kept "a" too, there is nothing to take; the call returns false and leaves back empty,
    // so the list must not be used after a failure.
    const std::vector<Row> rows = {
        {{"b"}, {"a"}, {"b"}, true, {"a"}},      {{"b", "y"}, {"a"}, {"b", "y"}, true, {"a"}},
        {{"b"}, {"a"}, {"a", "b"}, false, {}},   {{"x", "b"}, {"a"}, {"a"}, true, {"x", "b"}},
        {{"b", "a"}, {"a"}, {"b"}, true, {"a"}},
    };
    for (const Row& r : rows) {
        NameList back = r.back;
        EXPECT_EQ(detail::back_off_jump(back, r.before, r.after), r.ok);
        EXPECT_EQ(back, r.result);
    }
}

TEST(RebindRules, Playable) {
    EXPECT_TRUE(playable(kXbox));
    // Back may share a button with attack, and the last case lets confirm share with attack and
    // back with pause. Sharing jump's button with attack, back or pause is not playable, nor is an
    // empty confirm or pause.
    EXPECT_TRUE(playable(pads("b", "a", "b", "a", "start")));
    EXPECT_FALSE(playable(pads("a", "a", "a", "b", "start")));
    EXPECT_FALSE(playable(pads("a", "x", "a", "a", "start")));
    EXPECT_FALSE(playable(pads("a", "x", "a", "b", "")));
    EXPECT_FALSE(playable(pads("a", "x", "", "b", "start")));
    EXPECT_FALSE(playable(pads("a", "x", "a", "b", "a")));
    EXPECT_TRUE(playable(pads("a", "x", "x", "start", "start")));
}

TEST(RebindRules, BindingForKey) {
    PadBindings p = kXbox;
    // The pointer leads into p itself, so writing through it changes the binding.
    EXPECT_EQ(binding_for_key(p, "pad_jump"), &p.jump);
    EXPECT_EQ(binding_for_key(p, "pad_confirm"), &p.confirm);
    EXPECT_EQ(binding_for_key(p, "pad_pause"), &p.pause);
    EXPECT_EQ(binding_for_key(p, "pad_modifier"), nullptr);
}

}  // namespace
}  // namespace quorlix::presentation
