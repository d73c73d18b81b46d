/*
 * Turns one script token per call into input or a request: key tokens go to the input helpers,
 * typed text goes straight to an open bug-report form, and a screenshot is only named, its path
 * left in `pending_shot`.
 */
#include "presentation/play/menu_script_driver.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "presentation/diagnostics/report_form.h"
#include "presentation/ui/menu_script.h"
#include "presentation/ui/text_editor.h"

namespace quorlix::presentation {

std::string script_type_text(const std::string& token) {
    // A token of five characters or fewer, such as a bare "type:", gives an empty text.
    std::string text = token.size() > 5 ? token.substr(5) : std::string();
    for (char& c : text) {
        if (c == '_') c = ' ';
    }
    return std::string(utf8_prefix(text, kScriptTypeBytes));
}

bool drive_menu_script(MenuScript& script, gamepad::Gamepad& pad, ReportFormService* form) {
    // An empty script therefore asks to quit on the first call.
    if (script.next >= script.tokens.size()) {
        script.quit = true;
        return true;
    }
    const std::string token = script.tokens[script.next++];
    if (token == "quit") {
        script.quit = true;
    } else if (token == "wait") {
    } else if (token == "shot") {
        // The count is used before it goes up: 0 gives "000.png", the next shot "001.png".
        char name[32];
        std::snprintf(name, sizeof name, "%03d.png", script.shot_count++);
        script.pending_shot = script.shot_dir + "/" + name;
    } else if (token.rfind("type:", 0) == 0) {
        if (form != nullptr && form->open && form->editing) form->inject_text(script_type_text(token));
    } else if (token == "stab") {
        push_key_press(SDLK_TAB, KMOD_LSHIFT);
    } else if (token == "ctrlenter") {
        push_key_press(SDLK_RETURN, KMOD_LCTRL);
    } else {
        run_input_token(token, pad);
    }
    return script.quit;
}

}  // namespace quorlix::presentation
