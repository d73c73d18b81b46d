/*
 * Paints the box that `confirm_box` lays out, once in frame pixels and once as vector text over a
 * canvas. `draw_confirm` blends the panel and the chosen button first and the glyph text last;
 * with `text` false it stops after the highlight, and `draw_confirm_vector` supplies the words.
 * Both repeat the same offsets (17, 33, 11 and 13), so a change to one has to be made in the
 * other.
 */
#include "presentation/ui/confirm_draw.h"

#include <algorithm>
#include <string>

namespace quorlix::presentation {
namespace {

constexpr Rgb kFooter{125, 135, 148};
constexpr int kHighlightAlpha = 60;
constexpr int kButtonWidth = 80;
constexpr int kButtonStep = 88;  // from one button's left edge to the next

// Rows start 12 units into the box; every line keeps 4 clear of its right
// edge, and a centred one as much of its left.
constexpr int kLineMargin = 12;
constexpr int kLineRoomLoss = 16;

// The line as far as it fits into `room` pixels of the game's font, cut
// with "..." when it does not: the box stops growing at 304 units.
std::string fitted_glyph_line(const std::vector<formats::Sprite>& glyphs, const std::string& line, int room) {
    if (glyph_text_width(glyphs, line) <= room) return line;
    // Bytes drop off the end one by one while the dots are measured along with them. When not even
    // one byte fits beside the dots, the result is "..." alone, however narrow the room.
    std::string cut = line;
    while (!cut.empty() && glyph_text_width(glyphs, cut + "...") > room) cut.pop_back();
    return cut + "...";
}

const char* left_label(const ConfirmDialog& dialog) {
    return dialog.question ? "No" : "Apply";
}

const char* right_label(const ConfirmDialog& dialog) {
    return dialog.question ? "Yes" : "Discard";
}

}  // namespace

void draw_confirm(FrameBuffer& frame, const ConfirmDialog& dialog, const std::vector<formats::Sprite>& glyphs,
                  bool dim, bool text) {
    const ConfirmBox box = confirm_box(dialog, frame.width, frame.height);
    if (dim) dim_frame(frame);
    const long long bottom = static_cast<long long>(box.y) + box.h;
    blend_rect(frame, box.x, box.y, static_cast<long long>(box.x) + box.w, bottom, kPanel, kPanelAlpha);
    const int chosen_x = dialog.cursor == 1 ? box.buttons_x : box.buttons_x + kButtonStep;
    // A band 12 high, from 22 to 10 above the box's lower edge, so the labels at 13 above that
    // edge lie within it.
    blend_rect(frame, chosen_x, bottom - 22, static_cast<long long>(chosen_x) + kButtonWidth, bottom - 10,
               kChosen, kHighlightAlpha);
    if (!text) return;

    const auto centred = [&](const std::string& s, int left, int width) {
        return left + (width - glyph_text_width(glyphs, s)) / 2;
    };
    const int room = box.w - kLineRoomLoss;
    if (!dialog.title.empty()) {
        const std::string title = fitted_glyph_line(glyphs, dialog.title, room);
        draw_glyph_text(frame, glyphs, title, centred(title, box.x, box.w), box.y + 17, kMenuTitle);
    }
    // With 3 rows and a footer the box is 11 * 3 + 48 + 16 = 97 high: rows at 33, 44 and 55, the
    // footer at 66 and the labels at 84.
    const int n = static_cast<int>(dialog.changes.size());
    for (int i = 0; i < n; ++i) {
        draw_glyph_text(frame, glyphs,
                        fitted_glyph_line(glyphs, dialog_row(dialog, static_cast<std::size_t>(i)), room),
                        box.x + kLineMargin, box.y + 33 + 11 * i, kMenuLabel);
    }
    if (!dialog.footer.empty()) {
        const std::string footer = fitted_glyph_line(glyphs, dialog.footer, room);
        draw_glyph_text(frame, glyphs, footer, centred(footer, box.x, box.w), box.y + 33 + 11 * n, kFooter);
    }
    const int label_y = box.y + box.h - 13;
    const std::string left = left_label(dialog);
    const std::string right = right_label(dialog);
    draw_glyph_text(frame, glyphs, left, centred(left, box.buttons_x, kButtonWidth), label_y,
                    dialog.cursor == 1 ? kMenuCurrent : kMenuLabel);
    draw_glyph_text(frame, glyphs, right, centred(right, box.buttons_x + kButtonStep, kButtonWidth), label_y,
                    dialog.cursor == 1 ? kMenuLabel : kMenuCurrent);
}

void draw_confirm_vector(enhance::Canvas canvas, enhance::HdText& text, const ConfirmDialog& dialog,
                         MenuFrame frame) {
    // Nothing to draw into, and the size below is scaled by the width.
    if (canvas.width <= 0 || canvas.height <= 0) return;
    // Laid out in units of a 320 x 200 picture and mapped through `f`, so the words land on a
    // panel painted at that size.
    const ConfirmBox box = confirm_box(dialog, 320, 200);
    const FrameRect f = frame_rect(canvas, frame);
    const int saved_px = text.px();
    // The size is meant for the full canvas: 24 on a canvas 1920 wide becomes 18 in a frame 1440
    // wide, and it stays at least 1.
    text.set_px(static_cast<int>(std::max(1LL, static_cast<long long>(saved_px) * f.w / canvas.width)));

    const auto centred = [&](const std::string& s) {
        return f.map_x(box.x) +
               static_cast<int>(static_cast<long long>(box.w) * f.w / 320 - text.measure(s)) / 2;
    };
    // The vector font is not the game's: a line wider than the box is drawn
    // smaller, the others at the dialog's size.
    const int line_px = text.px();
    // A box 240 wide in a frame of 1280 leaves (240 - 16) * 1280 / 320 = 896 pixels.
    const long long room = static_cast<long long>(box.w - kLineRoomLoss) * f.w / 320;
    const auto draw_line = [&](const std::string& line, int x, int y, Rgb colour, bool centre) {
        // Fitting comes first because `centred` measures at the current size. The size is put back
        // after each line, or one long line would shrink those after it.
        fit_text_px(text, line, room);
        text.draw(canvas, centre ? centred(line) : x, y, line, colour);
        text.set_px(line_px);
    };
    draw_line(dialog.title, 0, f.map_y(box.y + 17), kMenuTitle, true);
    const int n = static_cast<int>(dialog.changes.size());
    for (int i = 0; i < n; ++i) {
        draw_line(dialog_row(dialog, static_cast<std::size_t>(i)), f.map_x(box.x + kLineMargin),
                  f.map_y(box.y + 33 + 11LL * i), kMenuLabel, false);
    }
    if (!dialog.footer.empty()) draw_line(dialog.footer, 0, f.map_y(box.y + 33 + 11LL * n), kFooter, true);
    const int label_y = f.map_y(static_cast<long long>(box.y) + box.h - 13);
    // A button is 80 of the 320 units wide, a quarter of the frame.
    const int button_px = f.w / 4;
    const std::string left = left_label(dialog);
    const std::string right = right_label(dialog);
    text.draw(canvas, f.map_x(box.buttons_x) + (button_px - text.measure(left)) / 2, label_y, left,
              dialog.cursor == 1 ? kMenuCurrent : kMenuLabel);
    text.draw(canvas, f.map_x(box.buttons_x + kButtonStep) + (button_px - text.measure(right)) / 2, label_y,
              right, dialog.cursor == 1 ? kMenuLabel : kMenuCurrent);
    text.set_px(saved_px);
}

}  // namespace quorlix::presentation
