// Stand-in until the widescreen presenters are built: an empty link, so the
// level fills the window's 320-wide picture and no margins are drawn.
#include "presentation/level/level_widescreen.h"

namespace quorlix::presentation {

WidescreenLink level_widescreen(LevelSurface&, Loaded&, const GameOptions&) {
    return {};
}

}  // namespace quorlix::presentation
