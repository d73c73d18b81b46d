/*
 * Checks the rules for the widescreen margins: how wide they are for a given window, which screens
 * show them, and which neighbouring screens fill them. The margin functions take the window size,
 * and an optional forced value as text, and return pixels on one side of the 320x200 game picture.
 * compute_ws_margin adds conditions and a one-time notice to what boss_ws_margin gives. The notice
 * and the debug line are captured from stderr and compared as text.
 */
#include "presentation/render/ws_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/scoped_env.h"

namespace quorlix::presentation {
namespace {

struct MarginCase {
    int width;
    int height;
    const char* forced;
    int margin;
};

// The canvas is 200 lines high and as wide as the window's shape asks, and the margin is half of
// what exceeds 320. For 1920x1080 that is 200 * 1920 / 1080 = 356 rounded, and (356 - 320) / 2 =
// 18. The result stays within 0 and 120, for forced values too: 500 becomes 120 and -5 becomes 0.
// A forced whole number also works with a height of 0, where nothing can be computed.
TEST(WsRules, MarginFollowsTheWindowShape) {
    const test::ScopedEnv no_debug("QUORLIX_WS_DEBUG", std::nullopt);
    const MarginCase cases[] = {
        {1920, 1080, nullptr, 18},   // 356 wide
        {2560, 1080, nullptr, 77},   // 474 wide
        {3440, 1440, nullptr, 79},   // 478 wide
        {1680, 1050, nullptr, 0},    // 16:10 adds nothing
        {1280, 1024, nullptr, 0},    // narrower than the game
        {3840, 1080, nullptr, 120},  // capped
        {1920, 1080, "500", 120},   {1920, 1080, "-5", 0},
        {1920, 1080, " 40\n", 40},  {1920, 1080, "40px", 18},  // not a whole number: computed
        {1920, 1080, "", 18},       {1920, 0, nullptr, 0},     // a minimised window
        {0, 0, nullptr, 0},         {1920, 0, "40", 40},
    };
    for (const MarginCase& c : cases) {
        EXPECT_EQ(boss_ws_margin(c.width, c.height, c.forced), c.margin)
            << c.width << "x" << c.height << " forced " << (c.forced != nullptr ? c.forced : "none");
    }
}

TEST(WsRules, LevelMarginNeedsTheWideLookAndASize) {
    bool told = true;
    EXPECT_EQ(compute_ws_margin(true, 2560, 1080, nullptr, told), 77);
    EXPECT_EQ(compute_ws_margin(false, 2560, 1080, nullptr, told), 0);
    EXPECT_EQ(compute_ws_margin(true, 2560, 0, nullptr, told), 0);
    // A missing side gives 0 here even with a forced margin, whereas boss_ws_margin above returns
    // the forced 40 for a window of height 0.
    EXPECT_EQ(compute_ws_margin(true, 0, 1080, "40", told), 0);
    EXPECT_EQ(compute_ws_margin(true, 1920, 1080, "40", told), 40);
}

TEST(WsRules, UltrawideIsToldOnceAndNotWhenForced) {
    // The output is matched from its first character, so a debug setting from the caller's
    // environment must not reach this test.
    const test::ScopedEnv no_debug("QUORLIX_WS_DEBUG", std::nullopt);
    bool told = false;
    testing::internal::CaptureStderr();
    EXPECT_EQ(compute_ws_margin(true, 3840, 1080, nullptr, told), 120);
    EXPECT_EQ(compute_ws_margin(true, 3840, 1080, nullptr, told), 120);
    std::string err = testing::internal::GetCapturedStderr();
    const std::string message = "widescreen: display aspect wider than the tuned 16:9..21:9 range";
    EXPECT_EQ(err.find(message), 0U) << err;
    // Searching again from position 1 skips the first message, so a second one from the repeated
    // call would be found.
    EXPECT_EQ(err.find(message, 1), std::string::npos) << err;
    EXPECT_TRUE(told);

    bool forced_told = false;
    testing::internal::CaptureStderr();
    // Text that is no number still counts as forced for the notice: the margin is computed as
    // usual and reaches 120, yet nothing is printed and the flag stays false.
    EXPECT_EQ(compute_ws_margin(true, 3840, 1080, "junk", forced_told), 120);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(forced_told);
    // 2560x1080 rounds to 474: inside the range.
    testing::internal::CaptureStderr();
    // The flag is still false at this point, so the silence comes from the window's shape and not
    // from an earlier notice.
    compute_ws_margin(true, 2560, 1080, nullptr, forced_told);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(WsRules, DebugLineShowsTheForcedSuffixEvenForJunk) {
    testing::internal::CaptureStderr();
    boss_ws_margin(2560, 1080, "junk", true);
    boss_ws_margin(2560, 1080, nullptr, true);
    boss_ws_margin(2560, 0, nullptr, true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[WS] out=2560x1080 (2.3704) -> margin=77 canvas=474x200 (2.3700)  [FORCED]\n"
              "[WS] out=2560x1080 (2.3704) -> margin=77 canvas=474x200 (2.3700)\n"
              "[WS] out=2560x0 (0.0000) -> margin=0 canvas=320x200 (1.6000)\n");
}

// Each expected pair holds the left and right neighbour, with -1 for none. A closed seam blocks
// both ways: on level 7 the seam 9|10 takes the left neighbour from screen 10, and 12|13 takes the
// right one from 12 and the left one from 13.
TEST(WsRules, ClosedSeamsAndNeighbours) {
    struct Case {
        int level;
        int screen;
        bool secret;
        WsNeighbours expected;
    };
    const Case cases[] = {
        {1, 0, false, {-1, 1}},                               // no screen left of the first
        {1, 19, false, {18, -1}},                             // the last screen has none on the right
        {1, 5, true, {-1, -1}},                               // secret rooms show no neighbours
        {1, 105, false, {-1, -1}},                            // nor caves
        {7, 10, false, {-1, 11}},                             // 9|10 is closed on level 7
        {7, 12, false, {11, -1}},                             // so is 12|13
        {7, 13, false, {-1, 14}},  {3, 10, false, {-1, -1}},  // 9|10 and 10|11
        {3, 11, false, {-1, -1}},                             // 10|11 and 11|12
        {3, 12, false, {-1, 13}},  {3, 17, false, {16, -1}},  // 17|18
        {3, 18, false, {-1, 19}},  {2, 5, false, {-1, -1}},   // not a platform level
        {5, 9, false, {8, 10}},    {5, -1, false, {-1, -1}},
    };
    for (const Case& c : cases) {
        // The last argument is the number of screens, so 19 is the highest screen that can be a
        // neighbour.
        EXPECT_EQ(ws_neighbour_screens(c.level, c.screen, c.secret, 20), c.expected)
            << "level " << c.level << " screen " << c.screen;
    }
    // A seam is named by the screen on its left, so 17 stands for 17|18. The same number may be
    // closed on one level and open on another.
    EXPECT_TRUE(ws_seam_closed(3, 17));
    EXPECT_FALSE(ws_seam_closed(3, 12));
    EXPECT_FALSE(ws_seam_closed(1, 9));
}

TEST(WsRules, WhichScreensShowTheirMargins) {
    // With the first argument false nothing is shown, even though the second is true.
    EXPECT_FALSE(ws_shows_margins(false, true, 1, 3, false, false));
    // The second argument is enough on level 2, which the neighbour cases above treat as no
    // platform level.
    EXPECT_TRUE(ws_shows_margins(true, true, 2, 3, false, false));
    EXPECT_TRUE(ws_shows_margins(true, false, 1, 3, false, false));
    EXPECT_FALSE(ws_shows_margins(true, false, 1, 103, true, false));  // a cave
    EXPECT_TRUE(ws_shows_margins(true, false, 1, 103, false, true));   // a secret room
    // The secret flag gives margins on screen 103 but takes them away on screen 3, so the flag and
    // the screen number have to be judged together.
    EXPECT_FALSE(ws_shows_margins(true, false, 1, 3, false, true));
    EXPECT_FALSE(ws_shows_margins(true, false, 4, 3, false, false));
}

}  // namespace
}  // namespace quorlix::presentation
