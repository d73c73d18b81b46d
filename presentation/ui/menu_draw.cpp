/*
 * Lays out the current screen in picture units and paints it, either into a frame with the game's
 * glyphs or as vector text onto a canvas. `compute_menu_layout` sizes the panel from `Menu::rows`,
 * `value_cells` places and colours the values, and both `draw_menu` and `draw_menu_vector` build
 * on the two, so the layers line up. The vector one computes the layout at 320 x 200 and maps it
 * through `FrameRect`; it paints no panel, which `draw_menu` provides when called with `text`
 * false. `blend_rect`, `dim_frame`, `frame_rect` and `fit_text_px` also serve the confirm dialog.
 */
#include "presentation/ui/menu_draw.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "enhance/banner_shader.h"
#include "presentation/render/glyph.h"

namespace quorlix::presentation {
namespace {

// Divides rather than multiplies, so a huge size cannot overflow, and refuses a pixel buffer
// shorter than width * height * 4 bytes.
bool frame_ok(const FrameBuffer& frame) {
    return frame.width > 0 && frame.height > 0 &&
           frame.pixels.size() / 4U / static_cast<std::size_t>(frame.width) >=
               static_cast<std::size_t>(frame.height);
}

// An estimate of 8 units a byte, not a measured width, so the layout needs no font and both layers
// get the same one.
long long text_units(const std::string& s) {
    return 8LL * static_cast<long long>(s.size());
}

// The notice's line under the rows: a gap and a row.
constexpr int kNoticeRoom = 14;

Rgb notice_colour(const MenuNotice& notice, bool vector) {
    if (!notice.failed) return kNoticeDone;
    return vector ? kNoticeFailedHd : kNoticeFailed;
}

int top_cursor(const Menu& menu) {
    return menu.stack.empty() ? 0 : menu.stack.back().second;
}

void blend_canvas(std::uint8_t* px, Rgb colour, float opacity) {
    px[0] = static_cast<std::uint8_t>(static_cast<int>(colour.r * opacity + px[0] * (1.0F - opacity)));
    px[1] = static_cast<std::uint8_t>(static_cast<int>(colour.g * opacity + px[1] * (1.0F - opacity)));
    px[2] = static_cast<std::uint8_t>(static_cast<int>(colour.b * opacity + px[2] * (1.0F - opacity)));
    px[3] = 255;
}

float distance(float px, float py, float qx, float qy) {
    return std::sqrt((px - qx) * (px - qx) + (py - qy) * (py - qy));
}

float segment_distance(float px, float py, float ax, float ay, float bx, float by) {
    const float dx = bx - ax;
    const float dy = by - ay;
    const float len2 = dx * dx + dy * dy;
    // `t` is how far along the segment the nearest point lies; held to 0..1, it stops at the end
    // points. A segment of no length has `t` 0 and gives the distance to its start.
    float t = len2 > 0.0F ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0F;
    t = std::clamp(t, 0.0F, 1.0F);
    return distance(px, py, ax + t * dx, ay + t * dy);
}

// The bone that points at the current row of the HD menus, anti-aliased,
// with a soft shadow edge; (x, y) is the row's pen and baseline.
void draw_bone_cursor(const enhance::Canvas& canvas, float s, int x, int y) {
    // All sizes follow the text size `s`. At 20, L is 14.4, the shaft's radius 2.88 and the knobs'
    // 4.32; the bone is 27.36 long and ends 9 pixels left of the pen.
    const float L = 0.72F * s;
    const float r1 = 0.2F * L;
    const float r2 = 0.3F * L;
    const float cy = static_cast<float>(y) - 0.42F * s;
    const float xc = static_cast<float>(x) - 0.45F * s;
    const float xl = xc - 1.9F * L;
    const float a_x = xl + r2;
    const float b_x = xc - r2;
    const float sw = std::max(s / 12.0F, 1.2F);
    const int row0 = static_cast<int>(cy - L - 2.0F);
    const int row1 = static_cast<int>(cy + L + 2.0F);
    const int col0 = static_cast<int>(xl - r2 - 2.0F);
    const int col1 = static_cast<int>(xc + r2 + 2.0F);
    for (int i = row0; i <= row1; ++i) {
        for (int j = col0; j <= col1; ++j) {
            if (!canvas.contains(j, i)) continue;
            const float px = static_cast<float>(j) + 0.5F;
            const float py = static_cast<float>(i) + 0.5F;
            // Signed distance to the outline, negative inside: the shaft first, then the minimum
            // with the four knobs at its ends joins them all in one shape.
            float d = segment_distance(px, py, a_x, cy, b_x, cy) - r1;
            for (const float kx : {a_x, b_x}) {
                for (const float ky : {cy - r1, cy + r1}) d = std::min(d, distance(px, py, kx, ky) - r2);
            }
            if (d > sw + 0.8F) continue;
            // Full inside the outline and fading over the next 0.8 pixels, so d = 0.4 gives 0.5.
            const float a = std::clamp(1.0F - d / 0.8F, 0.0F, 1.0F);
            std::uint8_t* pixel = canvas.at(j, i);
            if (a > 0.0F) {
                // Shades from light at L / 2 above the centre to dark at L / 2 below: red goes
                // from 232 to 172.
                const float g = std::clamp((static_cast<float>(i) - (cy - 0.5F * L)) / L, 0.0F, 1.0F);
                const Rgb fill{static_cast<std::uint8_t>(static_cast<int>(232.0F - 60.0F * g)),
                               static_cast<std::uint8_t>(static_cast<int>(232.0F - 60.0F * g)),
                               static_cast<std::uint8_t>(static_cast<int>(236.0F - 58.0F * g))};
                blend_canvas(pixel, fill, a);
                continue;
            }
            // Beyond the fill, the shadow fades out towards `sw`. With sw = 2 and d = 1.6 it is
            // 0.5, and times 0.9 that is 0.45.
            const float a2 = (sw - d) / 0.8F;
            if (a2 < 0.0F) continue;
            const float opacity = std::min(1.0F, a2) * 0.9F;
            if (opacity > 0.0F) blend_canvas(pixel, Rgb{16, 18, 24}, opacity);
        }
    }
}

void draw_sprite_cursor(FrameBuffer& frame, const formats::Sprite& sprite, std::vector<Rgb> palette, int x,
                        int y) {
    // The palette is a copy, so this change stays in the cursor. It reads entry 15, which is why
    // `draw_menu` asks for at least 16 colours.
    palette[5] = palette[15];
    const std::vector<formats::IndexedPixel> pixels = sprite.decode_indexed();
    const int w = sprite.width;
    const int h = sprite.height;
    if (w < 2 || h < 2) return;
    // Takes every second pixel of every second row, so a 32 x 32 sprite comes out 16 x 16; the
    // last line of an odd size is dropped.
    for (int sy = 0; sy + 1 < h; sy += 2) {
        for (int sx = 0; sx + 1 < w; sx += 2) {
            const formats::IndexedPixel& p =
                pixels[static_cast<std::size_t>(sy) * static_cast<std::size_t>(w) +
                       static_cast<std::size_t>(sx)];
            if (p.opaque == 0) continue;
            const Rgb c = p.index < palette.size() ? palette[p.index] : Rgb{255, 0, 255};
            const long long fx = static_cast<long long>(x) + sx / 2;
            const long long fy = static_cast<long long>(y) + sy / 2;
            if (fx < 0 || fy < 0 || fx >= frame.width || fy >= frame.height) continue;
            std::uint8_t* px =
                frame.pixels.data() + (static_cast<std::size_t>(fy) * static_cast<std::size_t>(frame.width) +
                                       static_cast<std::size_t>(fx)) *
                                          4U;
            px[0] = c.r;
            px[1] = c.g;
            px[2] = c.b;
            px[3] = 255;
        }
    }
}

}  // namespace

void blend_rect(FrameBuffer& frame, long long x0, long long y0, long long x1, long long y1, Rgb colour,
                int alpha) {
    if (!frame_ok(frame)) return;
    // Clipping in 64 bits first lets callers pass edges outside the frame; a rectangle left with
    // no area paints nothing. The far edges x1 and y1 are not painted.
    x0 = std::max(x0, 0LL);
    y0 = std::max(y0, 0LL);
    x1 = std::min(x1, static_cast<long long>(frame.width));
    y1 = std::min(y1, static_cast<long long>(frame.height));
    // Held to 0..255 because 255U - a would wrap around for a larger value.
    const auto a = static_cast<unsigned>(std::clamp(alpha, 0, 255));
    for (long long y = y0; y < y1; ++y) {
        for (long long x = x0; x < x1; ++x) {
            std::uint8_t* px =
                frame.pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width) +
                                       static_cast<std::size_t>(x)) *
                                          4U;
            // 100 under 200 at alpha 60 gives (100 * 195 + 200 * 60) / 255 = 123, rounded down.
            px[0] = static_cast<std::uint8_t>((px[0] * (255U - a) + colour.r * a) / 255U);
            px[1] = static_cast<std::uint8_t>((px[1] * (255U - a) + colour.g * a) / 255U);
            px[2] = static_cast<std::uint8_t>((px[2] * (255U - a) + colour.b * a) / 255U);
            px[3] = 255;
        }
    }
}

