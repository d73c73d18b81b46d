#include "enhance/banner.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/enhance/text_fixtures.h"
#include "tests/support/scoped_env.h"

namespace quorlix::test {
namespace {

using enhance::BannerPresenter;
using enhance::BannerShader;
using enhance::HdText;
using enhance::Rgb;

std::vector<std::uint8_t> rgb_of(Rgb c) {
    return {c.r, c.g, c.b};
}

TEST(BannerShader, ColoursOfEachStyle) {
    struct Case {
        const char* style;
        float t, u, v;
        std::vector<std::uint8_t> rgb;
    };
    const Case cases[] = {
        {"caveman", 0.0F, 0.0F, 0.0F, {229, 169, 63}}, {"fire", 0.0F, 0.0F, 0.0F, {255, 255, 150}},
        {"gold", 0.0F, 0.0F, 0.0F, {255, 255, 255}},   {"rainbow", 0.0F, 0.0F, 0.0F, {255, 12, 12}},
        {"fire", 0.0F, 0.0F, 1.0F, {255, 15, 0}},      {"gold", 0.0F, 0.5F, 0.0F, {255, 205, 70}},
        {"gold", 0.0F, 0.5F, 1.0F, {255, 110, 15}},    {"pulse", 0.5F, 0.3F, 0.3F, {235, 235, 235}},
        {"pulse", 1.5F, 0.3F, 0.3F, {23, 23, 23}},     {"Gold", 0.0F, 0.0F, 0.0F, {229, 169, 63}},
        {"", 0.0F, 0.0F, 0.0F, {229, 169, 63}},
    };
    for (const Case& c : cases) {
        const BannerShader shader(c.style, c.t);
        EXPECT_EQ(rgb_of(shader.colour(c.u, c.v, shader.column_offset(c.u))), c.rgb) << c.style << " " << c.t;
    }
    EXPECT_EQ(BannerShader("gold", 0.0F).column_offset(0.4F), 0.0F);
    EXPECT_EQ(BannerShader("caveman", 0.0F).column_offset(0.0F), 0.0F);
    EXPECT_NE(BannerShader("fire", 0.2F).column_offset(0.3F), 0.0F);
    EXPECT_EQ(enhance::banner_style("pulse"), enhance::BannerStyle::kPulse);
    EXPECT_EQ(enhance::banner_style("caveman"), enhance::BannerStyle::kPlain);
}

TEST(Banner, ReadyBannerSlidesOut) {
    EXPECT_EQ(enhance::ready_banner_y(0), 112);
    EXPECT_EQ(enhance::ready_banner_y(2000), 112);
    EXPECT_EQ(enhance::ready_banner_y(2225), 69);
    EXPECT_EQ(enhance::ready_banner_y(2449), -62);
}

TEST(Banner, FoodGate) {
    struct Case {
        int level, screen, food;
        bool due;
    };
    const Case cases[] = {
        {3, 17, 44, true}, {3, 17, 45, false}, {3, 18, 0, false}, {1, 18, 0, true},  {5, 18, 44, true},
        {7, 18, -1, true}, {7, 17, 0, false},  {2, 18, 0, false}, {6, 18, 0, false}, {1, 17, 0, false},
    };
    for (const Case& c : cases) {
        core::SystemsState state;
        state.level = c.level;
        state.screen = c.screen;
        state.food = c.food;
        EXPECT_EQ(enhance::food_banner_due(state), c.due) << c.level << "/" << c.screen << "/" << c.food;
    }
}

class BannerPresenterTest : public ::testing::Test {
protected:
    BannerPresenterTest() {
        EXPECT_TRUE(text.load_bytes(ttf_file(sample_ttf_font()), 1));
        state.level = 2;  // no food gate
    }

    BannerPresenter frame_clocked(const std::string& style = "caveman") {
        return BannerPresenter(text, state, style, true, [] { return 99999U; });
    }

