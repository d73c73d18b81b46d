/*
 * Paints the level's status display straight into the frame's RGBA pixels, reading the game state
 * without changing it. Numbers and labels go through the font glyphs, bars and frames through
 * clipped rectangles, and the start signs through the sprite blitter. Nothing is kept between
 * calls, and later drawing covers earlier drawing, so the order of the calls decides what stays
 * visible. In enhanced mode the start signs are all that is drawn.
 */
#include "presentation/level/classic_hud.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string_view>

#include "presentation/render/glyph.h"
#include "presentation/render/sprite_blit.h"

namespace quorlix::presentation {

namespace {

constexpr int kText = 15;
constexpr int kFill = 5;
constexpr int kMaxFood = 46;
constexpr int kStartSignLeft = 132;
constexpr int kStartSignRight = 133;

formats::Rgb colour(const std::vector<formats::Rgb>& palette, int index) {
    // A negative index turns into a huge unsigned value, so it fails the same test as one past the
    // end and gives black.
    return static_cast<std::size_t>(index) < palette.size() ? palette[static_cast<std::size_t>(index)]
                                                            : formats::Rgb{0, 0, 0};
}

// Inclusive rectangle, clipped to the frame.
void fill(FrameBuffer& frame, int x0, int y0, int x1, int y1, formats::Rgb c) {
    // A rectangle wholly off the frame ends up with its start past its end (x from -3 to -1
    // becomes 0 to -1), so the loops draw nothing.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, frame.width - 1);
    y1 = std::min(y1, frame.height - 1);
    for (int y = y0; y <= y1; ++y) {
        std::uint8_t* p = frame.pixels.data() + (static_cast<std::size_t>(y) * frame.width + x0) * 4;
        for (int x = x0; x <= x1; ++x, p += 4) {
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = 255;
        }
    }
}

void text(FrameBuffer& frame, const std::vector<formats::Sprite>& font, std::string_view s, int x, int y,
          formats::Rgb c) {
    for (const char ch : s) {
        // Glyph 0 is the space, code 32. The unsigned cast keeps bytes above 127 from becoming
        // negative; a byte without a glyph still advances 8 pixels.
        const int glyph = static_cast<unsigned char>(ch) - 32;
        if (glyph < 0 || static_cast<std::size_t>(glyph) >= font.size()) {
            x += 8;
            continue;
        }
        const formats::Sprite& g = font[static_cast<std::size_t>(glyph)];
        draw_glyph(frame, g, c, x, y);
        x += g.width;
    }
}

void start_sprites(FrameBuffer& frame, const core::SystemsState& state,
                   const std::vector<formats::Sprite>& object_sprites,
                   const std::vector<formats::Rgb>& palette) {
    // Shown while the countdown is 17 down to 2, both included.
    if (state.intro_countdown < 2 || state.intro_countdown > 17) return;
    RenderTarget target = target_over(frame);
    if (object_sprites.size() > kStartSignLeft) {
        blit_sprite(target, object_sprites[kStartSignLeft], palette, 128.0F, 100.0F, false);
    }
    if (object_sprites.size() > kStartSignRight) {
        blit_sprite(target, object_sprites[kStartSignRight], palette, 162.0F, 97.0F, false);
    }
}

}  // namespace

void draw_hud(FrameBuffer& frame, const core::SystemsState& state, const std::vector<formats::Sprite>& font,
              const std::vector<formats::Sprite>& object_sprites, const std::vector<formats::Rgb>& palette,
              bool enhanced) {
    // Without a font even the start signs are left out, in both modes.
    if (font.empty()) return;
    if (enhanced) {
        start_sprites(frame, state, object_sprites, palette);
        return;
    }
    const formats::Rgb ink = colour(palette, kText);
    const formats::Rgb fill_colour = colour(palette, kFill);
    char buf[16];

    // The clamp keeps the score at six digits: 1234 prints as 001234.
    std::snprintf(buf, sizeof buf, "%06" PRId64, std::clamp<std::int64_t>(state.score, 0, 999999));
    text(frame, font, buf, 48, 8, ink);

    const int shown = std::min(state.food, kMaxFood);
    // Quirk: on level 1 the food bar's background takes palette entry 4, on the others entry 0.
    fill(frame, 128, 0, 173, 5, colour(palette, state.level == 1 ? 4 : 0));
    // One column per unit of food: 10 fills 128 to 137, and the cap of 46 ends at 173, just before
    // the right border.
    if (state.food > 0) fill(frame, 128, 0, 127 + shown, 4, fill_colour);
    // Drawn after the fill, so this border hides its first column; food of 1 shows no bar.
    fill(frame, 128, 0, 128, 5, ink);
    fill(frame, 129, 6, 173, 6, ink);
    fill(frame, 174, 0, 174, 4, ink);
    for (const int x : {136, 143, 150, 157, 164}) fill(frame, x, 3, x, 4, ink);

    std::snprintf(buf, sizeof buf, "%02d", std::max(state.lives, 0));
    text(frame, font, buf, 232, 8, ink);
    std::snprintf(buf, sizeof buf, "%02d", std::max(state.timer, 0));
    text(frame, font, buf, 296, 8, state.timer < 11 ? fill_colour : ink);

    text(frame, font, "ENERGY:", 4, 18, ink);
    fill(frame, 64, 10, 104, 16, colour(palette, 0));
    if (state.energy > 0) {
        const int pips = std::min(state.energy, 10);
        // Pips are two pixels wide, four apart; the tenth covers 101 to 102, inside the
        // background's edge at 104.
        for (int k = 0; k < pips; ++k) fill(frame, 65 + 4 * k, 11, 66 + 4 * k, 15, fill_colour);
    }

    start_sprites(frame, state, object_sprites, palette);
}

}  // namespace quorlix::presentation
