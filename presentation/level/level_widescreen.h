// The widescreen presenter of a platform level: the neighbouring screens in
// the margins of a wide window, reached by the frame presenter through its
// link.
#pragma once

#include "presentation/game_options.h"
#include "presentation/level/loaded.h"
#include "presentation/render/frame_presenter.h"
#include "presentation/render/level_surface.h"

namespace quorlix::presentation {

WidescreenLink level_widescreen(LevelSurface& surface, Loaded& level, const GameOptions& options);

}  // namespace quorlix::presentation
