/*
 * Follows staged settings from leaving the options screens to being applied, discarded or kept.
 * track_screen() notices when the menu leaves the options subtree with changes staged in the
 * session and opens the confirm dialog; handle_key() then answers it, and the work is passed to a
 * SettingsOwner. The Recorder owner logs the calls it receives as text, so the tests can check
 * their order as well as their effect. The same dialog also carries yes/no questions, which go
 * through the same keys but do not involve the owner.
 */
#include "presentation/ui/settings_flow.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/presentation/ui/menu_harness.h"

namespace quorlix::presentation {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Turns each change into a plain list of strings, which can be compared as a whole.
Rows rows_of(const std::vector<StagedChange>& changes) {
    Rows out;
    for (const StagedChange& c : changes) out.push_back({c.key, c.label, c.old_value, c.new_value});
    return out;
}

TEST(SettingsFlow, OptionsSubtreeOfTheBuiltInTree) {
    const MenuModel model = built_in_menu_model();
    EXPECT_EQ(options_subtree_screens(model, "options"),
              (std::set<std::string>{"options", "audio", "video", "controls", "audio_advanced",
                                     "controls_pad", "controls_keys", "controls_shortcuts"}));
    // The starting screen is part of the result even when the model does not know it.
    EXPECT_EQ(options_subtree_screens(model, "nowhere"), std::set<std::string>{"nowhere"});
    MenuModel loop;
    MenuItem to_b;
    to_b.kind = "submenu";
    to_b.target = "b";
    MenuItem to_a = to_b;
    to_a.target = "a";
    loop.screens["a"].items = {to_b};
    loop.screens["b"].items = {to_a};
    // The two screens link to each other, so the walk has to skip screens it has already visited
    // or it would never end.
    EXPECT_EQ(options_subtree_screens(loop, "a"), (std::set<std::string>{"a", "b"}));
}

// An owner that records every call, without the staging bindings.
struct Recorder final : SettingsOwner {
    void commit_key(const std::string& k, const std::string& v) override {
        calls.push_back("commit " + k + "=" + v);
    }
    // classify() and footer() leave nothing in calls, so the expected lists hold only the calls
    // that act on a change or on the menu.
    std::optional<ApplyTier> classify(const std::string& k, const std::string&) override {
        return k == "render_scale" ? ApplyTier::rebuild
               : k == "autofire"   ? ApplyTier::next_launch
                                   : ApplyTier::live;
    }
    void reseed() override { calls.push_back("reseed"); }
    void apply_change(const StagedChange& c, ApplyTier t) override {
        // The tier is logged as its number: 0 for live, 1 for rebuild and 2 for next_launch.
        calls.push_back("apply " + c.key + " " + std::to_string(static_cast<int>(t)));
    }
    void finished(bool rebuild) override { calls.push_back(rebuild ? "finished rebuild" : "finished"); }
    void revert(const StagedChange& c) override { calls.push_back("revert " + c.key + "=" + c.old_value); }
    void back() override { calls.push_back("back"); }
    std::string footer(bool r, bool n) override { return std::string(r ? "R" : "-") + (n ? "N" : "-"); }