void dim_frame(FrameBuffer& frame) {
    blend_rect(frame, 0, 0, frame.width, frame.height, kDim, kDimAlpha);
}

MenuLayout compute_menu_layout(const Menu& menu, int width, int height) {
    const std::vector<MenuRow> rows = menu.rows();
    long long alt = 0;
    bool any_alt = false;
    for (const MenuRow& row : rows) {
        if (!row.alt) continue;
        any_alt = true;
        alt = std::max(alt, text_units(*row.alt));
    }
    // At least 10 characters, so "Press..." with its 8 does not widen the column when a capture
    // starts.
    if (any_alt) alt = std::max(alt, 80LL);
    long long w = 212;
    for (const MenuRow& row : rows) {
        // 50 is the 24 before the label, the 10 after the value and a gap of 16; without a value
        // the gap goes. A label of 15 bytes with a value of 10 needs 120 + 80 + 50 = 250.
        long long need =
            row.value ? text_units(row.label) + text_units(*row.value) + 50 : text_units(row.label) + 34;
        if (row.alt) need += alt + 16;
        w = std::max(w, need);
    }
    const bool notice = !menu.notice.text.empty();
    if (notice) w = std::max(w, text_units(menu.notice.text) + 24);
    w = std::min(w, static_cast<long long>(width) - 8);
    MenuLayout l;
    l.w = static_cast<int>(w);
    // 5 rows give 11 * 5 + 34 = 89, or 103 with a notice; in a height of 200 the panel then starts
    // at 55 or 48.
    l.h = static_cast<int>(11 * static_cast<long long>(rows.size()) + 34 + (notice ? kNoticeRoom : 0));
    l.x = (width - l.w) / 2;
    l.y = (height - l.h) / 2;
    l.title_y = l.y + 17;
    l.rows_y = l.y + 33;
    l.pitch = 11;
    l.label_x = l.x + 24;
    l.value_right = l.x + l.w - 10;
    // The first binding slot ends left of the alternate column by the same 16 that was added to
    // the width.
    l.slot_right = alt > 0 ? l.value_right - static_cast<int>(alt) - 16 : l.value_right;
    l.cursor_x = l.x + 7;
    if (notice) l.notice_y = l.rows_y + static_cast<int>(11 * static_cast<long long>(rows.size())) + 3;
    return l;
}

