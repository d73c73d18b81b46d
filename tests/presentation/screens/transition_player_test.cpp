/*
 * Plays whole screen transitions without a window and checks the frames they present. A rig acts
 * as the host: it builds a shell for each play, records every presented frame and copies out
 * whether the window was closed. Because the rig is unthrottled, the player counts frames instead
 * of reading a clock, so exact frame numbers can be checked. Test pictures with a distinct colour
 * per column or a single flat colour show where each screen has been placed. The last tests cover
 * the pasting and black filling that slides are made of.
 */
#include "presentation/screens/transition_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "presentation/screens/fade.h"
#include "tests/presentation/render/render_fixtures.h"
#include "tests/presentation/screens/screen_test_support.h"
#include "tests/support/external_tool.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace quorlix::presentation {
namespace {

using screens_test::pixel;
using screens_test::solid;
using Px = std::array<std::uint8_t, 4>;

// A transition shell over recorded frames, with no window and the frame
// loops counting (unthrottled); there are no other screens to draw. Each
// play builds the shell from the rig's values, as the level does per
// transition.
struct Rig final : TransitionHost {
    screens_test::Recorder rec;
    core::SystemsState state;
    LevelRenderAssets assets;
    enhance::HdAssetCache cache;
    std::string profile;
    DumpNumbers numbers;
    StreamedOutput* draw_log = nullptr;
    TransitionValues values;
    bool window_closed = false;

    Rig() {
        screens_test::start_sdl_events();
        rec.drain = false;
        values.env.unthrottled = true;
    }

    // The shell lives only for this call, so its window_closed result is saved before it goes. The
    // recorder and the dump numbers belong to the rig and carry on into a later play.
    void play(const FrameBuffer& out, const FrameBuffer& in, TransitionKind kind, char dir) {
        TransitionShell shell(*this, nullptr, cache, profile, numbers, draw_log, values);
        play_transition(shell, {state, assets}, out, in, kind, dir);
        window_closed = shell.window_closed();
    }

    void present(FrameBuffer& f) override { rec(f); }
    RenderTarget target(FrameBuffer& f) override { return target_over(f); }
    void compose_static(int, FrameBuffer&, LevelRenderAssets*,
                        const std::vector<LevelRenderAssets::TileDraw>*, bool, bool) override {}
    void compose_wide_native(int, int, const FrameBuffer*, std::vector<std::uint8_t>&) override {}
    void build_assets(int, LevelRenderAssets&, core::SystemsState&) override {}
};

// A picture whose every column has its own colour.
FrameBuffer columns(std::uint8_t blue) {
    FrameBuffer f = make_frame(320, 200);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            // A column number does not fit in one byte, so red holds the low byte and green the
            // high one: column 300 becomes red 44, green 1. Blue tells two such pictures apart.
            std::uint8_t* p = &f.pixels[(static_cast<std::size_t>(y) * 320 + x) * 4];
            p[0] = static_cast<std::uint8_t>(x & 0xFF);
            p[1] = static_cast<std::uint8_t>(x >> 8);
            p[2] = blue;
            p[3] = 255;
        }
    }
    return f;
}

// Eighteen steps shown with both end points make 19 frames each way. Frame 9 is half way out, so
// 180, 90, 36 becomes 90, 45, 18. Frame 28 is the same point of the fade in (19 + 9), so 20, 200,
// 100 becomes 10, 100, 50. Black appears twice because one fade ends on it and the other starts
// from it.
TEST(PlayTransition, ClassicFadeShowsNineteenFramesEachWayWithBlackTwice) {
    Rig rig;
    const FrameBuffer out = solid(320, 200, 180, 90, 36);
    const FrameBuffer in = solid(320, 200, 20, 200, 100);
    rig.play(out, in, TransitionKind::fade, 'R');
    const auto& f = rig.rec.frames;
    ASSERT_EQ(f.size(), 38U);
    EXPECT_EQ(pixel(f[0], 5, 5), (Px{180, 90, 36, 255}));
    EXPECT_EQ(pixel(f[9], 5, 5), (Px{90, 45, 18, 255}));
    EXPECT_TRUE(screens_test::all_black(f[18]));
    EXPECT_TRUE(screens_test::all_black(f[19]));
    EXPECT_EQ(pixel(f[28], 5, 5), (Px{10, 100, 50, 255}));
    EXPECT_EQ(f[37].pixels, in.pixels);
    EXPECT_FALSE(rig.window_closed);
}

TEST(PlayTransition, SmoothButUnthrottledRunsCountThirtySevenFramesEachWay) {
    Rig rig;
    // Smooth alone would run by the clock, but the rig's unthrottled setting keeps it counting.
    // The fade then has 36 steps, so 37 frames each way.
    rig.values.env.smooth = true;
    rig.play(solid(320, 200, 1, 2, 3), solid(320, 200, 4, 5, 6), TransitionKind::fade, 'L');
    EXPECT_EQ(rig.rec.frames.size(), 74U);
    // A second rig is used because the recorder keeps the frames of earlier plays.
    Rig scroll;
    scroll.values.env.smooth = true;
    scroll.play(columns(0), columns(1), TransitionKind::scroll, 'R');
    EXPECT_EQ(scroll.rec.frames.size(), 36U);
}

