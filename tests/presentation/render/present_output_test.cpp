/*
 * Checks the stage that presents frames and can dump them: when a dump is due, how the gap limit
 * is read from text, what a trace line says, and what a dumping session leaves on disk. The
 * timing, parsing and formatting functions are checked on plain numbers. The last test drives a
 * real SDL renderer: it sets the switches first, presents one random frame three times, then
 * follows the names in frames.txt to the bitmaps and compares each with the frame.
 */
#include "presentation/render/present_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/presentation/render/sdl_rig.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace quorlix::presentation {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;

TEST(PresentOutput, DumpsAtMostSixtyTimesASecond) {
    // At a million clock ticks a second, 1/60 s is 16,666.67 ticks, so a dump 16,666 ticks after
    // the last one is too early and one at 16,667 is due.
    const std::uint64_t f = 1'000'000;
    // Without an earlier dump the first one is due at once, even with no time between the two
    // counts.
    EXPECT_TRUE(output_dump_due(false, 5, 5, f));
    EXPECT_FALSE(output_dump_due(true, 5'000 + 16'666, 5'000, f));
    EXPECT_TRUE(output_dump_due(true, 5'000 + 16'667, 5'000, f));
    EXPECT_FALSE(output_dump_due(true, 5'000 + 5'000, 5'000, f));
}

TEST(PresentOutput, GapTraceLimit) {
    EXPECT_DOUBLE_EQ(parse_gap_limit("5"), 5.0);
    EXPECT_DOUBLE_EQ(parse_gap_limit("2.5"), 2.5);
    EXPECT_DOUBLE_EQ(parse_gap_limit("0"), 0.0);
    EXPECT_DOUBLE_EQ(parse_gap_limit(""), 0.0);
    EXPECT_DOUBLE_EQ(parse_gap_limit(nullptr), 0.0);
    // The whole text has to be a number: a unit, a leading space or a second point gives 0, not
    // the 5 or 1.2 that reading only a prefix would.
    EXPECT_DOUBLE_EQ(parse_gap_limit("5ms"), 0.0);
    EXPECT_DOUBLE_EQ(parse_gap_limit(" 5"), 0.0);
    EXPECT_DOUBLE_EQ(parse_gap_limit("1.2.3"), 0.0);
    EXPECT_DOUBLE_EQ(parse_gap_limit("."), 0.0);
}

TEST(PresentOutput, TheGapTraceSwitchesOnItsOwnSessionsUpscaleLog) {
    enhance::UpscaleStats traced;
    enhance::UpscaleStats other;
    DumpNumbers dumps;
    PresentOutput traced_output(traced, dumps);
    // Both outputs share the dump numbers but have their own stats, so a switch that leaked from
    // one session to the other would show in the second one's log.
    PresentOutput other_output(other, dumps);
    RenderSwitches with_trace;
    with_trace.gap_trace = "5";
    traced_output.set_switches(with_trace);
    other_output.set_switches(RenderSwitches{});
    EXPECT_EQ(&traced_output.upscale(), &traced);
    EXPECT_TRUE(traced.log_enabled());
    EXPECT_FALSE(other.log_enabled());
}

TEST(PresentOutput, GapTraceLineListsTheLargerUpscales) {
    // The total counts all four calls, 0.4 + 0.2 + 1.5 + 1.0 = 3.1 ms, though the 16x16 one is not
    // listed. The 8x8 call is listed, so it is the time that decides, not the picture's size.
    const std::vector<enhance::UpscaleCall> calls{
        {320, 200, 2, 0.4}, {16, 16, 2, 0.2}, {100, 50, 3, 1.5}, {8, 8, 4, 1.0}};
    EXPECT_EQ(
        gap_trace_line(7, 40.04, calls),
        "gap-trace: present 7 gap 40.0 ms upscale 3.1 ms [320x200 x2 0.4] [100x50 x3 1.5] [8x8 x4 1.0]\n");
    EXPECT_EQ(gap_trace_line(1, 0.0, {}), "gap-trace: present 1 gap 0.0 ms upscale 0.0 ms\n");
}

TEST(PresentOutput, OutputDumpsWithTheirIndexLines) {
    test_render::SdlRig rig(64, 40);
    REQUIRE_RIG(rig);
    const test::TempDir dir;
    RenderSwitches switches;
    switches.dump_output = dir.path().string();
    PresentOutput& output = rig.services().output;
    output.set_switches(switches);
    const FrameBuffer frame = test_render::random_frame(64, 40, 4);
    SDL_Texture* texture =
        SDL_CreateTexture(rig.renderer(), SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, 64, 40);
    SDL_UpdateTexture(texture, nullptr, frame.pixels.data(), 64 * 4);
    const double waited = output.wait_ms();
    show_texture(rig.services().sharp, rig.renderer(), texture, nullptr);
    output.present(rig.renderer());
    show_texture(rig.services().sharp, rig.renderer(), texture, nullptr);
    output.present(rig.renderer());  // too soon after the first
    // Twenty milliseconds is longer than 1/60 s (about 16.7 ms), so the third present is due for a
    // dump whether or not the second was skipped.
    SDL_Delay(20);
    show_texture(rig.services().sharp, rig.renderer(), texture, nullptr);
    output.present(rig.renderer());
    EXPECT_GE(output.wait_ms(), waited);
    EXPECT_EQ(output.presents(), 3U);
    enhance::UpscaleStats upscale;
    DumpNumbers dumps;
    EXPECT_EQ((PresentOutput{upscale, dumps}.presents()), 0U) << "each session counts its own";
    EXPECT_FALSE(rig.services().dumps.any_failed());

    std::ifstream index(dir / "frames.txt");
    std::vector<std::string> names;
    std::string name;
    unsigned long long counter = 0;
    while (index >> name >> counter) names.push_back(name);
    // The middle present is skipped on a machine quick enough to reach it within
    // 1/60 s of the first; the throttle's arithmetic is tested on its own.
    ASSERT_GE(names.size(), 2U);
    ASSERT_LE(names.size(), 3U);
    ASSERT_EQ(names[0].size(), std::string("out_00000.bmp").size());
    // The numbering may start anywhere, so the first name's five digits give the base. Later names
    // must follow it without a gap, even when a present between them was skipped.
    const int first = std::stoi(names[0].substr(4, 5));
    for (std::size_t i = 1; i < names.size(); ++i) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "out_%05d.bmp", first + static_cast<int>(i));
        EXPECT_EQ(names[i], expected);
    }
    for (const std::string& n : names) {
        SDL_Surface* loaded = SDL_LoadBMP((dir / n).string().c_str());
        ASSERT_NE(loaded, nullptr) << n;
        // A loaded bitmap may use another pixel layout; converting it to the texture's format
        // makes the bytes comparable.
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
        bool same = rgba->w == 64 && rgba->h == 40;
        for (int y = 0; same && y < 40; ++y) {
            // Rows are compared one at a time because the surface's pitch may be larger than the
            // 64 * 4 bytes of a frame row.
            same = std::memcmp(static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch,
                               &frame.pixels[static_cast<std::size_t>(y) * 64 * 4], 64 * 4) == 0;
        }
        EXPECT_TRUE(same) << n << " holds what was presented";
        SDL_FreeSurface(rgba);
        SDL_FreeSurface(loaded);
    }
    SDL_DestroyTexture(texture);
}

}  // namespace
}  // namespace quorlix::presentation