std::vector<ValueCell> value_cells(const MenuRow& row, bool current, const MenuLayout& layout) {
    std::vector<ValueCell> cells;
    if (!row.value) return cells;
    // Readouts and the row labelled "Back" get the hint colour. The position in each cell is the
    // edge where its text ends, so the drawers subtract the width in their own font.
    const Rgb base = !row.selectable || row.label == "Back" ? kHint : kValue;
    if (!row.alt) {
        cells.push_back({*row.value, layout.value_right, base});
        return cells;
    }
    const auto colour_of = [&](int slot, const std::string& text) {
        if (current && row.slot == slot) return kChosen;
        return text == "---" ? kHint : base;
    };
    cells.push_back({*row.value, layout.slot_right, colour_of(0, *row.value)});
    cells.push_back({*row.alt, layout.value_right, colour_of(1, *row.alt)});
    return cells;
}

void draw_menu(FrameBuffer& frame, const Menu& menu, const std::vector<formats::Sprite>& glyphs, bool dim,
               bool text, const formats::Sprite* cursor, const std::vector<Rgb>* palette) {
    if (!frame_ok(frame)) return;
    const std::vector<MenuRow> rows = menu.rows();
    const MenuLayout l = compute_menu_layout(menu, frame.width, frame.height);
    if (dim) dim_frame(frame);
    blend_rect(frame, l.x, l.y, static_cast<long long>(l.x) + l.w, static_cast<long long>(l.y) + l.h, kPanel,
               kPanelAlpha);
    if (!text) return;
    const int current = top_cursor(menu);
    if (!rows.empty()) {
        const int ry = l.rows_y + current * l.pitch;
        if (cursor != nullptr && palette != nullptr && palette->size() >= 16) {
            draw_sprite_cursor(frame, *cursor, *palette, l.label_x - 16, ry - 8);
        } else {
            blend_rect(frame, l.cursor_x, ry - 7, l.cursor_x + 3, ry + 2, kChosen, 255);
        }
    }
    const std::string& title = menu.screen().title;
    if (!title.empty()) {
        draw_glyph_text(frame, glyphs, title, l.x + (l.w - glyph_text_width(glyphs, title)) / 2, l.title_y,
                        kMenuTitle);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool is_current = static_cast<int>(i) == current;
        const int ry = l.rows_y + static_cast<int>(i) * l.pitch;
        draw_glyph_text(frame, glyphs, rows[i].label, l.label_x, ry, is_current ? kMenuCurrent : kMenuLabel);
        for (const ValueCell& cell : value_cells(rows[i], is_current, l)) {
            const std::string value(cell.text);
            draw_glyph_text(frame, glyphs, value, cell.right - glyph_text_width(glyphs, value), ry,
                            cell.colour);
        }
    }
    const std::string& notice = menu.notice.text;
    if (!notice.empty()) {
        draw_glyph_text(frame, glyphs, notice, l.x + (l.w - glyph_text_width(glyphs, notice)) / 2, l.notice_y,
                        notice_colour(menu.notice, false));
    }
}

