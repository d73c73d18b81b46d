/*
 * Cuts the energy bar out of a boss arena, cleans the HUD rows there, and draws lives, energy and
 * notice with bitmap glyphs or a vector font. capture_boss_hud_bar must fill the BossHudBar before
 * draw_into can show a bar, and it edits the arena in place. boss_hud_key hashes the values given
 * for one drawing, so equal values give equal keys. The drawing methods change nothing in BossHud
 * and take the fight's values from the scene passed in.
 */
#include "presentation/boss/boss_hud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "formats/hash.h"
#include "presentation/render/glyph.h"

namespace quorlix::presentation {
namespace {

constexpr int kArenaW = 320;
constexpr int kArenaH = 200;
constexpr std::size_t kArenaSize = std::size_t{kArenaW} * kArenaH * 4U;
constexpr int kBarScanFirst = 268;
constexpr int kBarLast = 317;  // the bar's last column
constexpr int kBarRows = 6;
constexpr int kHudBand = 9;  // rows 0-8 hold the arena's HUD text
constexpr formats::Rgb kHudText{235, 235, 235};
constexpr formats::Rgb kBarBack{18, 18, 30};
constexpr formats::Rgb kBarFrame{235, 235, 235};
constexpr formats::Rgb kShadow{0, 0, 0};
constexpr int kNoticeY = 40;  // the level toast's row

// Byte offset of an RGBA pixel in a picture `w` pixels wide, without a range check: (272, 1) in
// the arena is (320 + 272) * 4 = 2368.
std::size_t offset(int x, int y, int w) {
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4U;
}

bool light(const std::uint8_t* px) {
    return px[0] > 180 && px[1] > 180 && px[2] > 180;
}

// Green must reach 61 and be strictly above both red and blue, so greys and white text do not
// count.
bool green(const std::uint8_t* px) {
    return px[1] >= 61 && px[1] > px[0] && px[1] > px[2];
}

// Rounds halves upward on both sides of zero: 2.5 gives 3 and -2.5 gives -2, where lround would
// give -3.
long long nearest(double v) {
    return static_cast<long long>(std::floor(v + 0.5));
}

std::string two_digits(std::int32_t lives) {
    // The clamp keeps the text at two characters: 7 gives 07, 120 gives 99 and -1 gives 00.
    const int n = std::clamp<std::int32_t>(lives, 0, 99);
    char text[8];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

// Restores the font's size when the HUD leaves.
class FontSize {
public:
    // The old size is read in the initializer list, before the body changes it; the font belongs
    // to the caller, who gets it back as it was.
    FontSize(enhance::HdText& font, int px) : font_(font), saved_(font.px()) { font_.set_px(px); }
    ~FontSize() { font_.set_px(saved_); }
    FontSize(const FontSize&) = delete;
    FontSize& operator=(const FontSize&) = delete;

private:
    enhance::HdText& font_;
    int saved_;
};

}  // namespace

std::vector<std::uint8_t> make_clean_boss_bg(std::span<const std::uint8_t> src, int w, int h, int band) {
    std::vector<std::uint8_t> out(src.begin(), src.end());
    if (band <= 0 || w <= 0 || h <= 0) return out;
    // Dividing the byte count, rather than multiplying w by h by 4, keeps the size test itself
    // from overflowing.
    if (src.size() / 4U / static_cast<std::size_t>(w) < static_cast<std::size_t>(h)) return out;

    const int rows = std::min(band, h);
    std::vector<std::uint8_t> lit(static_cast<std::size_t>(w) * static_cast<std::size_t>(rows), 0);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < w; ++x)
            lit[static_cast<std::size_t>(y) * w + x] = light(&src[offset(x, y, w)]) ? 1 : 0;
    }
    // Growth needs a mask of its own: marking inside `lit` would let new marks spread in turn. A
    // lone light pixel at (10, 0) marks columns 9-11 of rows 0 and 1.
    std::vector<std::uint8_t> marked(lit.size(), 0);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < w; ++x) {
            if (lit[static_cast<std::size_t>(y) * w + x] == 0) continue;
            for (int yy = std::max(0, y - 1); yy <= std::min(rows - 1, y + 1); ++yy) {
                for (int xx = std::max(0, x - 1); xx <= std::min(w - 1, x + 1); ++xx) {
                    marked[static_cast<std::size_t>(yy) * w + xx] = 1;
                }
            }
        }
    }
    for (int y = 0; y < rows; ++y) {
        // A picture shorter than twice the band has no pixel below some rows: keep those.
        if (y + band >= h) break;
        for (int x = 0; x < w; ++x) {
            if (marked[static_cast<std::size_t>(y) * w + x] == 0) continue;
            // The replacement row is at least `band`, below the cleaned rows, so it is not itself
            // a replaced pixel. With band 9, row 3 takes row 12.
            const std::uint8_t* below = &src[offset(x, y + band, w)];
            std::uint8_t* px = &out[offset(x, y, w)];
            px[0] = below[0];
            px[1] = below[1];
            px[2] = below[2];
            px[3] = 255;
        }
    }
    return out;
}

