/*
 * Turns the scale, aspect and widescreen margin into a logical picture size, then fits that shape
 * into the output in integer arithmetic to get the rectangle that stands for the menu space.
 */
#include "presentation/ui/menu_frame_fit.h"

#include "presentation/render/ws_rules.h"

namespace quorlix::presentation {

int title_ws_margin(std::string_view aspect, int scale, int out_width, int out_height, const char* forced,
                    bool debug) {
    if (aspect != "widescreen" || scale < 2) return 0;
    return boss_ws_margin(out_width, out_height, forced, debug);
}

LogicalDims title_logical_size(int scale, int margin_px, std::string_view aspect) {
    if (margin_px > 0) return {320 * scale + 2 * margin_px, 200 * scale};
    return aspect_logical_size(scale, aspect);
}

MenuFrame fit_menu_frame(int out_width, int out_height, LogicalDims logical, int margin_px, int scale) {
    const long long big_w = out_width;
    const long long big_h = out_height;
    const long long w = logical.width;
    const long long h = logical.height;
    if (w < 1 || h < 1) return {0, 0, out_width, out_height};
    long long width = 0;
    long long height = 0;
    // Compares the two aspect ratios by cross-multiplying in 64 bits, so nothing is rounded before
    // the limiting side is chosen.
    if (big_w * h > big_h * w) {
        height = big_h;
        width = big_h * w / h;
    } else {
        width = big_w;
        height = big_w * h / w;
    }
    long long x = (big_w - width) / 2;
    const long long y = (big_h - height) / 2;
    if (margin_px > 0) {
        // Must run before `width` is narrowed, as it still spans both margins here. With scale 2,
        // margin 60 and a 1520x800 output, the logical width is 760, x becomes 120 and width 1280.
        x += static_cast<long long>(margin_px) * width / w;
        width = 320LL * scale * width / w;
    }
    return {static_cast<int>(x), static_cast<int>(y), static_cast<int>(width), static_cast<int>(height)};
}

}  // namespace quorlix::presentation
