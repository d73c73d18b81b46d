// Stand-in until the power-up cheat picker is built: it never opens, so the
// cheats key does nothing.
#include "presentation/menus/cheat_picker.h"

namespace quorlix::presentation {

bool CheatPicker::handle_key(SDL_Keycode, const std::function<void(int)>&) {
    open = false;
    return false;
}

void CheatPicker::draw_native(FrameBuffer&, const std::vector<formats::Sprite>&) const {}

void CheatPicker::draw_hd(enhance::Canvas, const enhance::HdText&) const {}

}  // namespace quorlix::presentation
