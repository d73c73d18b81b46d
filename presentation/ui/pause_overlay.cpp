#include "presentation/ui/pause_overlay.h"

#include "presentation/ui/confirm_draw.h"
#include "presentation/ui/menu_draw.h"

namespace quorlix::presentation {
namespace {

// The pause menu's pointer sprite.
constexpr std::size_t kMenuPointer = 33;

}  // namespace

PausedOverlay pause_overlay(const Menu& menu, const ConfirmDialog& dialog) {
    PausedOverlay overlay;
    overlay.open = [&menu, &dialog] { return dialog.open || !menu.stack.empty(); };
    overlay.draw_native = [&menu, &dialog](FrameBuffer& frame, const std::vector<formats::Sprite>& font,
                                           bool glyph_text, const LevelRenderAssets& assets) {
        if (dialog.open) {
            draw_confirm(frame, dialog, font, true, glyph_text);
        } else if (!menu.stack.empty()) {
            const std::vector<formats::Sprite>& objects = assets.object_sprites;
            const formats::Sprite* pointer = objects.size() > kMenuPointer ? &objects[kMenuPointer] : nullptr;
            draw_menu(frame, menu, font, true, glyph_text, pointer, &assets.palette);
        }
    };
    overlay.draw_vector = [&menu, &dialog](enhance::Canvas canvas, enhance::HdText& text,
                                           const GameArea& area) {
        const MenuFrame game_frame{area.x, area.y, area.width, area.height};
        if (dialog.open) {
            draw_confirm_vector(canvas, text, dialog, game_frame);
        } else if (!menu.stack.empty()) {
            draw_menu_vector(canvas, text, menu, 0.0F, game_frame);
        }
    };
    return overlay;
}

}  // namespace quorlix::presentation
