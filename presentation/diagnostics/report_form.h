// The in-game bug-report form. The bug-report key freezes the level or the
// boss fight and shows a small menu over the frozen picture: a problem tag,
// how often it happens and a free-text note edited in a multi-line editor.
// Leaving the menu asks "SAVE BUG REPORT?" with the three answers; Apply
// writes a report folder with the picture as it was when the form opened.
//
// The owning loop opens the form, sends it every input event while it is
// open and calls `service_freeze` once per tick instead of simulating; what
// the form needs from the loop comes through `FrozenLevel`. Main thread only.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "formats/mat.h"
#include "presentation/diagnostics/bug_report.h"
#include "presentation/render/frame.h"
#include "presentation/ui/confirm_dialog.h"
#include "presentation/ui/menu.h"
#include "presentation/ui/menu_model.h"
#include "presentation/ui/text_editor.h"

namespace quorlix::presentation {

// The form's problem tags, in the order the tag item cycles them.
inline constexpr std::array<std::string_view, 7> kReportTags = {"collision", "visual", "gameplay", "entity",
                                                                "audio",     "crash",  "other"};

// The note a tag starts with (no newline after the last line).
const std::string& report_template(std::string_view tag);

// What the loops show the player once a report is written: "Report saved: "
// and the name of its folder (where the folders go is the player's setting).
std::string report_saved_notice(const std::string& folder);

// How the form's menu looks over the frozen level.
// bundle: a value for one look; a level without a menu cursor has none to lend
struct FormLook {
    const std::vector<formats::Sprite>& glyphs;          // index = character code - 32
    const formats::Sprite* cursor = nullptr;             // the menu cursor, when the level has one
    const std::vector<formats::Rgb>* palette = nullptr;  // the cursor's
    std::uint32_t frame_delay_ms = 55;
};

// What a loop lends the form while it is open: the frozen level.
class FrozenLevel {
public:
    virtual ~FrozenLevel() = default;
    // The frozen scene into a 320x200 frame, no HUD.
    virtual void redraw(FrameBuffer& frame) = 0;
    virtual void present(const FrameBuffer& frame) = 0;
    // The report's folder, which the loop shows the player; empty: not written.
    virtual std::string write(const FrameBuffer& frame, const BugAnnotations& answers) = 0;
    virtual FormLook look() = 0;
};

struct ReportFormService {
    // The form's own answer store behind the "bug_report" screen's items
    // ("report.tag", "report.repro", "report.description").
    class Bind : public MenuBindings {
    public:
        std::string get(const std::string& key) override;
        void set(const std::string& key, const std::string& value) override;

    private:
        std::map<std::string, std::string> values_;
    };

    // `model` must outlive the form; null, the form never opens.
    explicit ReportFormService(const MenuModel* model);
    ~ReportFormService();
    ReportFormService(const ReportFormService&) = delete;
    ReportFormService& operator=(const ReportFormService&) = delete;

    Bind bind;
    Menu menu;
    ConfirmDialog dialog;
    bool open = false;
    bool editing = false;         // the note editor is up and text input is on
    bool save_requested = false;  // confirmed: the next `service_freeze` writes
    bool frozen = false;          // `frozen_frame` holds the picture of the first form tick
    FrameBuffer frozen_frame = make_frame(320, 200);
    EditOverlayState editor;

    // Resets the answers: collision, unknown, the collision template.
    void seed_();
    // The bug-report key: fresh answers, the menu on "bug_report"; true when
    // the form now shows (the model has that screen with items).
    bool open_form();
    void handle_event(const SDL_Event& event);
    // Scripted typing: the first 31 bytes (whole characters) as one text-input
    // event for the note editor, shown or not.
    void inject_text(const std::string& text);
    void open_confirm_();
    // True when the form was open at the call: the loop neither simulates
    // nor presents this tick. A level without glyphs closes the form with a
    // message.
    bool service_freeze(FrozenLevel& level);

    BugAnnotations answers();
};

}  // namespace quorlix::presentation