BossHudBar capture_boss_hud_bar(std::vector<std::uint8_t>& arena) {
    BossHudBar bar;
    // The exact size makes the fixed offsets below valid; the deepest row read is 5 + 9 = 14.
    if (arena.size() != kArenaSize) return bar;
    for (int x = kBarScanFirst; x <= kBarLast; ++x) {
        if (green(&arena[offset(x, 0, kArenaW)])) {
            bar.bar_x = x;
            break;
        }
    }
    // Counts the columns from bar_x through 317: a bar starting at 272 is 317 + 1 - 272 = 46 wide.
    bar.bar_width = std::max(0, kBarLast + 1 - bar.bar_x);
    // The copy has to be taken before the cleaning, which overwrites these rows. A 46-column bar
    // gives 46 * 6 * 4 = 1104 bytes.
    for (int y = 0; y < kBarRows; ++y) {
        for (int x = bar.bar_x; x < bar.bar_x + bar.bar_width; ++x) {
            const std::uint8_t* px = &arena[offset(x, y, kArenaW)];
            bar.bar_pixels.insert(bar.bar_pixels.end(), px, px + 4);
        }
    }
    arena = make_clean_boss_bg(arena, kArenaW, kArenaH, kHudBand);
    // The cleaning replaces light pixels and their neighbours, so the green bar needs its own
    // pass. Rows 0-5 take rows 9-14, outside the cleaned band.
    for (int y = 0; y < kBarRows; ++y) {
        for (int x = bar.bar_x; x <= kBarLast; ++x) {
            std::uint8_t* px = &arena[offset(x, y, kArenaW)];
            const std::uint8_t* below = &arena[offset(x, y + kHudBand, kArenaW)];
            px[0] = below[0];
            px[1] = below[1];
            px[2] = below[2];
            px[3] = 255;
        }
    }
    return bar;
}

std::uint64_t boss_hud_key(int lives, int energy, bool show_count, bool wide, int margin, int game_width,
                           const BossHudBar& bar, std::string_view notice) {
    using formats::hash_mix;
    const auto mix = [](std::uint64_t h, long long v) { return hash_mix(h, static_cast<std::uint64_t>(v)); };
    std::uint64_t h = formats::kHashStart;
    h = mix(h, lives);
    h = mix(h, energy);
    h = mix(h, show_count ? 1 : 2);
    h = mix(h, 0);
    // Mixed in only for wide overlays, so a margin passed for a narrow one does not change its
    // key.
    if (wide) h = mix(h, margin);
    h = mix(h, game_width);
    h = mix(h, bar.bar_x);
    h = mix(h, bar.bar_width);
    for (const std::uint8_t b : bar.bar_pixels) h = mix(h, b);
    if (!notice.empty()) {
        h = formats::hash_bytes(
            std::span(reinterpret_cast<const std::uint8_t*>(notice.data()), notice.size()), h);
    }
    return h == 0 ? 1 : h;
}

void BossHud::draw_classic_lives(FrameBuffer& frame, const BossScene& scene) const {
    const std::vector<formats::Sprite>& glyphs = scene.assets.glyphs;
    const std::vector<formats::Rgb>& palette = scene.assets.palette;
    const formats::Rgb colour = palette.size() >= 16 ? palette[15] : formats::Rgb{0, 0, 0};
    int x = 48;
    for (const char c : two_digits(scene.fight.player.lives)) {
        // The glyph table starts at the space character, code 32, so the digit 0 (code 48) is
        // glyph 16. A character without a glyph advances 8 pixels.
        const int index = static_cast<unsigned char>(c) - 32;
        if (index >= 0 && static_cast<std::size_t>(index) < glyphs.size()) {
            const formats::Sprite& glyph = glyphs[static_cast<std::size_t>(index)];
            draw_glyph(frame, glyph, colour, x, 8);
            x += glyph.width;
        } else {
            x += 8;
        }
    }
}

void BossHud::draw_classic_notice(FrameBuffer& frame, const BossScene& scene) const {
    if (scene.notice.empty()) return;
    const std::vector<formats::Sprite>& glyphs = scene.assets.glyphs;
    // Layout stays in game pixels and is multiplied only when drawing. A text 100 wide starts at
    // (320 - 100) / 2 = 110, which is column 330 on a 960-wide frame.
    const int scale = std::max(1, frame.width / kArenaW);
    const std::string text(scene.notice);
    const int x = (kArenaW - glyph_text_width(glyphs, text)) / 2;
    const auto draw = [&](int left, int base, formats::Rgb colour) {
        int at = left;
        for (const char c : text) {
            const int index = static_cast<unsigned char>(c) - 32;
            if (index >= 0 && static_cast<std::size_t>(index) < glyphs.size()) {
                const formats::Sprite& glyph = glyphs[static_cast<std::size_t>(index)];
                draw_glyph(frame, glyph, colour, at * scale, base * scale, scale);
                at += glyph.width;
            } else {
                at += 8;
            }
        }
    };
    // The shadow goes first so that the white text covers it where they overlap.
    draw(x + 1, kNoticeY + 1, kShadow);
    draw(x, kNoticeY, formats::Rgb{255, 255, 255});
}