    std::vector<std::string> calls;
};

// The flow over the recording owner.
struct Flow : ::testing::Test {
    Flow() : flow(model, session, dialog, owner) {}
    MenuModel model = built_in_menu_model();
    SettingsSession session;
    ConfirmDialog dialog;
    Recorder owner;
    std::vector<std::string>& calls = owner.calls;
    // Declared last because it is built from the four objects above, and members are initialized
    // in declaration order.
    SettingsFlow flow;
};

TEST_F(Flow, LeavingTheOptionsWithChangesOpensTheDialog) {
    flow.track_screen("options");
    // Leaving with nothing staged opens no dialog.
    flow.track_screen("pause");
    EXPECT_FALSE(dialog.open);
    flow.track_screen("audio");
    EXPECT_TRUE(flow.in_options());
    session.stage("music_volume", "music_volume", "100", "80");
    session.stage("render_scale", "render_scale", "4", "3");
    flow.track_screen("pause");
    ASSERT_TRUE(dialog.open);
    EXPECT_FALSE(flow.in_options());
    EXPECT_EQ(dialog.title, "Apply changes?");
    // A rebuild change is staged and no next_launch one, so only the first flag is set.
    EXPECT_EQ(dialog.footer, "R-");
    // Position 1 applies and position 0 discards, so confirming at once applies the changes.
    EXPECT_EQ(dialog.cursor, 1);
    EXPECT_FALSE(dialog.question);
    // Both changes were staged with their key as label; the dialog shows the label from the menu
    // tree instead.
    EXPECT_EQ(rows_of(dialog.changes), (Rows{{"music_volume", "Music volume", "100", "80"},
                                             {"render_scale", "Render scale", "4", "3"}}));
    // While it shows, tracking changes nothing.
    flow.track_screen("audio");
    EXPECT_FALSE(flow.in_options());
}

TEST_F(Flow, DialogKeys) {
    session.stage("autofire", "autofire", "off", "fast");
    flow.track_screen("options");
    flow.track_screen("main");
    using K = SettingsFlow::Key;
    using R = SettingsFlow::Result;
    // There are two positions, so next from 1 wraps to 0 and previous wraps back to 1.
    EXPECT_EQ(flow.handle_key(K::next), R::consumed);
    EXPECT_EQ(dialog.cursor, 0);
    EXPECT_EQ(flow.handle_key(K::previous), R::consumed);
    EXPECT_EQ(dialog.cursor, 1);
    EXPECT_EQ(flow.handle_key(K::none), R::consumed);
    // Back closes the dialog and tells the owner, but the staged change is kept. That is why
    // leaving the options again asks again.
    EXPECT_EQ(flow.handle_key(K::back), R::back);
    EXPECT_FALSE(dialog.open);
    EXPECT_EQ(calls, std::vector<std::string>{"back"});
    EXPECT_EQ(session.changes.size(), 1U);
    EXPECT_EQ(flow.handle_key(K::confirm), R::not_open);

    flow.track_screen("options");
    flow.track_screen("main");
    ASSERT_TRUE(dialog.open);
    EXPECT_EQ(dialog.footer, "-N");
    EXPECT_EQ(flow.handle_key(K::confirm), R::applied);
    // The leading "back" is left over from the first dialog. Applying then reseeds once, commits
    // before it applies, and reports the end last.
    EXPECT_EQ(calls, (std::vector<std::string>{"back", "reseed", "commit autofire=fast", "apply autofire 2",
                                               "finished"}));
    EXPECT_TRUE(session.changes.empty());
    flow.track_screen("options");
    flow.track_screen("main");
    EXPECT_FALSE(dialog.open);
}

TEST_F(Flow, ApplyCommitsEveryChangeInOrder) {
    session.stage("music_volume", "m", "100", "80");
    session.stage("render_scale", "r", "4", "3");
    // Called directly, without a dialog. Each change is committed and applied before the next one
    // starts, and a single rebuild change is enough for finished() to be told of a rebuild.
    flow.apply_();
    EXPECT_EQ(calls, (std::vector<std::string>{"reseed", "commit music_volume=80", "apply music_volume 0",
                                               "commit render_scale=3", "apply render_scale 1",
                                               "finished rebuild"}));
    EXPECT_TRUE(session.changes.empty());
}

TEST_F(Flow, DiscardRevertsEveryChangeAndAppliesNothing) {
    session.stage("music_volume", "m", "100", "80");
    session.stage("autofire", "a", "off", "fast");
    flow.track_screen("audio");
    flow.track_screen("pause");
    // Moves from the default position 1 to 0, which discards.
    EXPECT_EQ(flow.handle_key(SettingsFlow::Key::previous), SettingsFlow::Result::consumed);
    EXPECT_EQ(flow.handle_key(SettingsFlow::Key::confirm), SettingsFlow::Result::discarded);
    // Reverts run in the order the changes were staged, with no reseed and no finished call.
    EXPECT_EQ(calls, (std::vector<std::string>{"revert music_volume=100", "revert autofire=off"}));
    EXPECT_TRUE(session.changes.empty());
    EXPECT_FALSE(dialog.open);
}

TEST_F(Flow, QuestionsAreAnsweredThroughTheSameKeys) {
    int yes = 0;
    dialog.ask("Quit to title?", [&] { ++yes; });
    using K = SettingsFlow::Key;
    // A question opens on position 1, which means No here, so the callback does not run.
    EXPECT_EQ(flow.handle_key(K::confirm), SettingsFlow::Result::answered);  // No
    EXPECT_EQ(yes, 0);
    dialog.ask("Quit to title?", [&] { ++yes; });
    flow.handle_key(K::next);
    EXPECT_EQ(flow.handle_key(K::confirm), SettingsFlow::Result::answered);
    EXPECT_EQ(yes, 1);
    dialog.ask("Exit game?", [&] { ++yes; });
    flow.handle_key(K::next);
    // The cursor is on Yes, but back still answers No. It also drops the callback, so a later
    // answer cannot run it.
    EXPECT_EQ(flow.handle_key(K::back), SettingsFlow::Result::answered);
    EXPECT_FALSE(dialog.open);
    EXPECT_FALSE(dialog.on_yes);
    EXPECT_EQ(yes, 1);
    EXPECT_TRUE(calls.empty());
}

TEST(SettingsFlow, AnOwnerThatOverridesNothingTakesNoPart) {
    const MenuModel model = built_in_menu_model();
    SettingsSession session;
    ConfirmDialog dialog;
    struct Silent final : SettingsOwner {
    } silent;
    SettingsFlow flow(model, session, dialog, silent);
    session.stage("render_scale", "render_scale", "4", "3");
    session.stage("made_up", "Made up", "a", "b");
    flow.track_screen("video");
    flow.track_screen("pause");
    ASSERT_TRUE(dialog.open);
    // The base class supplies no footer text, yet both changes are listed and can be applied.
    // "made_up" is not in the menu tree and keeps the label it was staged with.
    EXPECT_EQ(dialog.footer, "");
    EXPECT_EQ(rows_of(dialog.changes),
              (Rows{{"render_scale", "Render scale", "4", "3"}, {"made_up", "Made up", "a", "b"}}));
    EXPECT_EQ(flow.handle_key(SettingsFlow::Key::confirm), SettingsFlow::Result::applied);
    EXPECT_TRUE(session.changes.empty());
}

TEST(ConfirmDialogData, AskAndAnswer) {
    ConfirmDialog d;
    EXPECT_FALSE(d.answer_yes());
    int a = 0;
    int b = 0;
    d.changes = {{"k", "l", "o", "n"}};
    d.footer = "f";
    d.ask("First?", [&] { ++a; });
    d.cursor = 0;
    // A second question replaces the first completely: title, callback and cursor, along with the
    // changes and footer set before.
    d.ask("Second?", [&] { ++b; });
    EXPECT_EQ(d.title, "Second?");
    EXPECT_EQ(d.cursor, 1);
    EXPECT_TRUE(d.changes.empty());
    EXPECT_TRUE(d.footer.empty());
    d.cursor = 0;
    EXPECT_TRUE(d.answer_yes());
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_FALSE(d.open);
    // The first answer closed the dialog, so a second one is refused and the callback runs only
    // once.
    EXPECT_FALSE(d.answer_yes());
    EXPECT_EQ(b, 1);
    // A question without a callback can still be answered Yes.
    d.ask("Empty?", nullptr);
    d.cursor = 0;
    EXPECT_TRUE(d.answer_yes());
    // A settings dialog is not answered this way.
    d.open = true;
    d.question = false;
    EXPECT_FALSE(d.answer_yes());
    EXPECT_TRUE(d.open);
}

TEST(ConfirmDialogData, RowTextAndBoxGeometry) {
    EXPECT_EQ(change_row({"music_volume", "Music volume", "80", "60"}), "Music volume:  80 -> 60");
    ConfirmDialog d;
    d.question = true;
    ConfirmBox box = confirm_box(d, 320, 200);
    // The box is centred: (320 - 240) / 2 = 40 across and (200 - 48) / 2 = 76 down.
    EXPECT_EQ(box.w, 240);
    EXPECT_EQ(box.h, 48);
    EXPECT_EQ(box.x, 40);
    EXPECT_EQ(box.y, 76);
    EXPECT_EQ(box.buttons_x, 76);
    // Row lengths 26, 30, 35 and 50 bytes.
    struct Row {
        std::size_t label;
        int width;
    };
    // One-letter values add 9 bytes to the label: three for ":  ", four for " -> " and one for
    // each value. The widths match 8 per byte plus 24, kept between 240 and 304: 26 bytes give 232
    // and are raised to 240, 30 give 264, 35 give exactly 304, and 50 would give 424 and are cut
    // to 304.
    for (const Row& r : {Row{26 - 9, 240}, Row{30 - 9, 264}, Row{35 - 9, 304}, Row{50 - 9, 304}}) {
        d.changes = {{"k", std::string(r.label, 'x'), "a", "b"}};
        ASSERT_EQ(change_row(d.changes[0]).size(), r.label + 9);
        EXPECT_EQ(confirm_box(d, 320, 200).w, r.width) << r.label + 9;
    }
    d.footer = "f";
    d.changes.resize(3);
    // Three rows of 11 and 16 more with a footer set, on top of the bare 48, make 97. Rows added
    // by resize() are blank but still take up height.
    EXPECT_EQ(confirm_box(d, 320, 200).h, 11 * 3 + 48 + 16);
}

TEST(SettingsFlow, PersistedTextOfBooleans) {
    // Only boolean settings are rewritten, so the volume "1" stays a number. Text that already
    // reads "true" passes through unchanged.
    EXPECT_EQ(persisted_text("fullscreen", "1"), "true");
    EXPECT_EQ(persisted_text("fullscreen", "0"), "false");
    EXPECT_EQ(persisted_text("enhanced", "true"), "true");
    EXPECT_EQ(persisted_text("music_volume", "1"), "1");
}

}  // namespace
}  // namespace quorlix::presentation
