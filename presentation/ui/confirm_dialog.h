// The one modal box of the menus: a No/Yes question that runs a stored
// function on Yes, or the settings dialog that lists staged changes with
// Apply and Discard.
//
// The dialog holds data only; the settings flow handles its keys and the
// menu drawing paints it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "presentation/ui/settings_rules.h"

namespace quorlix::presentation {

// The dialog's state while it is open.
// bundle: the question's action is data held until the answer, and a callable is its plain form
struct ConfirmDialog {
    bool open = false;
    std::uint8_t cursor = 1;  // 1 the left button ("No", "Apply"), 0 the right one
    bool question = false;    // No/Yes; otherwise a settings dialog with Apply/Discard
    std::function<void()> on_yes;
    std::string title;
    std::string footer;
    std::vector<StagedChange> changes;
    // The rows are answers with nothing before them (the bug report's), shown
    // as "label:  new" rather than as changes.
    bool answers = false;

    // Opens a question on No, replacing any earlier one and its function.
    void ask(const std::string& title_in, std::function<void()> on_yes_in);
    // Closes an open question; runs the function when Yes is chosen and
    // tells whether it was. False, changing nothing, for a closed dialog or a
    // settings dialog.
    bool answer_yes();
};

// "label:  old -> new".
std::string change_row(const StagedChange& change);
// The dialog's row i: `change_row`, or "label:  new" for answers.
std::string dialog_row(const ConfirmDialog& dialog, std::size_t i);

// The box of a dialog in a W x H picture.
struct ConfirmBox {
    int w = 0;
    int h = 0;
    int x = 0;
    int y = 0;
    int buttons_x = 0;  // left edge of the left button; the right one starts 88 further
};

// Wide enough for the longest of its lines (rows, footer, title) at 8 units
// a byte, up to 304; a longer line is fitted into the box where it is drawn.
ConfirmBox confirm_box(const ConfirmDialog& dialog, int width, int height);

}  // namespace quorlix::presentation
