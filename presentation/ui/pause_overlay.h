// The pause menu and its confirm dialog as what the frame presenter shows
// over the frozen level.
#pragma once

#include "presentation/render/frame_presenter.h"
#include "presentation/ui/confirm_dialog.h"
#include "presentation/ui/menu.h"

namespace quorlix::presentation {

// The dialog when it is open, else the menu's open screen; both are read at
// each draw and must outlive the overlay.
PausedOverlay pause_overlay(const Menu& menu, const ConfirmDialog& dialog);

}  // namespace quorlix::presentation
