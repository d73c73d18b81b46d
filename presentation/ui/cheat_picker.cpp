/*
 * Runs a small modal list: keys move a highlight or choose a row, and two drawing routines paint
 * the same rows in different looks. `handle_key` changes `open` and `selected`, and the drawing
 * reads `selected` through `row_label`. A choice leaves through the `grant` callback as a row
 * index, so the picker itself knows nothing of what a bonus does.
 */
#include "presentation/ui/cheat_picker.h"

#include <algorithm>
#include <cstdint>

#include "presentation/input/keys.h"
#include "presentation/render/glyph.h"

namespace quorlix::presentation {
namespace {

constexpr int kRows = static_cast<int>(kPowerupNames.size());
constexpr const char* kTitle = "- POWER-UP CHEAT -";
constexpr const char* kHelp = "1-6  UP/DOWN  ENTER  ESC";

constexpr formats::Rgb kHdText{235, 235, 235};
// Copied over the canvas pixels without blending, so the fourth byte, 214, ends up in the canvas
// as it is.
constexpr std::uint8_t kHdPanel[4] = {16, 16, 36, 214};

// Colours 7, 14 and 15 of the picker's small palette.
constexpr formats::Rgb kGrey{170, 170, 185};
constexpr formats::Rgb kYellow{252, 224, 64};
constexpr formats::Rgb kWhite{252, 252, 252};

// Must advance just as `native_line` does, 8 pixels for a character without a glyph, or the
// centring drifts. Glyphs start at the space: 'A' (65) is index 33.
int native_width(const std::vector<formats::Sprite>& glyphs, const std::string& text) {
    int width = 0;
    for (const char ch : text) {
        const int c = static_cast<unsigned char>(ch);
        const int index = c - 32;
        width += c >= 32 && index < static_cast<int>(glyphs.size())
                     ? glyphs[static_cast<std::size_t>(index)].width
                     : 8;
    }
    return width;
}

void native_line(FrameBuffer& frame, const std::vector<formats::Sprite>& glyphs, const std::string& text,
                 int row, formats::Rgb colour) {
    // Centred on a 320-pixel row: a text 144 wide starts at 88.
    int x = (320 - native_width(glyphs, text)) / 2;
    for (const char ch : text) {
        const int c = static_cast<unsigned char>(ch);
        const int index = c - 32;
        if (c >= 32 && index < static_cast<int>(glyphs.size())) {
            const formats::Sprite& glyph = glyphs[static_cast<std::size_t>(index)];
            draw_glyph(frame, glyph, colour, x, row);
            x += glyph.width;
        } else {
            x += 8;
        }
    }
}

}  // namespace

std::string CheatPicker::row_label(int row) const {
    std::string label = row == selected ? "> " : "  ";
    label += std::to_string(row + 1);
    label += ' ';
    // A row out of range keeps its number but gets no name, which avoids reading past the array.
    if (row >= 0 && row < kRows) label += kPowerupNames[static_cast<std::size_t>(row)];
    return label;
}

bool CheatPicker::handle_key(int key, const std::function<void(int)>& grant) {
    if (!open) return false;
    const auto k = static_cast<SDL_Keycode>(key);
    if (key_is(k, Back) || key_is(k, Cheats)) {
        open = false;
    } else if (key_is(k, Up)) {
        // Adding `kRows` first keeps the remainder from going negative: up from row 0 gives 5.
        selected = (selected + kRows - 1) % kRows;
    } else if (key_is(k, Down)) {
        selected = (selected + 1) % kRows;
    } else if (key_is(k, Confirm)) {
        // `grant` runs while `open` is still true, and must hold a callable, since an empty
        // `std::function` throws.
        grant(selected);
        open = false;
    } else if (key >= '1' && key <= '6') {
        // Key '4' grants row 3, EXTRA LIFE, whatever row is highlighted. The digit range is fixed
        // at six, so it has to change along with the list of names.
        grant(key - '1');
        open = false;
    }
    // Keys without a meaning here are consumed too, so they don't reach the level.
    return true;
}

void CheatPicker::draw_hd(enhance::Canvas canvas, const enhance::HdText& text) const {
    if (!canvas.usable()) return;
    const int w = canvas.width;
    const int h = canvas.height;
    // The panel is laid out in 320x200 units and scaled: on a 960x600 canvas it covers x 150 to
    // 809 and y 132 to 545.
    const int x0 = std::max(w * 50 / 320, 0);
    const int x1 = std::min(w * 270 / 320, w);
    const int y0 = std::max(h * 44 / 200, 0);
    const int y1 = std::min(h * 182 / 200, h);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) std::copy(kHdPanel, kHdPanel + 4, canvas.at(x, y));
    }
    const auto line = [&](const std::string& s, int row) {
        const int x = w / 2 - text.measure(s) / 2;
        // Rows scale the same way, rounded to the nearest pixel: row 52 at height 600 is y 156.
        const int y = static_cast<int>(h / 200.0 * row + 0.5);
        text.draw(canvas, x, y, s, kHdText);
    };
    line(kTitle, 52);
    for (int r = 0; r < kRows; ++r) line(row_label(r), 72 + 14 * r);
    line(kHelp, 170);
}

void CheatPicker::draw_native(FrameBuffer& frame, const std::vector<formats::Sprite>& glyphs) const {
    // Without a font the frame stays untouched, so no empty panel appears.
    if (glyphs.empty()) return;
    const int rows = std::min(frame.height, 182);
    const int cols = std::min(frame.width, 270);
    for (int y = 44; y < rows; ++y) {
        for (int x = 50; x < cols; ++x) {
            std::uint8_t* px =
                &frame.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width) +
                               static_cast<std::size_t>(x)) *
                              4U];
            // Keeps 56/256 of the old value and adds a constant, more in the third channel for a
            // tint: 255 becomes 68, or 87 there, and 0 becomes 12 or 31. Drawing again on the same
            // pixels darkens them further, so each call needs a freshly drawn frame.
            px[0] = static_cast<std::uint8_t>((px[0] * 56 + 3200) >> 8);
            px[1] = static_cast<std::uint8_t>((px[1] * 56 + 3200) >> 8);
            px[2] = static_cast<std::uint8_t>((px[2] * 56 + 8000) >> 8);
            px[3] = 255;
        }
    }
    native_line(frame, glyphs, kTitle, 56, kWhite);
    for (int r = 0; r < kRows; ++r)
        native_line(frame, glyphs, row_label(r), 76 + 12 * r, r == selected ? kYellow : kGrey);
    native_line(frame, glyphs, kHelp, 176, kGrey);
}

}  // namespace quorlix::presentation
