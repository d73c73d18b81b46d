// The options screens driven end to end: script tokens through SDL's event
// queue into the key routing, the widget, the staging bindings and the flow.
#include "presentation/ui/menu_keys.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/presentation/test_clock.h"
#include "tests/presentation/ui/menu_harness.h"

namespace quorlix::presentation {
namespace {

using test::MenuRig;
using Rows = std::vector<std::vector<std::string>>;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Flattens each staged change into label, old value and new value, keeping the dialog's order, so
// one comparison fixes the wording, the number and the order of the rows.
Rows dialog_rows(const ConfirmDialog& dialog) {
    Rows out;
    for (const StagedChange& c : dialog.changes) out.push_back({c.label, c.old_value, c.new_value});
    return out;
}

// A keyboard with just these keys down, read through `table`.
bool held_with(const KeyTable& table, Action action, std::initializer_list<const char*> keys) {
    // SDL numbers keys by scancode and the table is asked about such a snapshot, so no real
    // keyboard is needed. SDL_GetScancodeFromName gives 0 for a name it does not know; a
    // misspelled key therefore marks slot 0 and shows up as "not held" rather than as an error.
    std::array<Uint8, SDL_NUM_SCANCODES> state{};
    for (const char* key : keys) state[static_cast<std::size_t>(SDL_GetScancodeFromName(key))] = 1;
    return table.held_in(action, state);
}

// SDL's event queue is shared by the whole process. Events left by one test would be polled by the
// next MenuRig::step and move its menu, so the queue is emptied on both sides of each test.
struct Routing : ::testing::Test {
    Routing() {
        test::start_sdl_events();
        test::drain_events();
    }
    ~Routing() override { test::drain_events(); }
};

// The enhanced look at scale 4. One Left on the scale row then gives 3, and because the look is
// enhanced that change is one the owner can rebuild for, unlike the same change under default
// options.
GameOptions hd_options() {
    GameOptions o;
    o.enhanced = true;
    o.hd_profile = "xbrz";
    o.render_scale = 4;
    return o;
}

TEST_F(Routing, RenderScaleChangeIsAppliedWithTheRebuildFooter) {
    MenuRig rig("pause", hd_options());
    // Rows count from 0. Three downs on the pause reach options (row 3), two downs there reach
    // video (row 2), and two more reach render_scale (row 2), where Left steps 4 to 3.
    rig.run("down down down enter  down down enter  down down left");
    EXPECT_EQ(rig.menu.current_screen(), "video");
    EXPECT_EQ(rig.bindings.get("render_scale"), "3");
    EXPECT_FALSE(rig.dialog.open);
    rig.run("esc");
    EXPECT_FALSE(rig.dialog.open);  // still inside the options
    // This Esc lands on the pause, outside the options. The same step then calls track_screen,
    // which sees the options left with a change staged and opens the dialog.
    rig.run("esc");
    ASSERT_TRUE(rig.dialog.open);
    EXPECT_EQ(rig.menu.current_screen(), "pause");
    EXPECT_EQ(rig.dialog.title, "Apply changes?");
    EXPECT_EQ(dialog_rows(rig.dialog), (Rows{{"Render scale", "4", "3"}}));
    EXPECT_EQ(rig.dialog.footer, "Apply settings now.");
    // The dialog opens with its cursor on Apply, so a plain Enter saves the setting, hands it to
    // the owner with its tier and empties the staged list.
    rig.run("enter");
    EXPECT_FALSE(rig.dialog.open);
    EXPECT_EQ(rig.persisted, (Pairs{{"render_scale", "3"}}));
    ASSERT_EQ(rig.applied.size(), 1U);
    EXPECT_EQ(rig.applied[0].second, ApplyTier::rebuild);
    EXPECT_TRUE(rig.session.changes.empty());
    EXPECT_EQ(rig.closed, 0);
}

TEST_F(Routing, LiveChangesGetNoFooterAndNextLaunchOnesSayTheyWereSaved) {
    MenuRig rig("pause", hd_options());
    rig.run("down down down enter down enter down left esc esc");  // audio: music volume 100 -> 95
    ASSERT_TRUE(rig.dialog.open);
    EXPECT_EQ(dialog_rows(rig.dialog), (Rows{{"Music volume", "100", "95"}}));
    EXPECT_EQ(rig.dialog.footer, "");
    ASSERT_FALSE(rig.mixes.empty());
    // The mix callback already ran while the change was only staged: the volume is previewed at
    // once, as 95 / 100 = 0.95, and saved later by Apply.
    EXPECT_FLOAT_EQ(rig.mixes.back().music, 0.95F);
    rig.run("enter");
    EXPECT_EQ(rig.persisted, (Pairs{{"music_volume", "95"}}));

    // The same key path as the enhanced case, but with default options the scale change falls in
    // the next-launch tier, which selects the other footer and leaves a notice after saving.
    MenuRig classic("pause");
    classic.run("down down down enter down down enter down down left esc esc");  // scale in the classic look
    ASSERT_TRUE(classic.dialog.open);
    // Before Apply nothing is saved, and the footer does not say it is.
    EXPECT_EQ(classic.dialog.footer, "Takes effect on next launch.");
    EXPECT_EQ(classic.menu.notice.text, "");
    classic.run("enter");
    EXPECT_EQ(classic.persisted, (Pairs{{"render_scale", "3"}}));
    EXPECT_EQ(classic.menu.notice.text, "Saved - takes effect on next launch.");
    EXPECT_FALSE(classic.menu.notice.failed);
    // Discarding a later change says nothing of the earlier one.
    classic.run("down down down enter down down enter down down left esc esc right enter");
    EXPECT_EQ(classic.menu.notice.text, "Saved - takes effect on next launch.");
}

// The Style row names the choice as the Options screen does, not the
// setting it stands for.
TEST_F(Routing, TheStyleRowShowsTheMenusOwnLabels) {
    MenuRig rig("main");
    rig.run("down down enter right esc");  // Options, Style: Classic DOS -> Enhanced HD
    ASSERT_TRUE(rig.dialog.open);
    // Choosing a style may stage more than one setting, so only the first row is fixed exactly;
    // the loop below then checks that no row shows the raw setting name.
    const Rows rows = dialog_rows(rig.dialog);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Style", "Classic DOS", "Enhanced HD"}));
    for (const StagedChange& change : rig.dialog.changes) EXPECT_NE(change.label, "enhanced");
}

TEST_F(Routing, SoundCardAndButtonLayoutRowsAreMerged) {
    MenuRig rig("main");
    // One choice on the sound card row stages two settings, the music device and the effects
    // backend. The card itself is read back from that pair, which is why Discard must restore it
    // to auto.
    rig.run("down down enter down enter right");  // audio: sound card auto -> sb
    EXPECT_EQ(rig.bindings.get("music_device"), "opl");
    EXPECT_EQ(rig.bindings.get("sfx_backend"), "sb-dac");
    // Esc returns to options with the cursor still on audio (row 1), so two downs reach controls
    // (row 3). The button layout is the first row there, and two Escs lead out to the main menu.
    rig.run("esc down down enter right esc esc");  // controls: layout xbox -> nintendo, leave
    ASSERT_TRUE(rig.dialog.open);
    EXPECT_EQ(rig.menu.current_screen(), "main");
    EXPECT_EQ(dialog_rows(rig.dialog),
              (Rows{{"Sound card", "Auto", "Sound Blaster"}, {"Button layout", "Xbox", "Nintendo"}}));
    rig.run("right enter");  // Discard
    EXPECT_TRUE(rig.persisted.empty());
    EXPECT_EQ(rig.bindings.get("sound_card"), "auto");
    EXPECT_EQ(rig.bindings.get("button_layout"), "xbox");
}

TEST_F(Routing, PadCaptureIgnoresTheModifierAndShowsTheCustomRows) {
    MenuRig rig("controls_pad");
    // Enter on the first row, pad_jump, starts a capture in two places: the menu waits for an
    // answer, and the pad object is armed to supply it.
    rig.run("enter");
    EXPECT_TRUE(rig.menu.capture_live());
    EXPECT_TRUE(rig.input.pad.capture_armed);
    EXPECT_EQ(rig.menu.rows()[0].value, "Press...");
    // Back is the shortcut modifier, so pressing it must not be taken as the new button. Both
    // halves of the capture stay armed and keep the same deadline.
    rig.run("pad:back");
    EXPECT_TRUE(rig.menu.capture_live());
    EXPECT_TRUE(rig.input.pad.capture_armed);
    EXPECT_EQ(rig.input.pad.capture_deadline, rig.menu.capture_deadline);
    rig.run("down enter");  // keyboard keys are not bound to pad items
    EXPECT_TRUE(rig.menu.capture_live());
    rig.run("pad:b");
    EXPECT_FALSE(rig.menu.capture_live());
    EXPECT_FALSE(rig.input.pad.captured.has_value());
    EXPECT_EQ(rig.bindings.get("pad_jump"), "b");
    // Confirm follows jump to B. Menu back held B until now, so it receives A in exchange;
    // otherwise one button would both confirm and go back.
    EXPECT_EQ(rig.bindings.get("pad_confirm"), "b");
    EXPECT_EQ(rig.bindings.get("pad_back"), "a");
    EXPECT_EQ(rig.menu.rows()[0].value, "B - right");
    rig.menu.open("pause");  // the player leaves the options
    // Opening a screen directly sends no key, so an idle frame is needed for the tracking to
    // notice that the options were left.
    rig.step("wait");
    ASSERT_TRUE(rig.dialog.open);
    // Three settings are staged but two rows show: confirm moves with jump and gets no row of its
    // own, though it is applied and saved with the others below.
    EXPECT_EQ(dialog_rows(rig.dialog), (Rows{{"Jump", "A", "B"}, {"Menu back", "B", "A"}}));
    rig.run("enter");
    EXPECT_EQ(rig.input.pad.binding("pad_jump"), "b");
    EXPECT_EQ(rig.input.pad.binding("pad_confirm"), "b");
    EXPECT_EQ(rig.input.pad.binding("pad_back"), "a");
    EXPECT_EQ(rig.persisted, (Pairs{{"pad_jump", "b"}, {"pad_confirm", "b"}, {"pad_back", "a"}}));
}

TEST_F(Routing, KeyCaptureThenApplyChangesWhatKeyHeldAnswers) {
    MenuRig rig("controls_keys");
    EXPECT_TRUE(held_with(rig.input.keys, Left, {"Left"}));
    rig.run("enter key:J");
    // The binding is a comma-separated list of two slots. The capture replaces slot 0 and leaves
    // the alternate: "Left,A" becomes "J,A".
    EXPECT_EQ(rig.bindings.get("key_left"), "J,A");
    EXPECT_TRUE(held_with(rig.input.keys, Left, {"Left"}));  // staged only
    rig.menu.open("pause");
    // The idle frame opens the dialog and the next token, Enter, applies it. Until then the live
    // key table still answers to the old key.
    rig.run("wait enter");
    EXPECT_EQ(rig.persisted, (Pairs{{"key_left", "J,A"}}));
    EXPECT_TRUE(held_with(rig.input.keys, Left, {"J"}));
    EXPECT_FALSE(held_with(rig.input.keys, Left, {"Left"}));
    EXPECT_EQ(rig.input.keys.binding("key_left"), "J,A");
}

TEST_F(Routing, CapturedScancodeNamesApplyAsSpelled) {
    MenuRig rig("controls_keys");
    // These tokens go through step one by one, because a key name such as "Left Ctrl" contains a
    // space and a script is split at spaces.
    rig.step("enter");
    rig.step("key:Left Ctrl");  // the attack key: attack takes Left's place
    EXPECT_EQ(rig.bindings.get("key_left"), "Left Ctrl,A");
    // A captured key that already belongs to another action is exchanged, not shared: attack loses
    // Left Ctrl from its second slot and gets Left, the key that was displaced.
    EXPECT_EQ(rig.bindings.get("key_attack"), "Space,Left");
    rig.step("down");
    rig.step("right");  // slot 1 of key_right
    rig.step("enter");
    rig.step("key:Keypad Enter");
    EXPECT_EQ(rig.bindings.get("key_right"), "Right,Keypad Enter");
    rig.menu.open("pause");
    rig.run("wait enter");
    EXPECT_TRUE(held_with(rig.input.keys, Left, {"Left Ctrl"}));
    EXPECT_TRUE(held_with(rig.input.keys, Attack, {"Left"}));
    EXPECT_FALSE(held_with(rig.input.keys, Attack, {"Left Ctrl"}));
    EXPECT_TRUE(held_with(rig.input.keys, Right, {"Keypad Enter"}));
    EXPECT_EQ(rig.input.keys.binding("key_right"), "Right,Keypad Enter");
}

TEST_F(Routing, DiscardLeavesEverythingAsItWas) {
    MenuRig rig("pause", hd_options());
    // Copies taken before any key is pressed. The key table, the pad configuration and the values
    // behind the bindings are separate stores, and Discard has to leave each of them as it was.
    const Table keys_before = rig.input.keys.live();
    const gamepad::Config pad_before = rig.input.pad.cfg;
    const auto values_before = rig.bindings.values;
    rig.run("down down down enter");                             // options
    rig.run("down enter down left left esc");                    // music volume 90
    rig.run("down down enter down down enter enter key:K esc");  // key_left -> K
    rig.run("up enter enter pad:y esc esc");                     // pad_jump -> y
    rig.run("up enter down down left esc esc");                  // render scale 3
    ASSERT_TRUE(rig.dialog.open);
    // Volume, key, jump button and scale: one row for each of the four edits above.
    EXPECT_EQ(rig.dialog.changes.size(), 4U);
    // Down moves the dialog cursor from Apply to Discard, just as Right does in the other tests.
    rig.run("down enter");
    EXPECT_FALSE(rig.dialog.open);
    EXPECT_TRUE(rig.persisted.empty());
    EXPECT_TRUE(rig.applied.empty());
    EXPECT_TRUE(rig.session.changes.empty());
    EXPECT_EQ(rig.bindings.values, values_before);
    EXPECT_EQ(rig.input.keys.live().names, keys_before.names);
    EXPECT_EQ(rig.input.pad.cfg.jump, pad_before.jump);
    EXPECT_FLOAT_EQ(rig.mixes.back().music, 1.0F);  // the volume preview is undone
    EXPECT_EQ(rig.options.hd_profile, "xbrz");
}

TEST_F(Routing, BackInTheDialogReturnsToOptionsWithTheChangesKept) {
    MenuRig rig("pause", hd_options());
    rig.run("down down down enter down down enter down down left esc esc");
    ASSERT_TRUE(rig.dialog.open);
    rig.run("esc");
    EXPECT_FALSE(rig.dialog.open);
    EXPECT_EQ(rig.menu.current_screen(), "options");
    // The options come back as the only screen on the stack, with no pause beneath them. The next
    // Esc therefore closes the menu instead of going up a level.
    EXPECT_EQ(rig.menu.stack.size(), 1U);
    EXPECT_EQ(rig.session.changes.size(), 1U);
    rig.run("esc");
    EXPECT_EQ(rig.closed, 1);
    EXPECT_TRUE(rig.menu.stack.empty());
    // The owner tracks only an open menu; the next screen outside asks again.
    rig.menu.open("pause");
    // The staged change outlived the closed menu, so the first tracked frame on a screen outside
    // the options opens the dialog again.
    rig.run("wait");
    EXPECT_TRUE(rig.dialog.open);
}

TEST_F(Routing, CaptureCancelAndAlternateKeys) {
    MenuRig rig("controls_keys");
    rig.run("enter esc");
    EXPECT_TRUE(rig.menu.capture_key.empty());
    EXPECT_FALSE(rig.input.pad.capture_armed);
    EXPECT_EQ(rig.bindings.get("key_left"), "Left,A");
    EXPECT_EQ(rig.menu.current_screen(), "controls_keys");

    // Right selects slot 1, and Backspace during its capture clears it: "Left,A" becomes "Left".
    // The slot it pointed to is gone, so the selection falls back to 0.
    rig.run("right enter bksp");
    EXPECT_EQ(rig.bindings.get("key_left"), "Left");
    EXPECT_EQ(rig.menu.slot, 0);
    // With a single key left, Backspace no longer clears, which would leave the action without a
    // key; it is captured as the new binding.
    rig.run("enter bksp");
    EXPECT_EQ(rig.bindings.get("key_left"), "Backspace");

    // During a keyboard capture the pad's back button cancels; others wait.
    rig.run("enter pad:x");
    EXPECT_TRUE(rig.menu.capture_live());
    EXPECT_TRUE(rig.input.pad.capture_armed);
    rig.run("pad:b");
    EXPECT_FALSE(rig.menu.capture_live());
    EXPECT_FALSE(rig.input.pad.capture_armed);

    MenuRig pad("controls_pad");
    // On a pad row neither Backspace nor Delete clears or binds anything; the capture goes on
    // waiting, and of the keys tried here only Esc ends it.
    pad.run("enter bksp");
    EXPECT_TRUE(pad.menu.capture_live());
    EXPECT_EQ(pad.bindings.get("pad_jump"), "a");
    pad.run("del");
    EXPECT_TRUE(pad.menu.capture_live());
    pad.run("esc");
    EXPECT_FALSE(pad.menu.capture_live());
}

TEST_F(Routing, AnExpiredCaptureLetsKeysNavigate) {
    MenuRig rig("controls_keys");
    rig.run("enter");
    ASSERT_TRUE(rig.menu.capture_live());
    // The menu's clock reaches the deadline.
    const std::uint32_t deadline = rig.menu.capture_deadline;
    ASSERT_NE(deadline, 0U);
    const TestClock at_deadline(deadline);
    rig.menu.clock = at_deadline;
    // Reaching the deadline exactly counts as expired. The row shows its key again before any
    // event arrives, while the pending capture is cleared by the next key, which also moves the
    // cursor as usual.
    EXPECT_EQ(rig.menu.rows()[0].value, "Left");
    rig.run("down");
    EXPECT_EQ(rig.menu.stack.back().second, 1);
    EXPECT_TRUE(rig.menu.capture_key.empty());
    EXPECT_EQ(rig.bindings.get("key_left"), "Left,A");
}

TEST_F(Routing, DialogKeysAndBackAtTheBottom) {
    MenuRig rig("pause");
    int yes = 0;
    rig.dialog.ask("Quit to title?", [&] { ++yes; });
    struct Key {
        SDL_Keycode key;
        std::uint8_t cursor_after;
    };
    // The cases run in order on one dialog, each starting from the cursor the last one left. Left
    // after Up gives 1, then Right 0, Down 1, A 0: a direction key flips between two choices. F1
    // leaves the cursor alone but is still consumed, so nothing reaches the menu behind.
    for (const Key& k : {Key{SDLK_UP, 0}, Key{SDLK_LEFT, 1}, Key{SDLK_RIGHT, 0}, Key{SDLK_DOWN, 1},
                         Key{SDLK_a, 0}, Key{SDLK_F1, 0}}) {
        EXPECT_TRUE(menu_dialog_keydown(k.key, rig.dialog, *rig.flow, rig.menu, rig.input.pad, nullptr));
        EXPECT_EQ(rig.dialog.cursor, k.cursor_after) << k.key;
    }
    EXPECT_EQ(rig.menu.stack.back().second, 0);
    EXPECT_TRUE(menu_dialog_keydown(SDLK_RETURN, rig.dialog, *rig.flow, rig.menu, rig.input.pad, nullptr));
    EXPECT_EQ(yes, 1);

    int closed = 0;
    const auto on_close = [&] { ++closed; };
    // The dialog is closed now, so Esc goes to the menu. At the bottom screen it runs the close
    // callback and returns false; with the stack already empty it does the same, and a null
    // callback is accepted.
    EXPECT_FALSE(menu_dialog_keydown(SDLK_ESCAPE, rig.dialog, *rig.flow, rig.menu, rig.input.pad, on_close));
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(menu_dialog_keydown(SDLK_ESCAPE, rig.dialog, *rig.flow, rig.menu, rig.input.pad, on_close));
    EXPECT_EQ(closed, 2);
    EXPECT_FALSE(menu_dialog_keydown(SDLK_ESCAPE, rig.dialog, *rig.flow, rig.menu, rig.input.pad, nullptr));

    rig.menu.open("pause");
    // A key without a menu meaning returns false and leaves the cursor where it was, so the caller
    // can tell it was not used.
    EXPECT_FALSE(menu_nav_keydown(rig.menu, SDLK_F1));
    EXPECT_EQ(rig.menu.stack.back().second, 0);
    EXPECT_TRUE(menu_nav_keydown(rig.menu, SDLK_s));  // "S" is a down key
    EXPECT_EQ(rig.menu.stack.back().second, 1);
}

}  // namespace
}  // namespace quorlix::presentation
