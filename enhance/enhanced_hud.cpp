/*
 * Lays out the status display in unscaled game pixels and paints its bars at a chosen scale.
 * compute_enhanced_hud_layout measures the labels and records texts, boxes and fills from the game
 * state. draw_enhanced_hud_bars then paints the boxes and fills but not the texts, which stay in
 * the layout for the caller. hud_bars_within tells whether those bars fit a given game width.
 */
#include "enhance/enhanced_hud.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace quorlix::enhance {
namespace {

constexpr int kFoodFull = 46;      // food that fills the bar
constexpr int kFoodBarWidth = 39;  // inside the 41-pixel frame
constexpr int kFrameWidth = 41;
constexpr int kPips = 10;

// The clamp holds the text at six digits: -5 shows as 000000 and 1234567 as 999999.
std::string format_score(std::int64_t score) {
    char text[32];
    std::snprintf(text, sizeof text, "%06ld", static_cast<long>(std::clamp<std::int64_t>(score, 0, 999999)));
    return text;
}

// Two digits is a minimum, not a limit: 7 gives 07, while 100 keeps its three digits and widens
// the text.
std::string format_two_digits(std::int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", std::max(value, 0));
    return text;
}

int channel(double value) {
    return static_cast<int>(value + 0.5);
}

}  // namespace

// Blends from red through yellow to green and expects a fraction from 0 to 1, which the callers
// here ensure. Both halves meet at (235, 200, 45); a fraction of 0.25 gives k = 0.5 and the colour
// (223, 128, 45).
Rgb hud_ramp(double fraction) {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    if (fraction < 0.5) {
        const double k = 2.0 * fraction;
        r = 210.0 + 25.0 * k;
        g = 55.0 + 145.0 * k;
        b = 45.0;
    } else {
        const double k = 2.0 * (fraction - 0.5);
        r = 235.0 - 155.0 * k;
        g = 200.0 + 10.0 * k;
        b = 45.0 + 35.0 * k;
    }
    return Rgb{static_cast<std::uint8_t>(channel(r)), static_cast<std::uint8_t>(channel(g)),
               static_cast<std::uint8_t>(channel(b))};
}

EnhancedHudLayout compute_enhanced_hud_layout(HdText& text, const core::SystemsState& state) {
    // Must come before any measuring, since the positions below are built from text widths at this
    // size. The renderer is left at 8.
    text.set_px(8);
    auto measure = [&text](const std::string& t) { return text.measure(t); };
    EnhancedHudLayout layout;
    auto add_text = [&layout](int x, int y, std::string t, Rgb colour) {
        layout.texts.push_back({x, y, std::move(t), colour});
    };
    auto add_fill = [&layout](int x, int y, int w, int h, Rgb colour) {
        layout.fills.push_back({x, y, w, h, colour.r, colour.g, colour.b});
    };

    add_text(0, 10, "Score", kHudLabelWhite);
    add_text(0, 21, "Food", kHudLabelWhite);
    const int labels = std::max(measure("Score"), measure("Food"));
    std::string score = format_score(state.score);
    // Measured before the string is moved into the layout; the width is needed again for the
    // right-hand block.
    const int score_width = measure(score);
    add_text(labels + 6, 10, std::move(score), kHudLabelWhite);

    layout.boxes.push_back({labels + 6, 13, kFrameWidth, 8});
    const int food = std::min(state.food, kFoodFull);
    // The cast to double keeps the fraction until rounding: food 23 gives 39 * 23 / 46 = 19.5, so
    // 20 pixels. Negative food gives no positive width and therefore no fill.
    const auto bar = static_cast<int>(std::lround(static_cast<double>(kFoodBarWidth) * food / kFoodFull));
    if (bar > 0) {
        add_fill(labels + 7, 14, bar, 6,
                 hud_ramp(std::clamp(static_cast<double>(food) / kFoodFull, 0.0, 1.0)));
    }

    // The score and the food frame both start at labels + 6, so this leaves 18 pixels after the
    // wider of them.
    const int right = labels + std::max(score_width, kFrameWidth) + 24;
    add_text(right, 10, "Lives", kHudLabelWhite);
    add_text(right, 21, "Energy", kHudLabelWhite);
    const int right_labels = std::max(measure("Lives"), measure("Energy"));
    add_text(right + right_labels + 6, 10, format_two_digits(state.lives), kHudLabelWhite);
    layout.boxes.push_back({right + right_labels + 6, 13, kFrameWidth, 8});
    if (state.energy > 0) {
        const int pips = std::min(state.energy, kPips);
        const Rgb colour = hud_ramp(pips / 10.0);
        // Pips are 3 wide at a step of 4, so ten take 39 pixels and exactly fill the frame's
        // interior. They share one colour, chosen by their number.
        for (int i = 0; i < pips; ++i) add_fill(right + right_labels + 7 + 4 * i, 14, 3, 6, colour);
    }

    std::string timer = format_two_digits(state.timer);
    const int timer_width = measure(timer);
    // Right-aligned to end at 318. The label ends 6 pixels before the number and moves left when
    // the number gets wider.
    add_text(318 - timer_width, 10, std::move(timer), state.timer < 11 ? kHudTimerWarning : kHudLabelWhite);
    add_text(312 - timer_width - measure("Time"), 10, "Time", kHudLabelWhite);
    return layout;
}

