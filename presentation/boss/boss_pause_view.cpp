// The boss arena presenter's paused view: the fight frozen in a native
// frame with the pause menu or its dialog over it, the vector HUD and the
// vector menu text in the Enhanced look. The caller presents.
#include "presentation/boss/boss_presenter.h"
#include "presentation/menus/confirm_draw.h"
#include "presentation/menus/menu_draw.h"
#include "presentation/menus/menu_frame_fit.h"

namespace quorlix::presentation {

void BossArenaPresenter::show_pause(const BossDrawer& draw_frame, const BossDrawer&, const Menu& menu,
                                    const ConfirmDialog& dialog, const std::vector<formats::Sprite>& glyphs,
                                    const formats::Sprite* cursor,
                                    const std::vector<formats::Rgb>* cursor_palette) {
    if (surface == nullptr) return;
    if (widescreen != nullptr) widescreen->rebuild_if_resized();
    FrameBuffer native = make_frame(320, 200);
    RenderTarget target = target_over(native);
    if (smooth != nullptr && *smooth) {
        target.smooth = true;
        target.player_x = smooth_x != nullptr ? *smooth_x : 0.0F;
        target.player_y = smooth_y != nullptr ? *smooth_y : 0.0F;
    }
    draw_frame(target);

    const bool vector = vector_hud();
    if (dialog.open) {
        draw_confirm(native, dialog, glyphs, true, !vector);
    } else if (!menu.stack.empty()) {
        draw_menu(native, menu, glyphs, true, !vector, cursor, cursor_palette);
    }
    surface->upload(native.pixels, 320, LevelSurface::Res::native);
    show_texture(surface->renderer, surface->texture, nullptr);
    if (!vector) return;

    int out_w = 0;
    int out_h = 0;
    if (!surface->overlay.begin(surface->renderer, surface->text, out_w, out_h, 0)) return;
    const enhance::Canvas canvas = surface->overlay.canvas();
    if (hud != nullptr) hud->draw_into(canvas, true, 0, 320);
    // The "stretch" aspect has no logical size: the menu takes the whole output.
    const LogicalDims logical{surface->overlay_target.width, surface->overlay_target.height};
    const MenuFrame area = fit_menu_frame(out_w, out_h, logical, 0, surface->scale);
    if (dialog.open) {
        draw_confirm_vector(canvas, surface->text, dialog, area);
    } else if (!menu.stack.empty()) {
        draw_menu_vector(canvas, surface->text, menu, 0.0F, area);
    }
    surface->overlay.flush(surface->renderer, logical.width, logical.height);
}

}  // namespace quorlix::presentation
