/*
 * Decides when each of the two level banners is due and paints it on a canvas. arm_on_level_start
 * stores the clock at a level start; draw later turns the time since then into a height and a
 * shader. Both banners go through banner(), which scales 200-line units to the canvas and resizes
 * the shared text renderer, so draw saves and restores that size around them.
 */
#include "enhance/banner.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quorlix::enhance {
bool food_banner_due(const core::SystemsState& state) {
    const int level = state.level;
    if (level != 1 && level != 3 && level != 5 && level != 7) return false;
    return state.screen == (level == 3 ? 17 : 18) && state.food <= 44;
}

int ready_banner_y(std::uint32_t elapsed_ms) {
    if (elapsed_ms <= 2000) return 112;
    // The square makes the text leave slowly and then speed up: at 2225 ms slide is 0.5, the
    // offset -43.75 is cut to -43 and the result is 69.
    const float slide = std::min(1.0F, static_cast<float>(elapsed_ms - 2000) / 450.0F);
    return 112 + static_cast<int>(-175.0F * slide * slide);
}

BannerPresenter::BannerPresenter(HdText& text, const core::SystemsState& state, std::string style,
                                 bool frame_clock_on, WallClock wall_clock)
    : frame_clock(frame_clock_on),
      ready_style(std::move(style)),
      food_style(ready_style),
      text_(text),
      state_(state),
      wall_clock_(std::move(wall_clock)) {}

std::uint32_t BannerPresenter::now() const {
    if (frame_clock || !wall_clock_) return static_cast<std::uint32_t>(state_.frame_counter) * 55U;
    return wall_clock_();
}

void BannerPresenter::arm_on_level_start() {
    // The change to 17 is what arms the banner, so a countdown that stays at 17 for several ticks
    // does not restart it.
    if (state_.intro_countdown == kLevelStartCountdown && last_countdown != kLevelStartCountdown) {
        ready_start = now();
        ready_active = true;
    }
    last_countdown = state_.intro_countdown;
}

void BannerPresenter::draw(Canvas canvas) {
    if (suppressed) return;
    const int saved = text_.px();
    if (ready_active) {
        // Unsigned subtraction keeps the elapsed time right even when the clock value wraps past
        // 32 bits.
        const std::uint32_t elapsed = now() - ready_start;
        if (elapsed >= kReadyBannerMs) {
            ready_active = false;
        } else {
            const BannerShader shader(ready_style, static_cast<float>(elapsed) / 1000.0F);
            banner(canvas, 12, ready_banner_y(elapsed), "GET READY!", shader);
        }
    }
    if (food_banner_due(state_)) {
        const std::uint32_t at = now();
        const int y = 111 + static_cast<int>(std::lround(std::sin(0.006F * static_cast<float>(at)) * 3.0F));
        const BannerShader shader(food_style, static_cast<float>(at) / 1000.0F);
        banner(canvas, 11, y, "NOT ENOUGH FOOD!", shader);
    }
    text_.set_px(saved);
}

void BannerPresenter::banner(Canvas canvas, int size, int y_units, std::string_view message,
                             const BannerShader& shader) {
    const int w = canvas.width;
    const int h = canvas.height;
    // Rounds to the nearest pixel: size 12 on a canvas 400 high gives 24.5, cut to 24.
    const auto p = static_cast<int>(static_cast<double>(static_cast<long long>(size) * h) / 200.0 + 0.5);
    text_.set_px(p < 2 ? 1 : p);
    const int x = w / 2 - text_.measure(message) / 2;
    const auto y = static_cast<int>(h / 200.0 * y_units + 0.5);
    text_.draw_banner(canvas, x, y, message, shader);
}

}  // namespace quorlix::enhance