// The screen moves 320 / 12 pixels per frame, so after three frames it has moved exactly 80. As
// each column has its own colour, a slip of a single pixel would fail the checks.
TEST(PlayTransition, ClassicScrollSlidesTwelveFramesAndEndsOnTheIncomingScreen) {
    Rig rig;
    const FrameBuffer out = columns(0);
    const FrameBuffer in = columns(9);
    rig.play(out, in, TransitionKind::scroll, 'R');
    const auto& f = rig.rec.frames;
    ASSERT_EQ(f.size(), 12U);
    // Frame 3: the outgoing screen 80 pixels out to the left, the incoming one from x 240.
    EXPECT_EQ(pixel(f[2], 0, 7), pixel(out, 80, 7));
    // Column 239 is the last one of the outgoing screen: 239 + 80 = 319. The incoming screen
    // starts right beside it, with no gap or overlap.
    EXPECT_EQ(pixel(f[2], 239, 7), pixel(out, 319, 7));
    EXPECT_EQ(pixel(f[2], 240, 7), pixel(in, 0, 7));
    EXPECT_EQ(f[11].pixels, in.pixels);
    // Moving the other way the incoming screen comes from the left.
    Rig left;
    left.play(out, in, TransitionKind::scroll, 'L');
    EXPECT_EQ(pixel(left.rec.frames[2], 80, 7), pixel(out, 0, 7));
    // The incoming screen lies at x -240 here, so its last column, 319, is seen at 79.
    EXPECT_EQ(pixel(left.rec.frames[2], 79, 7), pixel(in, 319, 7));
}

// The room slides for 30 frames and the player then jumps for 26, which gives the 56 frames. f[n]
// holds frame n + 1, so f[14] is frame 15.
TEST(PlayTransition, SecretExitSlidesThirtyFramesThenJumpsTheArcWithItsDrawLog) {
    Rig rig;
    rig.assets.palette = test_render::test_palette();
    // All four sprites are the same solid 2x2 block, so the checks do not depend on which one the
    // player is drawn with.
    for (int k = 0; k < 4; ++k) rig.assets.object_sprites.push_back(test_render::solid_sprite(2, 2, 5));
    // The player rides at x 60 during the slide and lands at 160, 100.
    rig.values.slide_x0 = 60;
    rig.values.slide_x1 = 160;
    rig.values.slide_y1 = 100;
    test::TempDir dir;
    const auto log_path = dir / "draw.log";
    StreamedOutput draw_log;
    // A true result from open() means it failed, hence the negated check.
    ASSERT_FALSE(draw_log.open(log_path.string()));
    rig.draw_log = &draw_log;
    const FrameBuffer out = solid(320, 200, 0, 0, 80);
    const FrameBuffer in = solid(320, 200, 0, 80, 0);
    rig.play(out, in, TransitionKind::secret_exit, 'R');
    // The log must be finished before it is read back, so that all its lines have reached the
    // file.
    ASSERT_TRUE(draw_log.finish());
    const auto& f = rig.rec.frames;
    ASSERT_EQ(f.size(), 56U);
    const formats::Rgb sprite = rig.assets.palette[5];
    const Px drawn{sprite.r, sprite.g, sprite.b, 255};
    // Frame 15: the room half way down, the player riding the incoming screen's bottom edge.
    EXPECT_EQ(pixel(f[14], 0, 99), pixel(in, 0, 0));
    // Row 99 is the last of the incoming screen and row 100 the first of the outgoing one. The
    // player is at y 85, which is 15 above that edge.
    EXPECT_EQ(pixel(f[14], 0, 100), pixel(out, 0, 0));
    EXPECT_EQ(pixel(f[14], 60, 85), drawn);
    // Frame 43: the top of the arc, then the landing.
    EXPECT_EQ(pixel(f[42], 110, 113), drawn);
    EXPECT_EQ(pixel(f[55], 160, 100), drawn);
    // The sprite is two pixels wide, so x 162 is the first column beside it and must show the
    // incoming screen.
    EXPECT_EQ(pixel(f[55], 162, 100), pixel(in, 0, 0));
    std::ifstream log(log_path);
    std::string line;
    int lines = 0;
    while (std::getline(log, line)) {
        ++lines;
        // Each frame writes one line, numbered from 1, and each line also carries the total.
        EXPECT_NE(line.find("\"f2\":" + std::to_string(lines) + ",\"of\":56,"), std::string::npos) << line;
    }
    EXPECT_EQ(lines, 56);
}

// The quit request is pushed right after the first frame has been recorded. The player must notice
// it before presenting another, so one frame is all there is and the fade in never starts.
TEST(PlayTransition, AQuitRequestInTheFirstFadeFrameEndsItWithoutTheFadeIn) {
    Rig rig;
    rig.rec.after = [](int n) {
        if (n == 0) screens_test::push_quit();
    };
    rig.play(solid(320, 200, 9, 9, 9), solid(320, 200, 1, 1, 1), TransitionKind::fade, 'R');
    EXPECT_EQ(rig.rec.frames.size(), 1U);
    EXPECT_TRUE(rig.window_closed);
}

