// Turns the staged changes of a visit to the options screens into one
// decision: leaving the options with changes staged opens "Apply changes?";
// Apply commits them, Discard undoes them, Back returns to "options".
//
// What committing, classifying, applying and undoing mean comes from nine
// hooks: `staging_flow_hooks` fills the five every owner shares, and each
// owner (the title menu, the level pause, the boss pause) adds its own.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "presentation/ui/confirm_dialog.h"
#include "presentation/ui/menu.h"
#include "presentation/ui/settings_rules.h"

namespace quorlix::presentation {

struct InputDevices;

class StagingBindings;

class SettingsFlow {
public:
    // Any hook may be empty; an empty hook is skipped.
    struct Hooks {
        std::function<void(const std::string& key, const std::string& value)> commit_key;
        std::function<ApplyTier(const std::string& key, const std::string& value)> classify;
        std::function<void()> reseed;
        std::function<void(const StagedChange& change, ApplyTier tier)> apply_change;
        std::function<void(bool some_rebuild)> finished;
        std::function<void(const StagedChange& change)> revert;
        std::function<void()> back;
        std::function<std::string(bool some_rebuild, bool some_next_launch)> footer;
        std::function<std::string(const std::string& key)> read_value;
    };

    // The dialog keys the menu key routing sends.
    enum class Key : int { none = 0, previous = 1, next = 2, confirm = 3, back = 4 };
    enum class Result : int {
        not_open = 0,  // no dialog: the key is the menu's
        consumed = 1,  // cursor moved or key ignored
        applied = 2,
        discarded = 3,
        back = 4,      // back to the options screen
        answered = 5,  // a question was answered or closed
    };

    // The model, session and dialog are borrowed and must outlive the flow.
    SettingsFlow(const MenuModel& model, SettingsSession& session, ConfirmDialog& dialog, Hooks hooks);

    // Called each frame with the screen on top of the owner's menu while the
    // menu is open and no dialog shows.
    void track_screen(const std::string& screen_id);
    Result handle_key(Key key);
    void apply_();
    void discard();

    bool in_options() const { return in_options_; }
    const std::set<std::string>& subtree() const { return subtree_; }

private:
    void close_dialog();

    const MenuModel* model_;
    SettingsSession* session_;
    ConfirmDialog* dialog_;
    Hooks hooks_;
    std::set<std::string> subtree_;
    bool in_options_ = false;
};

// The screens reachable from `root` through submenu items, the root included.
std::set<std::string> options_subtree_screens(const MenuModel& model, const std::string& root);

// The shared hooks: commit (persist, then the live pad and key tables),
// classify, revert, back (reopens "options" on `menu`) and read_value. The
// four arguments must outlive the flow.
SettingsFlow::Hooks staging_flow_hooks(StagingBindings& bindings, SettingsSession& session,
                                       InputDevices& devices, Menu* menu);

// The dialog rows: each change with its item's label and the display texts
// of its values, the two audio backends merged into one "Sound card" row and
// the pad keys into one "Button layout" row where they match a named one.
std::vector<StagedChange> build_display_changes(
    const std::vector<StagedChange>& changes, const MenuModel& model,
    const std::function<std::string(const std::string&)>& read_value);

// What play.json receives for a committed value: the settings start-up
// reads as booleans travel as "true" or "false".
std::string persisted_text(const std::string& key, const std::string& value);

}  // namespace quorlix::presentation
