// The boss arena presenter's paused view: the fight frozen in a native
// frame with the pause menu or its dialog over it, the vector HUD and the
// vector menu text in the Enhanced look. The caller presents.
#include <algorithm>

#include "presentation/boss/boss_presenter.h"
#include "presentation/ui/confirm_draw.h"
#include "presentation/ui/menu_draw.h"
#include "presentation/ui/menu_frame_fit.h"

namespace quorlix::presentation {

void BossArenaPresenter::show_pause(const BossDrawer& draw_frame, const BossDrawer& draw_wide_sprites,
                                    const Menu& menu, const ConfirmDialog& dialog,
                                    const std::vector<formats::Sprite>& glyphs, const formats::Sprite* cursor,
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

    // The wide canvas: the clean arena widened, the fight's sprites over it.
    const bool in_wide = widescreen != nullptr && widescreen->active;
    const int margin = in_wide ? widescreen->margin : 0;
    const int game_width = in_wide ? widescreen->wide_width : 320;
    FrameBuffer wide;
    if (in_wide && surface->hd && game_width > 320 && clean_bg != nullptr &&
        surface->wide_texture_for(game_width) != nullptr) {
        FrameBuffer arena = make_frame(320, 200);
        std::copy_n(clean_bg->begin(), std::min(clean_bg->size(), arena.pixels.size()), arena.pixels.begin());
        std::vector<std::uint8_t> canvas;
        compose_widescreen(canvas, margin, arena, nullptr, nullptr, boss_margin_fill());
        if (canvas.size() == static_cast<std::size_t>(game_width) * 200U * 4U) {
            wide = FrameBuffer{game_width, 200, std::move(canvas)};
            RenderTarget over = target_over(wide);
            over.x_offset = margin;
            over.smooth = target.smooth;
            over.player_x = target.player_x;
            over.player_y = target.player_y;
            if (draw_wide_sprites) draw_wide_sprites(over);
        }
    }
    FrameBuffer& shown = wide.width > 0 ? wide : native;

    const bool vector = vector_hud();
    if (dialog.open) {
        draw_confirm(shown, dialog, glyphs, true, !vector);
    } else if (!menu.stack.empty()) {
        draw_menu(shown, menu, glyphs, true, !vector, cursor, cursor_palette);
    }
    if (wide.width > 0) {
        surface->upload(wide.pixels, game_width, LevelSurface::Res::native);
        show_texture(surface->services.sharp, surface->renderer, surface->wide_texture_for(game_width),
                     nullptr);
    } else {
        surface->upload(native.pixels, 320, LevelSurface::Res::native);
        const int scale = surface->scale;
        const SDL_Rect centre{scale * margin, 0, scale * 320, scale * 200};
        show_texture(surface->services.sharp, surface->renderer, surface->texture,
                     in_wide ? &centre : nullptr);
    }
    if (!vector) return;

    int out_w = 0;
    int out_h = 0;
    if (!surface->overlay.begin(surface->renderer, surface->text, out_w, out_h, 0)) return;
    const enhance::Canvas canvas = surface->overlay.canvas();
    if (hud != nullptr) hud->draw_into(canvas, true, margin, game_width);
    // The "stretch" aspect has no logical size: the menu takes the whole output.
    const LogicalDims logical{surface->overlay_target.width, surface->overlay_target.height};
    const MenuFrame area = fit_menu_frame(out_w, out_h, logical, margin * surface->scale, surface->scale);
    if (dialog.open) {
        draw_confirm_vector(canvas, surface->text, dialog, area);
    } else if (!menu.stack.empty()) {
        draw_menu_vector(canvas, surface->text, menu, 0.0F, area);
    }
    surface->overlay.flush(surface->renderer, logical.width, logical.height);
}

}  // namespace quorlix::presentation