    // The presenter armed at frame 0, then the clock moved to `elapsed_ms`.
    BannerPresenter armed_at_zero(std::uint32_t elapsed_frames) {
        BannerPresenter banner = frame_clocked();
        state.frame_counter = 0;
        state.intro_countdown = 17;
        banner.arm_on_level_start();
        state.frame_counter = static_cast<std::int32_t>(elapsed_frames);
        return banner;
    }

    HdText text;
    core::SystemsState state;
};

TEST_F(BannerPresenterTest, ArmsWhenTheCountdownBecomesSeventeen) {
    std::uint32_t wall = 5000;
    BannerPresenter banner(text, state, "caveman", false, [&wall] { return wall; });
    EXPECT_EQ(banner.now(), 5000U);
    state.intro_countdown = 17;
    banner.arm_on_level_start();
    EXPECT_TRUE(banner.ready_active);
    EXPECT_EQ(banner.ready_start, 5000U);
    EXPECT_EQ(banner.last_countdown, 17);
    // Still 17 a tick later: not armed again.
    wall = 5055;
    banner.arm_on_level_start();
    EXPECT_EQ(banner.ready_start, 5000U);
    // Counting down, then set to 17 anew: armed again.
    state.intro_countdown = 16;
    banner.arm_on_level_start();
    state.intro_countdown = 17;
    wall = 9000;
    banner.arm_on_level_start();
    EXPECT_EQ(banner.ready_start, 9000U);

    // Under the frame clock, now is the frame counter times 55 ms.
    state.frame_counter = 40;
    BannerPresenter framed = frame_clocked();
    EXPECT_EQ(framed.now(), 2200U);
}

TEST_F(BannerPresenterTest, ReadyBannerLifetime) {
    struct Case {
        std::uint32_t frames;  // x 55 ms
        bool drawn;
        bool active_after;
    };
    const Case cases[] = {
        {0, true, true},    {36, true, true},     // 1980 ms: standing
        {40, true, true},   {44, false, true},    // 2200 ms sliding; 2420 ms above the picture
        {45, false, false}, {400, false, false},  // 2475 ms and later: gone
    };
    for (const Case& c : cases) {
        BannerPresenter banner = armed_at_zero(c.frames);
        Picture pic(320, 200);
        banner.draw(pic.canvas());
        EXPECT_EQ(pic.pixels != Picture(320, 200).pixels, c.drawn) << c.frames;
        EXPECT_EQ(banner.ready_active, c.active_after) << c.frames;
        EXPECT_EQ(text.px(), 8);  // put back
    }

    // 2449 ms is drawn above the picture; 2450 ms ends the banner.
    BannerPresenter wall_banner(text, state, "caveman", false, [] { return 3449U; });
    wall_banner.ready_start = 1000;
    wall_banner.ready_active = true;
    Picture pic(320, 200);
    wall_banner.draw(pic.canvas());
    EXPECT_TRUE(wall_banner.ready_active);
    EXPECT_EQ(pic.pixels, Picture(320, 200).pixels);
    wall_banner.ready_start = 999;
    wall_banner.draw(pic.canvas());
    EXPECT_FALSE(wall_banner.ready_active);

    // A clock that runs backwards (a loaded save) ends it at once.
    BannerPresenter rewound = armed_at_zero(0);
    rewound.ready_start = 1100;
    rewound.draw(pic.canvas());
    EXPECT_FALSE(rewound.ready_active);
    EXPECT_EQ(pic.pixels, Picture(320, 200).pixels);
}

TEST_F(BannerPresenterTest, SizedAndPlacedInUnitsOfTwoHundredLines) {
    // On a 1200-line canvas "GET READY!" is 72 pixels tall with its baseline on
    // row 672 (112 units); the sample face draws its missing letters as boxes
    // as tall as its 'S'.
    BannerPresenter banner = armed_at_zero(10);
    text.set_px(13);
    Picture pic(1600, 1200);
    banner.draw(pic.canvas());
    EXPECT_EQ(text.px(), 13);
    int top = -1;
    int bottom = -1;
    int left = -1;
    int right = -1;
    for (int y = 0; y < pic.height; ++y) {
        for (int x = 0; x < pic.width; ++x) {
            const std::uint8_t* px = pic.pixels.data() + (static_cast<std::size_t>(y) * pic.width + x) * 4;
            if (px[0] == 0 && px[1] == 0 && px[2] == 0) continue;  // background
            if (top < 0) top = y;
            bottom = y;
            left = left < 0 ? x : std::min(left, x);
            right = std::max(right, x);
        }
    }
    EXPECT_EQ(bottom, 671);
    EXPECT_EQ(bottom - top + 1, 72);
    // Centred: the measured width split evenly around column 800.
    text.set_px(72);
    const int width = text.measure("GET READY!");
    EXPECT_EQ(left, 800 - width / 2 + 5);  // the .notdef box starts 50 units into its advance
    EXPECT_LT(right, 800 - width / 2 + width);
}

TEST_F(BannerPresenterTest, FoodBannerBobsOnTheGateScreen) {
    state.level = 3;
    state.screen = 17;
    state.food = 44;
    BannerPresenter banner = frame_clocked();
    Picture pic(320, 200);
    banner.draw(pic.canvas());
    EXPECT_NE(pic.pixels, Picture(320, 200).pixels);
    state.food = 45;
    Picture none(320, 200);
    banner.draw(none.canvas());
    EXPECT_EQ(none.pixels, Picture(320, 200).pixels);

    // Suppressed while a transition plays: nothing at all.
    state.food = 0;
    banner.suppressed = true;
    banner.draw(none.canvas());
    EXPECT_EQ(none.pixels, Picture(320, 200).pixels);
}

// The style handed in is used as given: the forced QUORLIX_BANNER_FX, even
// empty, is chosen by the caller.
TEST_F(BannerPresenterTest, StyleAsGiven) {
    {
        BannerPresenter banner = frame_clocked("");
        EXPECT_EQ(banner.ready_style, "");
        EXPECT_EQ(banner.food_style, "");
        EXPECT_EQ(enhance::banner_style(banner.ready_style), enhance::BannerStyle::kPlain);
    }
    EXPECT_EQ(frame_clocked("gold").food_style, "gold");
    EXPECT_EQ(frame_clocked("fire").ready_style, "fire");
}

TEST_F(BannerPresenterTest, TheFrameClockDrawsTheSameEveryTime) {
    state.level = 1;
    state.screen = 18;
    auto run = [this](std::uint32_t wall) {
        BannerPresenter banner(text, state, "rainbow", true, [wall] { return wall; });
        state.intro_countdown = 17;
        state.frame_counter = 3;
        banner.arm_on_level_start();
        state.frame_counter = 30;
        Picture pic(400, 240);
        banner.draw(pic.canvas());
        return pic.pixels;
    };
    const auto drawn = run(123);
    EXPECT_NE(drawn, Picture(400, 240).pixels);  // both banners are up
    EXPECT_EQ(drawn, run(987654));
}

// "GET READY!" 1.1 s after it was armed, in the default style, on a frame at
// scale 2 and 4 with the default face.
TEST(BannerGolden, GetReadyPictures) {
    for (const int scale : {2, 4}) {
        HdText text;
        ASSERT_TRUE(text.load_bytes(shipped_font(enhance::kFreckleFont), scale));
        core::SystemsState state;
        BannerPresenter banner(text, state, "caveman", true, {});
        state.intro_countdown = 17;
        banner.arm_on_level_start();
        state.frame_counter = 20;
        Picture pic(320 * scale, 200 * scale, {30, 30, 40});
        banner.draw(pic.canvas());
        const std::string name = "get_ready_x" + std::to_string(scale) + ".png";
        EXPECT_EQ(compare_with_golden(golden_path("enhance", name), pic.image()), "");
    }
}

}  // namespace
}  // namespace quorlix::test
