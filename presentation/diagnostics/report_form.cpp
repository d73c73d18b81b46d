/*
 * Runs the bug-report form as layers over a frozen level: the note editor on top, then the save
 * dialog, then the menu. `handle_event` gives each event to the topmost layer and changes state
 * only; `service_freeze`, called once a tick, draws that same layer and does the saving, since it
 * is the one handed the level. The menu edits its answers through `bind`, and `answers` reads them
 * back for the report. `open_form` must come first, as it resets the answers and asks for a new
 * picture.
 */
#include "presentation/diagnostics/report_form.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "presentation/base/failure.h"
#include "presentation/input/keys.h"
#include "presentation/ui/confirm_draw.h"
#include "presentation/ui/menu_draw.h"

namespace quorlix::presentation {

namespace {

constexpr const char* kTagKey = "report.tag";
constexpr const char* kReproKey = "report.repro";
constexpr const char* kNoteKey = "report.description";
constexpr const char* kEditPrefix = "__edit_text:";
// SDL's text-input event holds 32 bytes, one of them for the terminator.
constexpr std::size_t kInjectBytes = 31;
// Shown under the save question after a report could not be written.
constexpr const char* kWriteFailed = "Could not write the report.";

// The comparison is exact, so a single changed character makes the note the player's own. It
// covers the templates of all tags, not just the current one.
bool is_template(const std::string& note) {
    return std::any_of(kReportTags.begin(), kReportTags.end(),
                       [&note](std::string_view tag) { return note == report_template(tag); });
}

}  // namespace

// The strings are function statics, so the returned reference stays valid after the call. Tags
// without a text of their own, such as "audio" or "crash", share the last one.
const std::string& report_template(std::string_view tag) {
    static const std::string collision = "Collided wrong at: ...\nShould have: hit / missed\nRepro: 1. ...";
    static const std::string visual = "Looks wrong: ...\nWhere: sprite / HUD / palette\nDOS shows: ...";
    static const std::string gameplay = "What happened: ...\nExpected: ...\nRepro: 1. ...";
    static const std::string other = "What happened: ...\nExpected: ...";
    if (tag == "collision") return collision;
    if (tag == "visual") return visual;
    if (tag == "gameplay") return gameplay;
    return other;
}

std::string report_saved_notice(const std::string& folder) {
    const std::size_t slash = folder.find_last_of('/');
    return "Report saved: " + (slash == std::string::npos ? folder : folder.substr(slash + 1));
}

// An unknown key reads as an empty string and is not added to the store.
std::string ReportFormService::Bind::get(const std::string& key) {
    const auto it = values_.find(key);
    return it != values_.end() ? it->second : std::string();
}

void ReportFormService::Bind::set(const std::string& key, const std::string& value) {
    values_[key] = value;
}

// The menu is given the address of `bind`, so `bind` must stay declared before `menu` to be built
// first and destroyed last. It is also why the form cannot be copied.
ReportFormService::ReportFormService(const MenuModel* model) : menu(model, &bind) {}

ReportFormService::~ReportFormService() {
    // Balances `SDL_StartTextInput` when the form goes away with the editor still up.
    if (editing) SDL_StopTextInput();
}

void ReportFormService::seed_() {
    bind.set(kTagKey, "collision");
    bind.set(kReproKey, "unknown");
    bind.set(kNoteKey, report_template("collision"));
}

bool ReportFormService::open_form() {
    seed_();
    menu.open("bug_report");
    open = !menu.stack.empty();
    editing = false;
    // Makes the next `service_freeze` take a new picture instead of keeping the one from an
    // earlier report.
    frozen = false;
    return open;
}

BugAnnotations ReportFormService::answers() {
    return {bind.get(kTagKey), bind.get(kReproKey), bind.get(kNoteKey)};
}

void ReportFormService::handle_event(const SDL_Event& event) {
    if (editing) {
        // The editor takes every event while it is up. Saving copies its text into the note,
        // cancelling leaves the note as it was, and any other result keeps the editor open.
        const EditResult result = edit_handle_event(editor, event);
        if (result == EditResult::save) bind.set(kNoteKey, editor.editor.text());
        if (result == EditResult::save || result == EditResult::cancel) {
            SDL_StopTextInput();
            editing = false;
        }
        return;
    }
    if (event.type != SDL_KEYDOWN) return;
    const SDL_Keycode key = event.key.keysym.sym;

    if (dialog.open) {
        // There are two positions, 1 to save and 0 to discard, so each of the four directions
        // simply flips the cursor. Back gives no answer and returns to the form.
        if (key_is(key, Left) || key_is(key, Right) || key_is(key, Up) || key_is(key, Down)) {
            dialog.cursor = dialog.cursor != 0 ? 0 : 1;
        } else if (key_is(key, Back)) {
            dialog.open = false;
            dialog.on_yes = nullptr;
        } else if (key_is(key, Confirm)) {
            dialog.open = false;
            dialog.on_yes = nullptr;
            if (dialog.cursor == 1) {
                // Only a request: the report needs the level, which `service_freeze` receives on
                // the next tick.
                save_requested = true;
            } else {
                open = false;
            }
        }
        return;
    }

    // The menu changes the tag through `bind` without reporting it, so the value is compared
    // before and after the key.
    const std::string tag_before = bind.get(kTagKey);
    if (key_is(key, Up)) {
        menu.move(-1);
    } else if (key_is(key, Down)) {
        menu.move(1);
    } else if (key_is(key, Left)) {
        menu.adjust(-1);
    } else if (key_is(key, Right)) {
        menu.adjust(1);
    } else if (key_is(key, Confirm)) {
        const std::string result = menu.activate();
        // Tests whether the result starts with the prefix, which asks for the text editor.
        // Otherwise an empty stack means the last screen has just closed, and that leads to the
        // save question.
        if (result.rfind(kEditPrefix, 0) == 0) {
            editor.editor.set_text(bind.get(kNoteKey));
            editor.title = "Description";
            editor.focus = EditOverlayState::kText;
            SDL_StartTextInput();
            editing = true;
        } else if (menu.stack.empty()) {
            open_confirm_();
        }
    } else if (key_is(key, Back)) {
        // The menu's stack is left alone here, so dismissing the dialog brings the same screen
        // back.
        open_confirm_();
    }

    const std::string tag_after = bind.get(kTagKey);
    if (tag_after != tag_before) {
        // A note the player wrote stays; an empty one or an untouched
        // template follows the tag.
        const std::string note = bind.get(kNoteKey);
        if (note.empty() || is_template(note)) bind.set(kNoteKey, report_template(tag_after));
    }
}

void ReportFormService::inject_text(const std::string& text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // The cut must leave room for the terminator written below. The event goes straight to the
    // editor, past `handle_event`, so it works with the editor hidden and cannot close it.
    const std::string_view cut = utf8_prefix(text, kInjectBytes);
    std::memcpy(event.text.text, cut.data(), cut.size());
    event.text.text[cut.size()] = '\0';
    edit_handle_event(editor, event);
}

void ReportFormService::open_confirm_() {
    const std::string note = bind.get(kNoteKey);
    // Newlines plus one: the collision template has two newlines and shows as "3 lines", while an
    // empty note shows as "1 line".
    const auto lines = 1 + std::count(note.begin(), note.end(), '\n');
    dialog.title = "SAVE BUG REPORT?";
    dialog.changes = {
        {kTagKey, "Tag", "", bind.get(kTagKey)},
        {kReproKey, "Reproducibility", "", bind.get(kReproKey)},
        {kNoteKey, "Description", "", std::to_string(lines) + (lines == 1 ? " line" : " lines")},
    };
    dialog.answers = true;
    dialog.footer.clear();
    dialog.question = false;
    // Starts on saving, so pressing confirm twice from the menu's end writes the report.
    dialog.cursor = 1;
    dialog.on_yes = nullptr;
    dialog.open = true;
}

bool ReportFormService::service_freeze(FrozenLevel& level) {
    if (!open) return false;
    const FormLook look = level.look();
    if (look.glyphs.empty()) {
        // A loop that lent no glyphs is a fault of this program, not of the
        // player's files: say so and let the game go on.
        report_failure("bug capture: the form's glyphs are missing; the form is closed\n");
        open = false;
        save_requested = false;
        if (editing) SDL_StopTextInput();
        editing = false;
        return false;
    }
    FrameBuffer frame = make_frame(320, 200);
    level.redraw(frame);
    // Copied before any layer is drawn into `frame`, so the report shows the scene without the
    // form.
    if (!frozen) {
        frozen_frame = frame;
        frozen = true;
    }
    if (save_requested) {
        save_requested = false;
        // Closed before the write and reopened if no folder comes back. Either way this tick ends
        // without presenting anything.
        open = false;
        if (level.write(frozen_frame, answers()).empty()) {
            // The form stays up and says so; Apply tries again, Discard gives up.
            open = true;
            open_confirm_();
            // Has to follow `open_confirm_`, which clears the footer.
            dialog.footer = kWriteFailed;
        }
        return true;
    }
    if (editing) {
        draw_edit_overlay(frame, look.glyphs, editor);
    } else if (dialog.open) {
        draw_confirm(frame, dialog, look.glyphs, true, true);
    } else if (!menu.stack.empty()) {
        draw_menu(frame, menu, look.glyphs, true, true, look.cursor, look.palette);
    } else {
        // "Back" closed the last screen and the dialog was dismissed: only
        // back or confirm bring the dialog back, over the dimmed scene.
        dim_frame(frame);
    }
    level.present(frame);
    // Slows the loop while nothing is simulated; the default of 55 ms allows about 18 passes a
    // second. A delay of 0 leaves the pace to the caller.
    if (look.frame_delay_ms > 0) SDL_Delay(look.frame_delay_ms);
    return true;
}

}  // namespace quorlix::presentation
