// The boss arena presenter's paused view: the fight frozen in a native
// frame with the pause menu or its dialog over it, the vector HUD and the
// vector menu text in the Enhanced look. The caller presents.
#include <algorithm>

#include "presentation/boss/boss_presenter.h"
#include "presentation/ui/confirm_draw.h"
#include "presentation/ui/menu_draw.h"
#include "presentation/ui/menu_frame_fit.h"

namespace quorlix::presentation {

// The size check runs first because the margin and canvas width read below come from it. The fight
// is drawn into a native 320x200 frame; an HD surface with a wide texture shows a wide canvas
// instead. The menu goes into whichever picture is shown, and vector text follows in the overlay
// once that picture is in the renderer.
void BossArenaPresenter::show_pause(const BossScene& scene, const Menu& menu, const ConfirmDialog& dialog,
                                    const formats::Sprite* cursor,
                                    const std::vector<formats::Rgb>* cursor_palette) {
    widescreen_.rebuild_if_resized();
    FrameBuffer native = make_frame(320, 200);
    RenderTarget target = target_over(native);
    // The smooth position has to be in the target before drawing, or the player would appear at
    // the fight's whole-pixel position.
    if (scene.smooth.active) {
        target.smooth = true;
        target.player_x = scene.smooth.x;
        target.player_y = scene.smooth.y;
    }
    draw_boss_frame(target, scene);

    // The wide canvas: the clean arena widened, the fight's sprites over it.
    const bool in_wide = widescreen_.active;
    const int margin = in_wide ? widescreen_.margin : 0;
    const int game_width = in_wide ? widescreen_.wide_width : 320;
    const std::vector<std::uint8_t>& clean_bg = scene.assets.arena_live;
    FrameBuffer wide;
    // Without an HD surface or a wide texture `wide` keeps width 0, which the code below reads as
    // "show the native frame between the margins".
    if (in_wide && surface_.hd && game_width > 320 && surface_.wide_texture_for(game_width) != nullptr) {
        FrameBuffer arena = make_frame(320, 200);
        // Copies no more than the shorter buffer holds, so a short arena leaves the rest of the
        // new frame as it was made.
        std::copy_n(clean_bg.begin(), std::min(clean_bg.size(), arena.pixels.size()), arena.pixels.begin());
        std::vector<std::uint8_t> canvas;
        compose_widescreen(canvas, margin, arena, nullptr, nullptr, boss_margin_fill());
        // Four bytes a pixel: a margin of 50 gives 420 x 200 x 4 = 336000 bytes. At any other size
        // the native frame is shown.
        if (canvas.size() == static_cast<std::size_t>(game_width) * 200U * 4U) {
            wide = FrameBuffer{game_width, 200, std::move(canvas)};
            RenderTarget over = target_over(wide);
            // Sprites keep their arena coordinates; the offset moves them past the left margin, so
            // x 10 lands at 60 with a margin of 50.
            over.x_offset = margin;
            over.smooth = target.smooth;
            over.player_x = target.player_x;
            over.player_y = target.player_y;
            draw_boss_sprites(over, scene);
        }
    }
    FrameBuffer& shown = wide.width > 0 ? wide : native;
    const std::vector<formats::Sprite>& glyphs = scene.assets.glyphs;

    const bool vector = vector_hud();
    // An open dialog hides the menu beneath it. The vector pass below tests in the same order, so
    // text and backing belong to the same window.
    if (dialog.open) {
        draw_confirm(shown, dialog, glyphs, true, !vector);
    } else if (!menu.stack.empty()) {
        draw_menu(shown, menu, glyphs, true, !vector, cursor, cursor_palette);
    }
    if (wide.width > 0) {
        surface_.upload(wide.pixels, game_width, LevelSurface::Res::native);
        show_texture(surface_.services.sharp, surface_.renderer, surface_.wide_texture_for(game_width),
                     nullptr);
    } else {
        surface_.upload(native.pixels, 320, LevelSurface::Res::native);
        const int scale = surface_.scale;
        // At scale 3 and margin 50 the arena starts at 150 and is 960 wide, in the logical units
        // of the wide canvas.
        const SDL_Rect centre{scale * margin, 0, scale * 320, scale * 200};
        show_texture(surface_.services.sharp, surface_.renderer, surface_.texture,
                     in_wide ? &centre : nullptr);
    }
    if (!vector) return;

    int out_w = 0;
    int out_h = 0;
    if (!surface_.overlay.begin(surface_.renderer, surface_.text, out_w, out_h, 0)) return;
    const enhance::Canvas canvas = surface_.overlay.canvas();
    // The HUD goes first so that the menu text lies over it. It takes the margin even when the
    // native frame is shown centred, as the arena starts there in both cases.
    hud_.draw_into(canvas, surface_.text, scene, true, margin, game_width);
    // The "stretch" aspect has no logical size: the menu takes the whole output.
    const LogicalDims logical{surface_.overlay_target.width, surface_.overlay_target.height};
    const MenuFrame area = fit_menu_frame(out_w, out_h, logical, margin * surface_.scale, surface_.scale);
    if (dialog.open) {
        draw_confirm_vector(canvas, surface_.text, dialog, area);
    } else if (!menu.stack.empty()) {
        draw_menu_vector(canvas, surface_.text, menu, 0.0F, area);
    }
    surface_.overlay.flush(surface_.renderer, logical.width, logical.height);
}

}  // namespace quorlix::presentation
