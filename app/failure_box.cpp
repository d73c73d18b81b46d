/*
 * Composes the message of a one-button error box and shows it with SDL; the finished string is all
 * that passes between the two steps.
 */
#include "app/failure_box.h"

#include <SDL.h>

#include "app/config_file.h"
#include "prepare/shown_text.h"

namespace quorlix::app {

std::string failure_box_text(const std::string& said, const std::string& config_key,
                             const std::string& config_file, const BoxGlyphs& glyphs) {
    // Trailing line breaks go first, so exactly one blank line separates the failure from the
    // advice added below.
    std::string text = glyphs.text(said);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (!config_key.empty()) {
        text += "\n\nFix or remove the \"" + config_key + "\" line in\n  " +
                glyphs.text(prepare::shown_path(config_file)) + "\nthen start Quorlix again.";
    }
    return text;
}

void show_failure_box(const std::string& text) {
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Quit"},
    };
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_ERROR;
    box.window = nullptr;
    box.title = "Quorlix - error";
    // SDL gets a bare pointer here, so `text` has to stay alive and unchanged until the box
    // closes.
    box.message = text.c_str();
    box.numbuttons = 1;
    box.buttons = buttons;
    box.colorScheme = nullptr;
    int chosen = 0;
    SDL_ShowMessageBox(&box, &chosen);
}

}  // namespace quorlix::app
