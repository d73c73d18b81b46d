/*
 * Keeps the state of the modal box and derives its row texts and geometry. `ask` arms a question
 * with a function, and `answer_yes` closes it and may run that function once. `confirm_box`
 * measures the strings `dialog_row` builds, so the size follows what is painted.
 */
#include "presentation/ui/confirm_dialog.h"

#include <algorithm>
#include <utility>

namespace quorlix::presentation {

void ConfirmDialog::ask(const std::string& title_in, std::function<void()> on_yes_in) {
    title = title_in;
    changes.clear();
    answers = false;
    footer.clear();
    open = true;
    cursor = 1;
    question = true;
    on_yes = std::move(on_yes_in);
}

bool ConfirmDialog::answer_yes() {
    if (!open || !question) return false;
    // Moved out and the dialog closed before the call, so the function can itself `ask` without
    // its new question being closed here.
    std::function<void()> taken = std::move(on_yes);
    on_yes = nullptr;
    open = false;
    const bool yes = cursor == 0;
    if (yes && taken) taken();
    return yes;
}

std::string change_row(const StagedChange& change) {
    return change.label + ":  " + change.old_value + " -> " + change.new_value;
}

std::string dialog_row(const ConfirmDialog& dialog, std::size_t i) {
    const StagedChange& change = dialog.changes[i];
    return dialog.answers ? change.label + ":  " + change.new_value : change_row(change);
}

ConfirmBox confirm_box(const ConfirmDialog& dialog, int width, int height) {
    // Every line the box shows counts, the footer and title too: a long footer
    // under short rows would otherwise run out of the box on both sides.
    std::size_t longest = std::max(dialog.footer.size(), dialog.title.size());
    for (std::size_t i = 0; i < dialog.changes.size(); ++i)
        longest = std::max(longest, dialog_row(dialog, i).size());
    ConfirmBox box;
    // 27 bytes give 8 * 27 + 24 = 240, where the minimum ends; 35 bytes reach 304.
    box.w = longest <= 26 ? 240 : static_cast<int>(std::min<std::size_t>(8 * longest + 24, 304));
    const auto rows = static_cast<int>(dialog.changes.size());
    box.h = 11 * rows + 48 + (dialog.footer.empty() ? 0 : 16);
    box.x = (width - box.w) / 2;
    box.y = (height - box.h) / 2;
    box.buttons_x = box.x + (box.w - 168) / 2;
    return box;
}

}  // namespace quorlix::presentation
