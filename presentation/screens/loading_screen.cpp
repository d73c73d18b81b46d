/*
 * Shows two centred lines of text for 47 frames before a level, by one of two routes. The classic
 * route draws them into a 320 x 200 frame and fades it in and out itself; the HD route hands the
 * rows to the page's present for the same number of frames.
 */
#include "presentation/screens/loading_screen.h"

#include <cstdio>

#include "presentation/ui/menu_draw.h"

namespace quorlix::presentation {

namespace {

constexpr int kHoldFrames = 9;
constexpr int kFirstRow = 96;
constexpr int kSecondRow = 112;
const std::string kFirstLine = "Please Wait";

bool classic(const std::string& second, const TextPage& page) {
    FrameBuffer screen = make_frame(320, 200);
    // Makes the black background opaque, as only the alpha bytes (3, 7, 11 and so on) are touched.
    for (std::size_t i = 3; i < screen.pixels.size(); i += 4) screen.pixels[i] = 255;
    // Stands in for a page without glyphs, and is static so the reference below stays valid.
    static const std::vector<formats::Sprite> kNoGlyphs;
    const std::vector<formats::Sprite>& glyphs = page.glyphs != nullptr ? *page.glyphs : kNoGlyphs;
    const formats::Rgb colour = text_colour(page.palette);
    draw_glyph_text(screen, glyphs, kFirstLine, centred_x(kFirstLine.size()), kFirstRow, colour);
    draw_glyph_text(screen, glyphs, second, centred_x(second.size()), kSecondRow, colour);

    const PresentFn& present = *page.present;
    FrameBuffer work = make_frame(320, 200);
    for (int s = kScreenFadeSteps; s >= 0; --s) {
        fade_rgba(work.pixels, screen.pixels, static_cast<double>(s) / kScreenFadeSteps);
        if (!present(work)) return false;
    }
    for (int i = 0; i < kHoldFrames; ++i) {
        if (!present(screen)) return false;
    }
    return fade_to_black(screen, present, {}, kScreenFadeSteps);
}

bool vector(const std::string& second, const TextPage& page) {
    const std::vector<HdTextRow> rows = {{kFirstRow, kFirstLine, HdTextRow::centred},
                                         {kSecondRow, second, HdTextRow::centred}};
    // The background is black, which every profile upscales to black and
    // every fade keeps: the present's empty picture, which shows black
    // without an upscale or a window-sized upload for each frame.
    const std::vector<std::uint8_t> black;
    const int width = 320 * page.scale;
    const int height = 200 * page.scale;
    // 2 * 19 + 9 = 47 presents, matching the classic fade-in, hold and fade-out.
    for (int i = 0; i < 2 * (kScreenFadeSteps + 1) + kHoldFrames; ++i) {
        if (!page.present_rows(black, width, height, rows)) return false;
    }
    return true;
}

}  // namespace

std::string loading_line(int level) {
    char line[40];
    // The fixed text takes 20 characters and an int at most 11, so 40 bytes always hold the line.
    std::snprintf(line, sizeof line, "while loading Level %d", level);
    return line;
}

bool show_loading_screen(int level, const TextPage& page) {
    const std::string second = loading_line(level);
    if (page.hd()) return vector(second, page);
    // Checked only after the HD route, which does not use this callback; an empty one gives false,
    // like a closed window.
    if (page.present == nullptr || !*page.present) return false;
    return classic(second, page);
}

}  // namespace quorlix::presentation
