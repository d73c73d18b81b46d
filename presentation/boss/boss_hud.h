// The boss arenas' HUD. Its fixed parts belong to the arena picture: light
// text in the top rows and, top right, the six-row energy bar that loses a
// column per point of boss energy. The classic look only adds the lives
// number in the bitmap font. The Enhanced look with a vector font cuts the
// bar out of the arena, paints the HUD rows over with arena pixels from
// further down, and draws "LIVES", "ENERGY" and a framed bar of the remaining
// energy as sharp text at window resolution every frame.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "enhance/canvas.h"
#include "enhance/hd_text.h"
#include "formats/mat.h"
#include "presentation/boss/boss_scene.h"
#include "presentation/render/frame.h"

namespace quorlix::presentation {

// The energy bar cut out of an arena: rows 0-5 of columns bar_x .. 317.
struct BossHudBar {
    int bar_x = 272;
    int bar_width = 0;                     // 0 when no bar was captured
    std::vector<std::uint8_t> bar_pixels;  // bar_width pixels per row, RGBA
};

// A copy of the RGBA picture (w x h) in which every light pixel of rows
// 0 .. band - 1 (red, green and blue above 180), grown by one pixel in all
// eight directions within those rows, takes the pixel `band` rows below it
// (alpha 255). A picture shorter than w x h bytes, or a band of 0 or less,
// is copied unchanged; a pixel whose replacement would lie below the
// picture's last row is kept.
std::vector<std::uint8_t> make_clean_boss_bg(std::span<const std::uint8_t> src, int w, int h, int band);

// Finds the energy bar in row 0 of a 320x200 arena (the first green pixel of
// columns 268..317, else 272), copies it out, then cleans the arena's HUD
// rows and paints the bar's place over with the arena 9 rows below. An arena
// of any other size is left alone and gives {272, 0, none}.
BossHudBar capture_boss_hud_bar(std::vector<std::uint8_t>& arena);

// The 64-bit content key of one HUD drawing (never 0): lives, energy, the
// count flag, the margin (wide overlays only), the game width, the bar and
// the notice (when there is one).
std::uint64_t boss_hud_key(int lives, int energy, bool show_count, bool wide, int margin, int game_width,
                           const BossHudBar& bar, std::string_view notice = {});

// The HUD of one fight: the energy bar cut out of its arena (none in the
// classic look). What it shows of the fight comes with each drawing call.
struct BossHud {
    BossHudBar bar;

    // The lives number ("%02d" of the scene's lives clamped to 0-99) in the
    // assets' bitmap font at x 48, baseline row 8, palette colour 15 (black
    // with a shorter palette).
    void draw_classic_lives(FrameBuffer& frame, const BossScene& scene) const;

    // The scene's notice as the level's classic toast: centred on the arena
    // (320 game pixels at the frame's scale), baseline row 40 in white over
    // a black shadow one pixel right and down. Nothing without a notice.
    void draw_classic_notice(FrameBuffer& frame, const BossScene& scene) const;

    // The vector HUD in `font` onto a canvas spanning `game_width` game
    // pixels, the arena starting `x0` game pixels in (the widescreen margin,
    // else 0): the scene's lives and the boss's bar edge, and the notice as
    // the level's toast.
    void draw_into(enhance::Canvas canvas, enhance::HdText& font, const BossScene& scene, bool show_count,
                   int x0, int game_width) const;
};

}  // namespace quorlix::presentation