void draw_enhanced_hud_bars(Canvas canvas, int scale, const EnhancedHudLayout& layout, int x_offset) {
    const long long s = scale;
    const long long ox = x_offset;
    for (const EnhancedHudLayout::Box& box : layout.boxes) {
        // The offset is in game pixels, so it is added before scaling: x 40 with offset 10 at
        // scale 3 starts at 150. Borders are one game pixel thick, here 3.
        const long long x0 = (box.x + ox) * s;
        const long long y0 = box.y * s;
        const long long w = box.w * s;
        const long long h = box.h * s;
        if (w > 0) {
            fill_rect(canvas, x0, y0, x0 + w, y0 + s, kHudBoxBorder);
            fill_rect(canvas, x0, y0 + h - s, x0 + w, y0 + h, kHudBoxBorder);
        }
        if (h > 0) {
            fill_rect(canvas, x0, y0, x0 + s, y0 + h, kHudBoxBorder);
            fill_rect(canvas, x0 + w - s, y0, x0 + w, y0 + h, kHudBoxBorder);
        }
        if (h - 2 * s > 0 && w - 2 * s > 0)
            fill_rect(canvas, x0 + s, y0 + s, x0 + w - s, y0 + h - s, kHudBoxInterior);
    }
    // Fills come after the boxes because a box's interior would otherwise paint over them.
    for (const EnhancedHudLayout::Fill& fill : layout.fills) {
        if (fill.h * s <= 0 || fill.w * s <= 0) continue;
        // Limits each channel before narrowing, as 300 would otherwise wrap to 44.
        const Rgb colour{static_cast<std::uint8_t>(std::clamp(fill.r, 0, 255)),
                         static_cast<std::uint8_t>(std::clamp(fill.g, 0, 255)),
                         static_cast<std::uint8_t>(std::clamp(fill.b, 0, 255))};
        fill_rect(canvas, (fill.x + ox) * s, fill.y * s, (fill.x + ox + fill.w) * s, (fill.y + fill.h) * s,
                  colour);
    }
}

bool hud_bars_within(const EnhancedHudLayout& layout, int game_width) {
    // The right edge is exclusive, so a bar ending exactly at game_width fits. The check is
    // horizontal and assumes no x offset.
    const auto within = [game_width](long long x, long long w) { return x >= 0 && x + w <= game_width; };
    for (const EnhancedHudLayout::Box& box : layout.boxes) {
        // A box narrower or lower than one game pixel draws its far borders
        // left of or above its corner.
        if (box.w < 1 || box.h < 1 || !within(box.x, box.w)) return false;
    }
    for (const EnhancedHudLayout::Fill& fill : layout.fills) {
        // Empty fills are ignored because drawing skips them too.
        if (fill.w > 0 && fill.h > 0 && !within(fill.x, fill.w)) return false;
    }
    return true;
}

}  // namespace quorlix::enhance
