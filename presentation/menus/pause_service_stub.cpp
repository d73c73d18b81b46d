// Stand-in until the pause service is built: the menu never opens, so the
// level never pauses, and the pause key quits to the title as it does without
// a menu model; quicksave, quickload and the quit key do nothing.
#include "presentation/menus/pause_service.h"

namespace quorlix::presentation {

PauseService::PauseService(const MenuModel*, bool pausing_allowed, PauseLinks links)
    : links_(links), allowed_(pausing_allowed) {}

bool PauseService::is_open() const {
    return false;
}
bool PauseService::quit_program() const {
    return false;
}
bool PauseService::restart() const {
    return false;
}
bool PauseService::load() const {
    return false;
}
int PauseService::warp_level() const {
    return 0;
}
bool PauseService::open_screen(const std::string& screen) {
    if (screen == "pause" && links_.quit_to_title != nullptr) *links_.quit_to_title = true;
    return false;
}
void PauseService::handle_key(SDL_Keycode) {}
void PauseService::track_screens() {}
void PauseService::quicksave() {}
void PauseService::quickload() {}
void PauseService::quit_shortcut() {}
void PauseService::pipeline_changed() {}
const Menu* PauseService::menu() const {
    return nullptr;
}
const ConfirmDialog* PauseService::dialog() const {
    return nullptr;
}

}  // namespace quorlix::presentation
