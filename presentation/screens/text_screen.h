// Text screens: the loading screen and the score tallies, short full-screen
// sequences of text on black between levels. In the Classic look they are
// 320x200 frames of the game's bitmap font presented through the level's
// `ScreenPresenter`; in the Enhanced look the same layout is window-resolution
// vector text over an upscaled background, presented by the hooks made here.
// Main thread only.
#pragma once

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "enhance/hd_text.h"
#include "formats/mat.h"
#include "presentation/base/dev_switches.h"
#include "presentation/render/level_surface.h"
#include "presentation/render/screen_presenter.h"
#include "presentation/render/text_overlay.h"
#include "presentation/screens/fade.h"

namespace quorlix::presentation {

// What a text screen needs of its view: the surface it shows on (none: the
// Classic look only, whose frames go through the screen presenter), and the
// delay after each presented HD frame. Its window is polled for events.
// bundle: a value the level's view keeps for each text screen; the surface is none in Classic-only tests
struct TextScreenDeps {
    LevelSurface* surface = nullptr;
    int frame_ms = 55;
    bool unthrottled = false;  // the run waits for nothing: no delay
};

// The text screen deps of a surface.
TextScreenDeps text_screen_deps(LevelSurface& surface, int frame_ms);

// One line of vector text.
struct HdTextRow {
    enum Style : int { centred = 0, label = 1, value = 2, probe = 3 };
    int y = 0;  // in 320x200 game rows; the baseline on output row (height / 200) * y + 0.5
    std::string text;
    int style = centred;  // a probe is measured for the value column, never drawn

    bool operator==(const HdTextRow&) const = default;
};

using RowsPresentFn = std::function<bool(const std::vector<std::uint8_t>& picture, int width, int height,
                                         const std::vector<HdTextRow>& rows)>;
using UpscaleFn = std::function<std::vector<std::uint8_t>(const std::vector<std::uint8_t>& picture)>;

// A text screen's HD hooks; empty (no text, scale 1) in the Classic look.
// bundle: screen bodies test the hooks for emptiness to pick the Classic path and copy them into their page
struct TextScreenHd {
    enhance::HdText* text = nullptr;
    int scale = 1;
    // Shows an output-sized picture (empty: black) with the rows on top;
    // false when the screen must end.
    RowsPresentFn present;
    // A 320x200 picture upscaled to output size.
    UpscaleFn upscale;
};

// The HD hooks over the deps; their frames are dumped into `dump_folder` (the
// screen's dump switch) as "<tag>_%03d.png", and the eighth dump ends the screen.
TextScreenHd make_text_screen_hd(const TextScreenDeps& deps, const OptionalText& dump_folder,
                                 const char* dump_tag);

// Runs one text screen: its hooks (HD when asked), the presenter's frame
// dumps named for it while the body runs, and the body's result.
bool text_screen(ScreenPresenter& presenter, const TextScreenDeps& deps, bool hd,
                 const OptionalText& dump_folder, const char* dump_tag,
                 const std::function<bool(const TextScreenHd&)>& body);

// The glyph-text page a screen body draws on.
// bundle: a value copied into each screen body; tests draw pages without a present or without HD hooks
struct TextPage {
    const std::vector<formats::Sprite>* glyphs = nullptr;  // glyph i draws character code i + 32
    const std::vector<formats::Rgb>* palette = nullptr;    // the text is entry 15
    const PresentFn* present = nullptr;                    // the classic present
    enhance::HdText* text = nullptr;
    int scale = 1;
    RowsPresentFn present_rows;
    UpscaleFn upscale;

    // Vector text with a loaded font and both HD hooks.
    bool hd() const { return text != nullptr && text->loaded() && present_rows && upscale; }
};

TextPage make_text_page(const std::vector<formats::Sprite>* glyphs, const std::vector<formats::Rgb>* palette,
                        const PresentFn* present, const TextScreenHd& hooks);

// The colour of glyph text: palette entry 15, black with a shorter palette.
formats::Rgb text_colour(const std::vector<formats::Rgb>* palette);

// The x that centres a text of `length` 8-pixel glyphs on 320.
inline int centred_x(std::size_t length) {
    return 160 - 4 * static_cast<int>(length);
}

// Draws the rows on an output-sized canvas: styles 0 to 2 in (235, 235, 235),
// labels right-aligned against the value column, values from it.
void draw_tally_rows_overlay(enhance::Canvas canvas, const enhance::HdText& text,
                             const std::vector<HdTextRow>& rows);

// The overlay's content key of a row list: the same rows give the same key,
// any change of a row's y, text or style another one; never 0. A text
// screen's rows are all that its overlay draws at a given output size, so a
// frame with the rows of the frame before shows that frame's overlay again.
std::uint64_t text_rows_key(const std::vector<HdTextRow>& rows);

// Where the rows go on a canvas `width` wide: the label column's right edge
// and the value column's x.
struct RowColumns {
    int label_right = 0;
    int value_x = 0;
};
RowColumns row_columns(int width, const enhance::HdText& text, const std::vector<HdTextRow>& rows);

}  // namespace quorlix::presentation
