/*
 * Draws the pause interface over the frozen level, either on the native frame or on the enhanced
 * canvas. Both paths apply the same order: an open confirm dialog hides the menu, and the menu is
 * drawn only while its stack holds a screen. open() tests the same two conditions, so it is true
 * exactly when there is something to draw.
 */
#include "presentation/ui/pause_overlay.h"

#include "presentation/ui/confirm_draw.h"
#include "presentation/ui/menu_draw.h"

namespace quorlix::presentation {
namespace {

// The pause menu's pointer sprite.
constexpr std::size_t kMenuPointer = 33;

}  // namespace

bool PauseMenuOverlay::open() const {
    return dialog_.open || !menu_.stack.empty();
}

void PauseMenuOverlay::draw_native(FrameBuffer& frame, const std::vector<formats::Sprite>& glyphs,
                                   bool glyph_text, const LevelRenderAssets& assets) const {
    if (dialog_.open) {
        draw_confirm(frame, dialog_, glyphs, true, glyph_text);
    } else if (!menu_.stack.empty()) {
        const std::vector<formats::Sprite>& objects = assets.object_sprites;
        // Index 33 needs at least 34 sprites; with a shorter list the menu gets a null pointer
        // instead of a read past the end.
        const formats::Sprite* pointer = objects.size() > kMenuPointer ? &objects[kMenuPointer] : nullptr;
        draw_menu(frame, menu_, glyphs, true, glyph_text, pointer, &assets.palette);
    }
}

void PauseMenuOverlay::draw_vector(enhance::Canvas canvas, enhance::HdText& text,
                                   const GameArea& area) const {
    const MenuFrame game_frame{area.x, area.y, area.width, area.height};
    if (dialog_.open) {
        draw_confirm_vector(canvas, text, dialog_, game_frame);
    } else if (!menu_.stack.empty()) {
        draw_menu_vector(canvas, text, menu_, 0.0F, game_frame);
    }
}

}  // namespace quorlix::presentation
