// The pause menu and its confirm dialog as what the frame presenter shows
// over the frozen level.
#pragma once

#include "presentation/render/frame_presenter.h"
#include "presentation/ui/confirm_dialog.h"
#include "presentation/ui/menu.h"

namespace quorlix::presentation {

// The dialog when it is open, else the menu's open screen; both are read at
// each draw and must outlive the overlay.
class PauseMenuOverlay final : public PausedOverlay {
public:
    PauseMenuOverlay(const Menu& menu, const ConfirmDialog& dialog) : menu_(menu), dialog_(dialog) {}

    bool open() const override;
    void draw_native(FrameBuffer& frame, const std::vector<formats::Sprite>& glyphs, bool glyph_text,
                     const LevelRenderAssets& assets) const override;
    void draw_vector(enhance::Canvas canvas, enhance::HdText& text, const GameArea& area) const override;

private:
    const Menu& menu_;
    const ConfirmDialog& dialog_;
};

}  // namespace quorlix::presentation
