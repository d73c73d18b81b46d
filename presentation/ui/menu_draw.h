// Drawing a menu in two layers. The classic layer paints into a frame
// (usually the 320x200 game frame): optional darkening, a translucent panel,
// and the title, rows and cursor in the game's bitmap font. The HD layer
// writes the title, rows and cursor as vector text onto an output-resolution
// canvas, over a panel the classic layer painted with its text turned off.
// Both place everything with one layout.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "enhance/canvas.h"
#include "enhance/hd_text.h"
#include "formats/mat.h"
#include "presentation/render/frame.h"
#include "presentation/render/glyph.h"
#include "presentation/ui/menu.h"

namespace quorlix::presentation {

using formats::Rgb;

// Positions of one menu in the units of the size it was computed for.
struct MenuLayout {
    int x = 0;  // panel
    int y = 0;
    int w = 0;
    int h = 0;
    int title_y = 0;      // title baseline
    int rows_y = 0;       // first row's baseline
    int pitch = 11;       // between row baselines
    int label_x = 0;      // labels' left edge
    int value_right = 0;  // values' right edge (and a binding's second slot)
    int slot_right = 0;   // a binding's first slot
    int cursor_x = 0;     // bar cursor's left edge
    int notice_y = 0;     // the notice's baseline, under the last row; 0 without a notice
};

// One value text of a row, drawn right-aligned.
struct ValueCell {
    std::string_view text;  // into the row
    int right = 0;
    Rgb colour;
};

// The part of a canvas that stands for the 320x200 menu space; a width or
// height of 0 or less means the canvas's own from 0.
struct MenuFrame {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

inline constexpr Rgb kMenuTitle{127, 209, 255};
inline constexpr Rgb kMenuCurrent{255, 255, 255};
inline constexpr Rgb kMenuLabel{205, 214, 224};
inline constexpr Rgb kValue{210, 220, 232};
inline constexpr Rgb kHint{125, 135, 148};
inline constexpr Rgb kChosen{158, 255, 160};  // chosen binding slot, bar cursor, dialog highlight
inline constexpr Rgb kDim{8, 11, 16};
inline constexpr int kDimAlpha = 150;
inline constexpr Rgb kPanel{16, 20, 27};
inline constexpr int kPanelAlpha = 224;
inline constexpr Rgb kNoticeFailed{255, 85, 85};    // a failure in the game's font
inline constexpr Rgb kNoticeFailedHd{210, 55, 45};  // and in vector text
inline constexpr Rgb kNoticeDone{158, 255, 160};

MenuLayout compute_menu_layout(const Menu& menu, int width, int height);
std::vector<ValueCell> value_cells(const MenuRow& row, bool current, const MenuLayout& layout);

void draw_menu(FrameBuffer& frame, const Menu& menu, const std::vector<formats::Sprite>& glyphs, bool dim,
               bool text, const formats::Sprite* cursor, const std::vector<Rgb>* palette);

// `time` (seconds) drives the main title's banner colours. The text size is
// changed for the call and put back before it returns.
void draw_menu_vector(enhance::Canvas canvas, enhance::HdText& text, const Menu& menu, float time,
                      MenuFrame frame);

// Lowers the text size until `line` is at most `room` pixels wide; a line
// that fits keeps the size.
void fit_text_px(enhance::HdText& text, std::string_view line, long long room);

// Shared with the dialogs: a colour laid at alpha/255 over columns x0..x1-1
// and rows y0..y1-1, clipped, alpha set to 255.
void blend_rect(FrameBuffer& frame, long long x0, long long y0, long long x1, long long y1, Rgb colour,
                int alpha);
void dim_frame(FrameBuffer& frame);

// The rectangle of the canvas that stands for the menu space.
struct FrameRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    int map_x(long long x_units) const { return static_cast<int>(x + x_units * w / 320); }
    int map_y(long long y_units) const { return static_cast<int>(y + y_units * h / 200); }
};
FrameRect frame_rect(const enhance::Canvas& canvas, const MenuFrame& frame);

}  // namespace quorlix::presentation
