/*
 * Holds changed options back until the player leaves the options screens, then asks whether to
 * apply them. SettingsFlow is told of each screen through track_screen, opens the shared dialog
 * when staged changes are left behind, and handle_key turns the answer into applying, discarding
 * or going back. The work on each change goes through a SettingsOwner, whose defaults do nothing;
 * StagingSettings is the owner that saves values and updates the input devices. The helpers above
 * them only shape the rows the dialog shows, folding several changes into one sound card or button
 * layout row.
 */
#include "presentation/ui/settings_flow.h"

#include <utility>

#include "presentation/input/gamepad.h"
#include "presentation/input/input_devices.h"
#include "presentation/input/keys.h"
#include "presentation/ui/staging_bindings.h"

namespace quorlix::presentation {
namespace {

// Gives the first row found with the key, or null. The pointer leads into the model and lasts only
// as long as its items stay in place.
const MenuItem* item_of_key(const MenuModel& model, const std::string& key) {
    for (const auto& [id, screen] : model.screens) {
        for (const MenuItem& item : screen.items) {
            if (item.key == key) return &item;
        }
    }
    return nullptr;
}

std::string value_label(const MenuItem& item, const std::string& value) {
    for (std::size_t i = 0; i < item.values.size(); ++i) {
        // An item with fewer labels than values, such as one filled by set_values, shows the value
        // itself.
        if (item.values[i] == value) return i < item.labels.size() ? item.labels[i] : value;
    }
    return value;
}

// A binding is shown name by name, joined with slashes, and a label is cut at " - ": "Up - arrow"
// would show as "Up". Names without a label appear as stored.
std::string display_text(const MenuItem& item, const std::string& value) {
    if (item.kind != "binding") return value_label(item, value);
    std::string joined;
    for (const std::string& name : split_binding(value)) {
        std::string label = value_label(item, name);
        const std::size_t cut = label.find(" - ");
        if (cut != std::string::npos) label.resize(cut);
        if (!joined.empty()) joined += '/';
        joined += label;
    }
    return joined;
}

// The look has no item of its own: the Style choice stands for it, Enhanced
// HD for "true" and Classic DOS for anything else.
std::string style_of(const std::string& enhanced) {
    return enhanced == "true" ? "hd" : "dos";
}

// A change shown with the item that carries its key, when there is one.
StagedChange displayed(const StagedChange& change, const MenuModel& model) {
    StagedChange row = change;
    if (change.key == "enhanced") {
        if (const MenuItem* style = item_of_key(model, "preset")) {
            row.label = style->label;
            row.old_value = display_text(*style, style_of(change.old_value));
            row.new_value = display_text(*style, style_of(change.new_value));
        }
        // Returned here in any case, so without a Style item the row keeps the text the change
        // came with.
        return row;
    }
    if (const MenuItem* item = item_of_key(model, change.key)) {
        row.label = item->label;
        row.old_value = display_text(*item, change.old_value);
        row.new_value = display_text(*item, change.new_value);
    }
    return row;
}

// The pointer leads into `changes`, which must not be altered while it is in use.
const StagedChange* staged(const std::vector<StagedChange>& changes, const std::string& key) {
    for (const StagedChange& change : changes) {
        if (change.key == key) return &change;
    }
    return nullptr;
}

bool starts_with(const std::string& text, const char* prefix) {
    // Searching backwards from position 0 can match only at the very start, so the rest of the
    // text is not scanned.
    return text.rfind(prefix, 0) == 0;
}

// Replaces the first row that `belongs` by `merged` and drops the later ones.
std::vector<StagedChange> merge_rows(const std::vector<StagedChange>& rows, const StagedChange& merged,
                                     const std::function<bool(const StagedChange&)>& belongs) {
    // The merged row takes the place of the first one it covers, and the other rows keep their
    // order. If no row belongs, `merged` is not added at all.
    std::vector<StagedChange> out;
    bool placed = false;
    for (const StagedChange& row : rows) {
        if (!belongs(row)) {
            out.push_back(row);
        } else if (!placed) {
            out.push_back(merged);
            placed = true;
        }
    }
    return out;
}

StagedChange merged_row(const MenuModel& model, const char* key, const char* label,
                        const std::string& old_value, const std::string& new_value) {
    // Starts with the plain label and raw values, which remain if the model has no item with this
    // key.
    StagedChange row{key, label, old_value, new_value};
    if (const MenuItem* item = item_of_key(model, key)) {
        row.label = item->label;
        row.old_value = display_text(*item, old_value);
        row.new_value = display_text(*item, new_value);
    }
    return row;
}

std::vector<StagedChange> merge_sound_card(std::vector<StagedChange> rows,
                                           const std::vector<StagedChange>& changes, const MenuModel& model,
                                           const std::function<std::string(const std::string&)>& read_value) {
    const StagedChange* music = staged(changes, "music_device");
    const StagedChange* sfx = staged(changes, "sfx_backend");
    // With neither setting staged there is nothing to fold, and read_value is not called.
    if (music == nullptr && sfx == nullptr) return rows;
    const std::string music_now = read_value("music_device");
    const std::string sfx_now = read_value("sfx_backend");
    const std::string new_card = sound_card_for(music_now, sfx_now);
    // No single card describes the new pair, so the music and SFX rows stay separate.
    if (new_card == "custom") return rows;
    // A setting that was not staged has not changed, so its current value is also its old one. If
    // only music changed, the old card comes from the old music value and the present SFX value.
    const std::string old_card = sound_card_for(music != nullptr ? music->old_value : music_now,
                                                sfx != nullptr ? sfx->old_value : sfx_now);
    const StagedChange merged = merged_row(model, "sound_card", "Sound card", old_card, new_card);
    return merge_rows(rows, merged, [](const StagedChange& row) {
        return row.key == "music_device" || row.key == "sfx_backend";
    });
}

std::vector<StagedChange> merge_button_layout(
    std::vector<StagedChange> rows, const std::vector<StagedChange>& changes, const MenuModel& model,
    const std::function<std::string(const std::string&)>& read_value) {
    PadBindings now;
    PadBindings before;
    bool any = false;
    // Builds two full sets of bindings, now and before, because a layout can be recognised only
    // from all roles together. Roles without a staged change count the same in both.
    for (const gamepad::PadSlot& slot : gamepad::kPadSlots) {
        now.*slot.binding = read_value(slot.key);
        const StagedChange* change = staged(changes, slot.key);
        before.*slot.binding = change != nullptr ? change->old_value : now.*slot.binding;
        any = any || change != nullptr;
    }
    if (!any) return rows;
    const std::string new_layout = button_layout_for(now);
    // Without a named layout the single rows stay, except confirm: the gamepad screen has no row
    // for it.
    if (new_layout == "custom") {
        std::vector<StagedChange> out;
        for (const StagedChange& row : rows) {
            if (row.key != "pad_confirm") out.push_back(row);
        }
        return out;
    }
    const StagedChange merged =
        merged_row(model, "button_layout", "Button layout", button_layout_for(before), new_layout);
    // The prefix also covers "pad_confirm", so a complete layout change shows as one row.
    return merge_rows(rows, merged, [](const StagedChange& row) { return starts_with(row.key, "pad_"); });
}

}  // namespace

// Fullscreen is staged as "1" but saved as a word; any value other than "1" is saved as "false".
std::string persisted_text(const std::string& key, const std::string& value) {
    if (key == "fullscreen") return value == "1" ? "true" : "false";
    return value;
}

// Follows submenu rows from the root to whatever depth they reach. An id is queued only when it is
// new to `found`, so screens that link to each other cannot loop. An id missing from the model
// still ends up in the result, as it is added before the lookup.
std::set<std::string> options_subtree_screens(const MenuModel& model, const std::string& root) {
    std::set<std::string> found{root};
    std::vector<std::string> pending{root};
    while (!pending.empty()) {
        const std::string id = pending.back();
        pending.pop_back();
        const MenuScreen* screen = model.find(id);
        if (screen == nullptr) continue;
        for (const MenuItem& item : screen->items) {
            if (item.kind != "submenu" || item.target.empty()) continue;
            if (found.insert(item.target).second) pending.push_back(item.target);
        }
    }
    return found;
}

std::vector<StagedChange> build_display_changes(
    const std::vector<StagedChange>& changes, const MenuModel& model,
    const std::function<std::string(const std::string&)>& read_value) {
    std::vector<StagedChange> rows;
    for (const StagedChange& change : changes) rows.push_back(displayed(change, model));
    // Folding needs the current values of settings that were not staged, so without a reader the
    // rows stay one per change.
    if (!read_value) return rows;
    // Both merges are also given the original changes, because the rows already hold display text
    // that the value comparisons could not use.
    rows = merge_sound_card(std::move(rows), changes, model, read_value);
    return merge_button_layout(std::move(rows), changes, model, read_value);
}

void SettingsOwner::commit_key(const std::string&, const std::string&) {}

// No tier means two things to the flow: track_screen leaves the change out of the footer, while
// apply_ counts it as next_launch.
std::optional<ApplyTier> SettingsOwner::classify(const std::string&, const std::string&) {
    return std::nullopt;
}

void SettingsOwner::reseed() {}

void SettingsOwner::apply_change(const StagedChange&, ApplyTier) {}

void SettingsOwner::finished(bool) {}

void SettingsOwner::applied(bool, bool) {}

void SettingsOwner::revert(const StagedChange&) {}

void SettingsOwner::back() {}

std::string SettingsOwner::footer(bool, bool) {
    return {};
}

// While this is false the flow does not pass read_value on, so the dialog lists the changes
// unmerged.
bool SettingsOwner::reads_values() const {
    return false;
}

std::string SettingsOwner::read_value(const std::string&) {
    return {};
}

// The four references are kept as pointers and must outlive the flow. The options subtree is
// worked out once here, so submenus added to the model later are not noticed.
SettingsFlow::SettingsFlow(const MenuModel& model, SettingsSession& session, ConfirmDialog& dialog,
                           SettingsOwner& owner)
    : model_(&model),
      session_(&session),
      dialog_(&dialog),
      owner_(&owner),
      subtree_(options_subtree_screens(model, "options")) {}

void SettingsFlow::track_screen(const std::string& screen_id) {
    // An open dialog must not be rebuilt under the player, and `in_options_` stays as it was until
    // the dialog closes.
    if (dialog_->open) return;
    if (subtree_.count(screen_id) != 0) {
        in_options_ = true;
        return;
    }
    // Coming from outside the options, or with nothing staged, there is nothing to ask about.
    if (!in_options_ || session_->changes.empty()) {
        in_options_ = false;
        return;
    }
    bool some_rebuild = false;
    bool some_next_launch = false;
    for (const StagedChange& change : session_->changes) {
        const std::optional<ApplyTier> tier = owner_->classify(change.key, change.new_value);
        if (!tier) continue;
        some_rebuild = some_rebuild || *tier == ApplyTier::rebuild;
        some_next_launch = some_next_launch || *tier == ApplyTier::next_launch;
    }
    // Left empty unless the owner can read values; build_display_changes takes an empty function
    // as a sign not to merge.
    std::function<std::string(const std::string&)> read_value;
    if (owner_->reads_values())
        read_value = [this](const std::string& key) { return owner_->read_value(key); };
    dialog_->changes = build_display_changes(session_->changes, *model_, read_value);
    dialog_->footer = owner_->footer(some_rebuild, some_next_launch);
    dialog_->title = "Apply changes?";
    dialog_->open = true;
    // Cursor 1 is the apply choice and 0 discards, as handle_key reads them, so confirming
    // straight away applies.
    dialog_->cursor = 1;
    // Marks this as the apply-or-discard dialog; handle_key treats a dialog with `question` set as
    // a yes/no one answered through answer_yes.
    dialog_->question = false;
    dialog_->on_yes = nullptr;
    // The options count as left from here on, so later calls for outside screens do not ask again.
    in_options_ = false;
}

void SettingsFlow::close_dialog() {
    dialog_->open = false;
    dialog_->on_yes = nullptr;
}

SettingsFlow::Result SettingsFlow::handle_key(Key key) {
    if (!dialog_->open) return Result::not_open;
    const bool flip = key == Key::previous || key == Key::next;
    if (flip) {
        dialog_->cursor = dialog_->cursor == 1 ? 0 : 1;
        return Result::consumed;
    }
    if (!dialog_->question) {
        if (key == Key::confirm) {
            // Read before the dialog is closed and its state given up; the changes are then
            // applied with the dialog already shut.
            const bool apply = dialog_->cursor == 1;
            close_dialog();
            if (apply) {
                apply_();
                return Result::applied;
            }
            discard();
            return Result::discarded;
        }
        // Neither applies nor discards: the changes stay staged, and the owner decides where to
        // return to.
        if (key == Key::back) {
            close_dialog();
            owner_->back();
            return Result::back;
        }
        return Result::consumed;
    }
    if (key == Key::confirm) {
        dialog_->answer_yes();
        return Result::answered;
    }
    // Back on a question closes it without running its yes action.
    if (key == Key::back) {
        close_dialog();
        return Result::answered;
    }
    return Result::consumed;
}

void SettingsFlow::apply_() {
    // Comes before the first commit, so the owner can refresh its state before any value is
    // written.
    owner_->reseed();
    bool some_rebuild = false;
    bool some_next_launch = false;
    // The owner may reach back into the session; walk a copy.
    const std::vector<StagedChange> changes = session_->changes;
    for (const StagedChange& change : changes) {
        // Each change is saved before it is classified and applied, in the order it was staged.
        owner_->commit_key(change.key, change.new_value);
        const ApplyTier tier =
            owner_->classify(change.key, change.new_value).value_or(ApplyTier::next_launch);
        some_rebuild = some_rebuild || tier == ApplyTier::rebuild;
        some_next_launch = some_next_launch || tier == ApplyTier::next_launch;
        owner_->apply_change(change, tier);
    }
    // Emptied before the owner's closing calls, so these already see a session with nothing
    // staged.
    session_->changes.clear();
    owner_->finished(some_rebuild);
    owner_->applied(some_rebuild, some_next_launch);
}

void SettingsFlow::discard() {
    // A copy again, since revert may also alter the session's list.
    const std::vector<StagedChange> changes = session_->changes;
    for (const StagedChange& change : changes) owner_->revert(change);
    session_->changes.clear();
    close_dialog();
}

StagingSettings::StagingSettings(StagingBindings& bindings, SettingsSession& session, InputDevices& devices,
                                 Menu* menu)
    : bindings_(bindings), session_(session), devices_(devices), menu_(menu) {}

void StagingSettings::commit_key(const std::string& key, const std::string& value) {
    // A failed save is only remembered here; the loop goes on and applied() reports it once for
    // the whole batch. The devices below still get the value, in its staged form rather than the
    // saved one.
    if (!bindings_.persist_value(key, persisted_text(key, value))) unsaved_ = true;
    devices_.pad.apply_binding(key, value);
    devices_.keys.apply(key, value);
}

void StagingSettings::applied(bool some_rebuild, bool some_next_launch) {
    // Taken and reset before the menu check, so a failure does not carry over to the next batch
    // even without a menu.
    const bool unsaved = unsaved_;
    unsaved_ = false;
    if (menu_ == nullptr) return;
    // A failed save outranks the other notice. The next-launch notice appears only when no change
    // needed a rebuild; otherwise any earlier notice is cleared.
    if (unsaved) {
        menu_->notice = {kSettingsNotSaved, true};
    } else if (some_next_launch && !some_rebuild) {
        menu_->notice = {kSavedNextLaunch, false};
    } else {
        menu_->notice = {};
    }
}

std::optional<ApplyTier> StagingSettings::classify(const std::string& key, const std::string& value) {
    return classify_staged(bindings_, session_, key, value);
}

void StagingSettings::revert(const StagedChange& change) {
    bindings_.revert(change);
}

// Returns the player to the top options screen, whichever options screen they left from.
void StagingSettings::back() {
    if (menu_ != nullptr) menu_->open("options");
}

// Turns on the merged sound card and button layout rows in the dialog.
bool StagingSettings::reads_values() const {
    return true;
}

std::string StagingSettings::read_value(const std::string& key) {
    return bindings_.get(key);
}

}  // namespace quorlix::presentation