TEST(PlayTransition, DumpedFramesReadBackThroughNetpbmAs320By200) {
    if (!test::have_tool("bmptopnm")) GTEST_SKIP() << "netpbm is not installed";
    test::TempDir dir;
    Rig rig;
    DumpNumbers& numbers = rig.numbers;
    // The twelve scroll frames take the numbers 40 to 51 and leave the counter at 52, ready for
    // the next transition.
    numbers.transition = 40;  // a session's earlier screen changes
    rig.values.dump_folder = dir.path().string();
    rig.play(columns(3), columns(200), TransitionKind::scroll, 'D');
    EXPECT_EQ(numbers.transition, 52);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(entry.path().filename().string());
    }
    // Directory entries come in no fixed order. The numbers are padded with zeros, so sorting by
    // name also puts the frames in order.
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 12U);
    int start = -1;
    ASSERT_EQ(std::sscanf(names[0].c_str(), "trans_k1_%4d.bmp", &start), 1) << names[0];
    EXPECT_EQ(start, 40);
    for (int k = 0; k < 12; ++k) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "trans_k1_%04d.bmp", start + k);
        EXPECT_EQ(names[static_cast<std::size_t>(k)], expected);
    }
    test::TempDir scratch;
    const screens_test::Netpbm back = screens_test::read_netpbm(dir / names[4], scratch.path());
    EXPECT_EQ(back.width, 320);
    EXPECT_EQ(back.height, 200);
    // File number 44 must hold the fifth recorded frame. The comparison is on colour only, as the
    // picture read back has no alpha.
    EXPECT_EQ(back.rgb, screens_test::rgb_of(rig.rec.frames[4]));
}

TEST(PasteFrame, BlackAroundThePastedPicturesIsAWholeBlackFill) {
    // A slide's frame, made by filling only what the two pictures leave
    // uncovered, equals the frame filled black whole before the pastes.
    const FrameBuffer out = columns(40);
    const FrameBuffer in = columns(90);
    // Smaller than the frame in both directions, so black has to be filled on several sides and
    // not just in one strip.
    const FrameBuffer small = solid(100, 50, 7, 8, 9);
    struct Case {
        const FrameBuffer* a;
        int ax, ay;
        const FrameBuffer* b;
        int bx, by;
    };
    const Case cases[] = {
        {&out, -107, 0, &in, 213, 0},  // a scroll to the left
        {&out, 64, 0, &in, -256, 0},   // to the right
        {&out, 0, -33, &in, 0, 167},   // upwards
        {&out, 0, 150, &in, 0, -50},   // a secret exit
        {&out, 0, 0, &in, 0, 0},       // the last frame
        {&out, 400, 0, &in, 0, 300},   // both off the frame
        {&small, -20, 170, &small, 260, -10},
        {&small, 30, 20, &small, 60, 40},  // overlapping
    };
    for (const Case& c : cases) {
        FrameBuffer whole = solid(320, 200, 0, 0, 0);
        paste_frame(whole, *c.a, c.ax, c.ay);
        paste_frame(whole, *c.b, c.bx, c.by);
        // The starting colour is not black, so a pixel that is neither filled nor pasted over
        // keeps 1, 2, 3 and fails the comparison.
        FrameBuffer around = solid(320, 200, 1, 2, 3);
        fill_black_around(around.pixels, 320, 200, pasted_rect(320, 200, c.a->width, c.a->height, c.ax, c.ay),
                          pasted_rect(320, 200, c.b->width, c.b->height, c.bx, c.by));
        paste_frame(around, *c.a, c.ax, c.ay);
        paste_frame(around, *c.b, c.bx, c.by);
        // The pointer difference is the index of the case, printed when it fails.
        EXPECT_EQ(around.pixels, whole.pixels) << &c - cases;
    }
}

TEST(PasteFrame, ClipsOnEverySide) {
    FrameBuffer dst = solid(4, 3, 0, 0, 0);
    const FrameBuffer src = solid(3, 2, 7, 7, 7);
    // At x -1 the first source column falls off the left, so columns 1 and 2 land at x 0 and 1.
    // Only the first source row fits, on row 2, as the second would lie below the frame.
    paste_frame(dst, src, -1, 2);
    EXPECT_EQ(pixel(dst, 0, 2), (Px{7, 7, 7, 255}));
    EXPECT_EQ(pixel(dst, 1, 2), (Px{7, 7, 7, 255}));
    EXPECT_EQ(pixel(dst, 2, 2), (Px{0, 0, 0, 255}));
    EXPECT_EQ(pixel(dst, 0, 1), (Px{0, 0, 0, 255}));
    // This paste and the next lie wholly outside the frame, one to the right and one above, and
    // must write nothing.
    paste_frame(dst, src, 9, 0);
    paste_frame(dst, src, 0, -5);
    EXPECT_EQ(pixel(dst, 3, 0), (Px{0, 0, 0, 255}));
}

}  // namespace
}  // namespace quorlix::presentation