FrameRect frame_rect(const enhance::Canvas& canvas, const MenuFrame& frame) {
    FrameRect r;
    r.w = frame.width > 0 ? frame.width : canvas.width;
    r.x = frame.width > 0 ? frame.x : 0;
    r.h = frame.height > 0 ? frame.height : canvas.height;
    r.y = frame.height > 0 ? frame.y : 0;
    return r;
}

void draw_menu_vector(enhance::Canvas canvas, enhance::HdText& text, const Menu& menu, float time,
                      MenuFrame frame) {
    // Nothing to draw into, and the size below is scaled by the width.
    if (canvas.width <= 0 || canvas.height <= 0) return;
    const MenuLayout l = compute_menu_layout(menu, 320, 200);
    const std::vector<MenuRow> rows = menu.rows();
    const FrameRect f = frame_rect(canvas, frame);
    const int saved_px = text.px();
    text.set_px(static_cast<int>(std::max(1LL, static_cast<long long>(saved_px) * f.w / canvas.width)));

    const std::string& title = menu.screen().title;
    if (title == "QUORLIX") {
        const int size = text.px();
        // The title is drawn at 1.7 times the row size: 30 becomes 51, whose rim `d` is 51 / 9 =
        // 5. A quotient below 3 gives 2.
        text.set_px(std::max(1, size * 17 / 10));
        const int d = text.px() / 9 >= 3 ? text.px() / 9 : 2;
        const int width = text.measure(title);
        const int x0 = f.x + (f.w - width) / 2;
        const int y0 = f.map_y(l.title_y);
        // Eight dark copies around the pen form a rim; they go down first so the banner covers
        // their middle.
        for (const int dy : {-d, 0, d}) {
            for (const int dx : {-d, 0, d}) {
                if (dx == 0 && dy == 0) continue;
                text.draw(canvas, x0 + dx, y0 + dy, title, Rgb{18, 6, 6});
            }
        }
        const enhance::BannerShader shader("caveman", time);
        text.draw_banner(canvas, x0, y0, title, shader);
        text.draw_banner(canvas, x0 + 1, y0, title, shader);
        // Rows and bone read `text.px()`, so the size has to be back before they are drawn.
        text.set_px(size);
    } else {
        text.draw(canvas, f.x + (f.w - text.measure(title)) / 2, f.map_y(l.title_y), title, kMenuTitle);
    }

    const int current = top_cursor(menu);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool is_current = static_cast<int>(i) == current;
        const int y = f.map_y(static_cast<long long>(l.rows_y) + static_cast<long long>(i) * l.pitch);
        const int x = f.map_x(l.label_x);
        if (is_current) draw_bone_cursor(canvas, static_cast<float>(text.px()), x, y);
        text.draw(canvas, x, y, rows[i].label, is_current ? kMenuCurrent : kMenuLabel);
        for (const ValueCell& cell : value_cells(rows[i], is_current, l)) {
            text.draw(canvas, f.map_x(cell.right) - text.measure(cell.text), y, cell.text, cell.colour);
        }
    }
    const std::string& notice = menu.notice.text;
    if (!notice.empty()) {
        const int row_px = text.px();
        const long long room = static_cast<long long>(l.w - 16) * f.w / 320;
        // Fitted before it is measured for centring, since fitting changes the size; 8 units stay
        // free on each side.
        fit_text_px(text, notice, room);
        const int x = f.map_x(l.x) +
                      static_cast<int>((static_cast<long long>(l.w) * f.w / 320 - text.measure(notice)) / 2);
        text.draw(canvas, x, f.map_y(l.notice_y), notice, notice_colour(menu.notice, true));
        text.set_px(row_px);
    }
    text.set_px(saved_px);
}

void fit_text_px(enhance::HdText& text, std::string_view line, long long room) {
    const int width = text.measure(line);
    // A line that fits keeps its size, and so does one with no width or no room, which also keeps
    // the division below from a zero divisor.
    if (width <= room || width <= 0 || room <= 0) return;
    text.set_px(static_cast<int>(std::max(1LL, static_cast<long long>(text.px()) * room / width)));
    // The size does not scale the width exactly: step down until it fits.
    while (text.px() > 1 && text.measure(line) > room) text.set_px(text.px() - 1);
}

}  // namespace quorlix::presentation