void BossHud::draw_into(enhance::Canvas canvas, enhance::HdText& font, const BossScene& scene,
                        bool show_count, int x0, int game_width) const {
    if (!canvas.usable() || game_width <= 0) return;
    const double sx = static_cast<double>(canvas.width) / game_width;
    const double sy = static_cast<double>(canvas.height) / kArenaH;
    // The text is 8 game pixels high at the horizontal scale, and never below 1 pixel: a 1280-wide
    // canvas over 320 game pixels gives 32. The guard puts the old size back on each return.
    const FontSize size(font, static_cast<int>(std::max<long long>(1, nearest(8.0 * sx))));
    const int ty = static_cast<int>(nearest(8.0 * sy));

    const std::string lives_text =
        show_count ? "LIVES: " + two_digits(scene.fight.player.lives) : std::string("LIVES:");
    font.draw(canvas, static_cast<int>(nearest(x0 * sx)), ty, lives_text, kHudText);
    if (!scene.notice.empty()) {
        const std::string notice(scene.notice);
        // The arena's centre is x0 + 160 game pixels; half the measured text width, already in
        // canvas pixels, is taken off after scaling.
        const long long x = nearest((x0 + kArenaW / 2.0) * sx) - font.measure(notice) / 2;
        const long long y = nearest(kNoticeY * sy);
        font.draw(canvas, static_cast<int>(x + nearest(sx)), static_cast<int>(y + nearest(sy)), notice,
                  kShadow);
        font.draw(canvas, static_cast<int>(x), static_cast<int>(y), notice, kHudText);
    }

    // Without a captured bar there is nothing to sample or frame, so the label stands alone at a
    // fixed column.
    if (bar.bar_width == 0 || bar.bar_pixels.empty()) {
        font.draw(canvas, static_cast<int>(nearest((x0 + 150) * sx)), ty, "ENERGY", kHudText);
        return;
    }
    // Cells are filled between rounded edges, so each ends where the next begins and a fractional
    // scale leaves no gaps. With x0 0 and sx 2.5, columns 0, 1 and 2 start at 0, 3 and 5.
    const auto X = [&](long long c) { return nearest(static_cast<double>(x0 + c) * sx); };
    const auto Y = [&](long long r) { return nearest(static_cast<double>(r) * sy); };

    enhance::fill_rect(canvas, X(bar.bar_x), Y(1), X(318), Y(7), kBarBack);
    // The last filled column, held inside the captured bar. An edge left of bar_x draws no column
    // and leaves the dark backing bare.
    const int last = std::min(bar_edge(scene.fight), kBarLast);
    const std::size_t width = static_cast<std::size_t>(bar.bar_width);
    for (int r = 1; r <= kBarRows; ++r) {
        for (int c = bar.bar_x; c <= last; ++c) {
            const std::size_t col = std::min<std::size_t>(static_cast<std::size_t>(c - bar.bar_x), width - 1);
            // Canvas rows 1-6 show captured rows 0-5, one row lower, which leaves row 0 for the
            // frame's top line.
            const std::size_t at = ((static_cast<std::size_t>(r) - 1) * width + col) * 4U;
            if (at + 3 >= bar.bar_pixels.size()) continue;
            const formats::Rgb colour{bar.bar_pixels[at], bar.bar_pixels[at + 1], bar.bar_pixels[at + 2]};
            enhance::fill_rect(canvas, X(c), Y(r), X(c + 1), Y(r + 1), colour);
        }
    }
    // The frame lies one game pixel outside the bar: for bar_x 272 it covers columns 271 to 318
    // and rows 0 to 7.
    enhance::fill_rect(canvas, X(bar.bar_x - 1), Y(0), X(319), Y(1), kBarFrame);
    enhance::fill_rect(canvas, X(bar.bar_x - 1), Y(7), X(319), Y(8), kBarFrame);
    enhance::fill_rect(canvas, X(bar.bar_x - 1), Y(0), X(bar.bar_x), Y(8), kBarFrame);
    enhance::fill_rect(canvas, X(318), Y(0), X(319), Y(8), kBarFrame);

    // Right-aligns the label so that it ends 4 game pixels left of the frame.
    const long long right = X(bar.bar_x - 1) - font.measure("ENERGY") - nearest(4.0 * sx);
    font.draw(canvas, static_cast<int>(right), ty, "ENERGY", kHudText);
}

}  // namespace quorlix::presentation
