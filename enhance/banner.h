// The level banners of the Enhanced look, in large vector text over the
// picture: "GET READY!" when a level starts (it stands, then slides up out of
// the picture) and "NOT ENOUGH FOOD!" on the level's food-gate screen while
// the player has too little food to pass it.
//
// Both are sized and placed in units of a 200-line picture and centred across
// the canvas: "GET READY!" 12 units tall with its baseline at 112, "NOT
// ENOUGH FOOD!" 11 units tall bobbing 3 units around 111.
//
// The clock is the game's frame counter x 55 ms under the frame clock (runs
// that must draw the same banners every time), else the wall clock the owner
// supplies in milliseconds (the frame clock again when it supplies none).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/state.h"
#include "enhance/canvas.h"
#include "enhance/hd_text.h"

namespace quorlix::enhance {

inline constexpr std::uint32_t kReadyBannerMs = 2450;  // "GET READY!" ends once this much has passed
inline constexpr std::int32_t kLevelStartCountdown = 17;

// The food gate: on platform levels 1, 3, 5 and 7, screen 17 of level 3 and
// screen 18 of the others, while the food is 44 or less.
bool food_banner_due(const core::SystemsState& state);

// The baseline of "GET READY!" in 200-line units, `elapsed_ms` after it was
// armed (up to 2449 ms).
int ready_banner_y(std::uint32_t elapsed_ms);

class BannerPresenter {
public:
    using WallClock = std::function<std::uint32_t()>;

    // `style` is the "banner_fx" setting, or the QUORLIX_BANNER_FX switch
    // when that is set (to anything, the empty text included).
    BannerPresenter(HdText& text, const core::SystemsState& state, std::string style, bool frame_clock,
                    WallClock wall_clock);

    // Once per level tick, before the tick's frame is drawn: "GET READY!" starts
    // when the level-start countdown has just become 17.
    void arm_on_level_start();

    // Draws the due banners; the renderer's size is put back afterwards.
    void draw(Canvas canvas);

    // The banner clock in milliseconds.
    std::uint32_t now() const;

    bool suppressed = false;  // set by the level loop while a screen transition plays
    bool frame_clock = false;
    std::string ready_style;
    std::string food_style;
    std::uint32_t ready_start = 0;
    bool ready_active = false;
    std::int32_t last_countdown = 0;

private:
    void banner(Canvas canvas, int size, int y_units, std::string_view message, const BannerShader& shader);

    HdText& text_;
    const core::SystemsState& state_;
    WallClock wall_clock_;
};

}  // namespace quorlix::enhance
