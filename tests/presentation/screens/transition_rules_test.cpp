/*
 * Checks the rules behind screen changes as plain calculations, with no frames drawn. One table
 * covers which transition a change of screen gets, with its direction and whether it uses the
 * panorama. The other tests follow a chosen transition through its timing: the number of steps,
 * the progress at a given time, the offsets of the two pictures and the player's path out of a
 * secret room. Timed and counted runs are both covered, and values past the end must stay at the
 * end.
 */
#include "presentation/screens/transition_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace quorlix::presentation {
namespace {

using K = TransitionKind;

// The three builders differ in the two flags: neither is set for a surface screen, the first for a
// cave and the second for a secret room. Positions matter mainly for surface screens, where they
// decide the scroll direction.
ScreenSide surface(int screen, int x = 150, int y = 100) {
    return {screen, false, false, x, y};
}
ScreenSide cave(int screen) {
    return {screen, true, false, 100, 100};
}
ScreenSide secret(int screen) {
    return {screen, false, true, 100, 100};
}

TEST(ChooseTransition, TheScreenChangeCases) {
    struct Case {
        const char* what;
        // After the level and the two sides come three flags, in this order: warp, fade request
        // and enhanced.
        TransitionInput in;
        // Fields left out keep their defaults, and the loop compares those too. The trunk descent,
        // given as {true} alone, therefore also expects the default kind and no panorama.
        TransitionChoice expected;
    };
    // In this table the panorama is expected only for sideways scrolls between screens with
    // neighbouring numbers. Going from 2 to 7 or from 12 to 14 does not get it, nor does the
    // upward move from 10 to 11.
    const Case cases[] = {
        {"level 3, 17 to 18: the trunk descent", {3, surface(17), surface(18), false, false, true}, {true}},
        {"the warp fades adjacent surface screens",
         {3, surface(9, 119, 76), surface(10, 100, 159), true, false, false},
         {false, K::fade}},
        {"level 7, 12 to 13, enhanced: fade",
         {7, surface(12, 300), surface(13, 0), false, false, true},
         {false, K::fade}},
        {"level 7, 13 to 12, classic: scroll",
         {7, surface(13, 0), surface(12, 300), false, false, false},
         {false, K::scroll, 'L', true}},
        {"level 7, 12 to 14, enhanced: not the seam",
         {7, surface(12, 300), surface(14, 0), false, false, true},
         {false, K::scroll, 'R', false}},
        {"17 to 18 off level 3 scrolls",
         {1, surface(17), surface(18), false, false, false},
         {false, K::scroll, 'L', true}},
        {"screens far apart scroll without the panorama",
         {1, surface(2, 150, 100), surface(7, 150, 100), false, false, false},
         {false, K::scroll, 'L', false}},
        {"a diagonal move with |dx| = |dy| scrolls horizontally",
         {1, surface(4, 300, 150), surface(5, 0, -150), false, false, false},
         {false, K::scroll, 'R', true}},
        {"classic secret room: fade", {1, surface(5), secret(100), false, false, false}, {false, K::fade}},
        {"enhanced secret room from the surface: slide",
         {1, surface(5), secret(100), false, false, true},
         {false, K::secret_enter}},
        {"enhanced secret room to the surface: slide",
         {1, secret(100), surface(5), false, false, true},
         {false, K::secret_exit}},
        {"cave to secret room: fade", {1, cave(103), secret(100), false, false, true}, {false, K::fade}},
        {"the fade request fades", {3, surface(11), surface(12), false, true, false}, {false, K::fade}},
        {"a move up off the top: U",
         {3, surface(10, 150, -2), surface(11, 150, 164), false, false, false},
         {false, K::scroll, 'U', false}},
    };
    for (const Case& c : cases) {
        const TransitionChoice got = choose_transition(c.in);
        EXPECT_EQ(got.descent, c.expected.descent) << c.what;
        EXPECT_EQ(got.kind, c.expected.kind) << c.what;
        // The direction is compared only for scrolls, since the other expected results do not give
        // one.
        if (c.expected.kind == K::scroll) {
            EXPECT_EQ(got.dir, c.expected.dir) << c.what;
        }
        EXPECT_EQ(got.panorama, c.expected.panorama) << c.what;
    }
}

// The arguments are the new position minus the old. Leaving on the right and arriving on the left,
// from x 300 to 0, gives -300 and so 'R'. Equal sizes go sideways, and no movement at all gives
// 'L'.
TEST(ScrollDirection, VerticalOnlyWhenStrictlyLarger) {
    EXPECT_EQ(scroll_direction(0, 0), 'L');
    EXPECT_EQ(scroll_direction(-5, 0), 'R');
    EXPECT_EQ(scroll_direction(5, -5), 'L');
    EXPECT_EQ(scroll_direction(-5, 5), 'R');
    EXPECT_EQ(scroll_direction(4, -5), 'D');
    EXPECT_EQ(scroll_direction(-4, 5), 'U');
}

TEST(TransitionSchedules, DelaysStepsAndLengths) {
    EXPECT_EQ(transition_delay_ms(false, 55), 55U);
    // Smooth runs use 16 ms and ignore the delay passed in.
    EXPECT_EQ(transition_delay_ms(true, 55), 16U);
    // A transition runs by the clock only when it is smooth and not unthrottled. Otherwise its
    // frames are counted.
    EXPECT_TRUE(timed_transition(true, false));
    EXPECT_FALSE(timed_transition(true, true));
    EXPECT_FALSE(timed_transition(false, false));
    EXPECT_EQ(counted_fade_steps(false), 18);
    EXPECT_EQ(counted_fade_steps(true), 36);
    EXPECT_EQ(timed_fade_ramp(0), 0.0);
    // The ramp is the elapsed time over 592 ms, so 296 is exactly half and 1.0 is not reached
    // until 592.
    EXPECT_EQ(timed_fade_ramp(296), 0.5);
    EXPECT_EQ(timed_fade_ramp(591), 591.0 / 592.0);
    EXPECT_EQ(timed_fade_ramp(592), 1.0);
    EXPECT_EQ(slide_plan(K::scroll, false).total(), 12);
    EXPECT_EQ(slide_plan(K::scroll, true).total(), 36);
    // Entering a secret room takes 12 frames even when smooth, unlike a scroll, which goes from 12
    // to 36.
    EXPECT_EQ(slide_plan(K::secret_enter, true).total(), 12);
    EXPECT_EQ(slide_plan(K::secret_exit, false).slide, 30);
    EXPECT_EQ(slide_plan(K::secret_exit, true).total(), 56);
    // A timed slide is at least one frame along and never past its end.
    EXPECT_DOUBLE_EQ(timed_slide_progress(0, 576, 36), 1.0 / 36);
    EXPECT_DOUBLE_EQ(timed_slide_progress(288, 576, 36), 0.5);
    EXPECT_EQ(timed_slide_progress(576, 576, 36), 1.0);
    // A late frame is held at the end, so the pictures cannot slide past their final place.
    EXPECT_EQ(timed_slide_progress(9000, 576, 36), 1.0);
}

TEST(SlideOffsets, EachDirectionAndKind) {
    struct Case {
        K kind;
        char dir;
        double a;
        // The offsets are x and y of the outgoing picture, then x and y of the incoming one.
        SlideOffsets expected;
    };
    // Fractions are cut off in the first offset and the second follows from it, so the pictures
    // always meet. One twelfth of 200 is 16.67, giving -16 and 200 - 16 = 184. One third is 66.67,
    // giving 66 and 66 - 200 = -134. The secret room slides move vertically whichever direction is
    // passed.
    const Case cases[] = {
        {K::scroll, 'R', 0.25, {-80, 0, 240, 0}},
        {K::scroll, 'L', 0.25, {80, 0, -240, 0}},
        {K::scroll, 'D', 0.5, {0, -100, 0, 100}},
        {K::scroll, 'U', 0.5, {0, 100, 0, -100}},
        {K::secret_enter, 'L', 1.0 / 12, {0, -16, 0, 184}},
        {K::secret_exit, 'R', 1.0 / 3, {0, 66, 0, -134}},
        {K::scroll, 'R', 1.0, {-320, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(slide_offsets(c.kind, c.dir, 320, 200, c.a), c.expected) << c.dir << c.a;
    }
    // HD frames slide in output pixels.
    EXPECT_EQ(slide_offsets(K::scroll, 'R', 640, 400, 0.5), (SlideOffsets{-320, 0, 320, 0}));
}

TEST(SecretSlide, RidesTheBottomEdgeThenJumpsTheArc) {
    const SecretSlide s = make_secret_slide(K::secret_exit, 60, 160, 100, false);
    EXPECT_EQ(s.slide_frames, 30);
    EXPECT_EQ(s.arc_frames, 26);
    EXPECT_FALSE(s.mirrored);
    // During the slide the player stays 15 above the moving edge, which is at 200 * n / 30: 0, 100
    // and 200 for frames 0, 15 and 30.
    EXPECT_EQ(s.point(0, 26), (SecretSlide::Point{60, -15}));
    EXPECT_EQ(s.point(15, 26), (SecretSlide::Point{60, 85}));
    EXPECT_EQ(s.point(30, 26), (SecretSlide::Point{60, 185}));
    // Half-way through the arc: 30 pixels above the straight line.
    EXPECT_EQ(s.point(43, 26), (SecretSlide::Point{110, 113}));
    // Frame 56 is the landing point, and later frames stay there. For the arc's middle at frame
    // 43, the line from 60, 185 to 160, 100 passes 110, 142.5, and 30 higher is 112.5, expected as
    // 113.
    EXPECT_EQ(s.point(56, 26), (SecretSlide::Point{160, 100}));
    EXPECT_EQ(s.point(70, 26), (SecretSlide::Point{160, 100}));
    // Landing to the left of the exit mirrors the player. When both x values are equal, the last
    // argument decides.
    EXPECT_TRUE(make_secret_slide(K::secret_exit, 60, 20, 100, false).mirrored);
    EXPECT_FALSE(make_secret_slide(K::secret_exit, 60, 60, 100, false).mirrored);
    const SecretSlide straight = make_secret_slide(K::secret_exit, 60, 60, 100, true);
    EXPECT_TRUE(straight.mirrored);
    // Straight up, along the bulged path.
    EXPECT_EQ(straight.point(43, 26), (SecretSlide::Point{60, 113}));
    EXPECT_EQ(
        std::string(secret_slide_log_line(s, 43, s.point(43, 26)).text),
        "{\"trans\":4,\"f2\":43,\"of\":56,\"px\":110,\"py\":113,\"resx\":160,\"resy\":100,\"exitx\":60}\n");
}

}  // namespace
}  // namespace quorlix::presentation
