// Turns the staged changes of a visit to the options screens into one
// decision: leaving the options with changes staged opens "Apply changes?";
// Apply commits them, Discard undoes them, Back returns to "options".
//
// What committing, classifying, applying and undoing mean comes from the
// flow's owner (the title menu, the level pause, the boss pause) through
// `SettingsOwner`: `StagingSettings` does the five every owner shares, and
// each owner adds its own.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "presentation/ui/confirm_dialog.h"
#include "presentation/ui/menu.h"
#include "presentation/ui/settings_rules.h"

namespace quorlix::presentation {

struct InputDevices;

class StagingBindings;

// What the owner of a settings flow does with its decisions. Each default
// does nothing: an owner overrides what it takes part in.
class SettingsOwner {
public:
    virtual ~SettingsOwner() = default;

    // Writes a committed value through.
    virtual void commit_key(const std::string& key, const std::string& value);
    // How a staged value takes effect; none: the dialog names no tier and
    // every change applies as one for the next launch.
    virtual std::optional<ApplyTier> classify(const std::string& key, const std::string& value);
    // Before the changes apply: the owner's target settings afresh.
    virtual void reseed();
    virtual void apply_change(const StagedChange& change, ApplyTier tier);
    // After every change applied: whether any of them needs a rebuild.
    virtual void finished(bool some_rebuild);
    // Last of an Apply, after `finished`: what the player is told of it.
    virtual void applied(bool some_rebuild, bool some_next_launch);
    // Undoes a discarded change.
    virtual void revert(const StagedChange& change);
    // Back from the dialog to the options.
    virtual void back();
    // The dialog's footer line, shown before Apply or Discard is chosen.
    virtual std::string footer(bool some_rebuild, bool some_next_launch);
    // Whether the dialog reads the current values to merge its rows, and a
    // current value.
    virtual bool reads_values() const;
    virtual std::string read_value(const std::string& key);

protected:
    SettingsOwner() = default;
    SettingsOwner(const SettingsOwner&) = default;
    SettingsOwner& operator=(const SettingsOwner&) = default;
};

class SettingsFlow {
public:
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

    // The model, session, dialog and owner are borrowed and must outlive the flow.
    SettingsFlow(const MenuModel& model, SettingsSession& session, ConfirmDialog& dialog,
                 SettingsOwner& owner);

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
    SettingsOwner* owner_;
    std::set<std::string> subtree_;
    bool in_options_ = false;
};

// The screens reachable from `root` through submenu items, the root included.
std::set<std::string> options_subtree_screens(const MenuModel& model, const std::string& root);

// What the menu says after an Apply that saved everything and holds a change
// for the next launch; and after one that could not save a setting.
inline constexpr const char* kSavedNextLaunch = "Saved - takes effect on next launch.";
inline constexpr const char* kSettingsNotSaved = "Settings not saved";
// The Apply dialog's footer for such a change, before it is saved.
inline constexpr const char* kTakesEffectNextLaunch = "Takes effect on next launch.";

// The part every owner shares, over its staging bindings: commit (persist,
// then the live pad and key tables), classify, revert, back (reopens
// "options" on the menu, when there is one), the current values, and the
// outcome of an Apply as the menu's notice. The four arguments must outlive it.
class StagingSettings : public SettingsOwner {
public:
    StagingSettings(StagingBindings& bindings, SettingsSession& session, InputDevices& devices, Menu* menu);

    void commit_key(const std::string& key, const std::string& value) override;
    // A setting not saved: the menu says so until it is opened anew; else,
    // with only next-launch changes beside live ones, that they were saved.
    void applied(bool some_rebuild, bool some_next_launch) override;
    std::optional<ApplyTier> classify(const std::string& key, const std::string& value) override;
    void revert(const StagedChange& change) override;
    void back() override;
    bool reads_values() const override;
    std::string read_value(const std::string& key) override;

private:
    StagingBindings& bindings_;
    SettingsSession& session_;
    InputDevices& devices_;
    Menu* menu_;
    bool unsaved_ = false;  // a commit of the Apply under way was not saved
};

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
