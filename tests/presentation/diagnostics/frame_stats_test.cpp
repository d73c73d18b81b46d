/*
 * Drives FrameStats with clocks the tests move by hand, so intervals, late times and rates come
 * out as exact numbers, and checks both its fields and the text frame_stats_text makes from them.
 * A tick runs begin_tick, then the work and its presents, then end_tick, which books the tick into
 * the totals. The stats take upscale counters and the overall present count from a PresentOutput
 * they point to. The clocks are globals shared by the tests, so a test that relies on a start
 * value sets it first.
 */
#include "presentation/render/frame_stats.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "enhance/upscale.h"
#include "presentation/diagnostics/frame_stats_report.h"
#include "presentation/render/present_output.h"
#include "tests/presentation/test_clock.h"

namespace quorlix::presentation {
namespace {

// A counter of one count per microsecond, moved by the test.
TestClock g_clock(0, 1'000'000);
std::uint64_t& g_now = g_clock.now;

// The factor 0.001 must match the clock's rate: 1000 counts of one microsecond make 1 ms.
FrameStats stats_on() {
    FrameStats s;
    s.enabled = true;
    s.clock = g_clock;
    s.ms_per_count = 0.001;
    return s;
}

// One tick of `work_ms`, presenting `presents` frames evenly.
void tick(FrameStats& s, double work_ms, int presents = 1, double present_ms = 0.0) {
    // Opening a tick clears the buckets, so present time has to be added after this call.
    s.begin_tick();
    const std::uint64_t start = g_now;
    for (int i = 0; i < presents; ++i) {
        g_now += static_cast<std::uint64_t>(work_ms * 1000.0 / presents);
        // Present time goes straight into its bucket without moving the clock, so it is a part of
        // work_ms and not an addition to it.
        s.present += present_ms / presents;
        s.note_present();
    }
    // The cast above drops fractions at each step: 50 ms over three presents moves 3 x 16666 =
    // 49998 counts. Setting the end from the start makes the tick exactly 50000 long.
    g_now = start + static_cast<std::uint64_t>(work_ms * 1000.0);
    s.end_tick();
}

TEST(FrameStats, OffMeansNothingIsStoredOrPrinted) {
    FrameStats s;
    s.clock = g_clock;
    s.begin_tick();
    s.note_present();
    s.end_tick();
    EXPECT_EQ(s.frames, 0U);
    EXPECT_TRUE(s.intervals.empty());
    EXPECT_EQ(frame_stats_text(s, 1, nullptr, false), "");
    EXPECT_EQ(s.bucket(s.present), nullptr);
    {
        // With the stats off, bucket() gives null, and a timer built on it must leave the field
        // alone although 5 ms pass in its scope.
        FrameStats::Timer timer(s.bucket(s.present), s);
        g_now += 5000;
    }
    EXPECT_EQ(s.present, 0.0);
}

TEST(FrameStats, OverrunsAndLateTimes) {
    g_now = 1000;
    FrameStats s = stats_on();
    tick(s, 40.0);
    tick(s, 60.0, 1, 7.0);
    tick(s, 50.0);
    EXPECT_EQ(s.frames, 3U);
    // The budget is about 54.93 ms, so of 40, 60 and 50 only the 60 ms tick overruns. It is late
    // by about 5.07 ms, and as the only late tick it gives both the total and the maximum.
    EXPECT_EQ(s.overruns, 1U);
    EXPECT_NEAR(s.late_total, 60.0 - FrameStats::kBudgetMs, 1e-9);
    EXPECT_NEAR(s.late_max, 60.0 - FrameStats::kBudgetMs, 1e-9);
    EXPECT_NEAR(s.worst_work, 60.0, 1e-9);
    EXPECT_NEAR(s.worst_present, 7.0, 1e-9);

    // A tick that presented a widescreen transition counts as paused, however long.
    s.begin_tick();
    // The flag is set inside the open tick, before end_tick sorts it. The 400 ms would otherwise
    // be a second overrun; what is booked as held is the 300 ms in the present bucket, not the
    // tick's whole length.
    s.held = true;
    s.present = 300.0;
    g_now += 400000;
    s.end_tick();
    EXPECT_EQ(s.overruns, 1U);
    EXPECT_EQ(s.held_ticks, 1U);
    EXPECT_DOUBLE_EQ(s.held_ms, 300.0);
}

TEST(FrameStats, TimersFillTheirBucketAndTicksSumThem) {
    g_now = 1000;
    enhance::UpscaleStats upscale;
    DumpNumbers dumps;
    const PresentOutput output(upscale, dumps);
    FrameStats s = stats_on();
    s.presents = &output;
    s.begin_tick();
    {
        FrameStats::Timer timer(s.bucket(s.upload), s);
        g_now += 2500;
    }
    // Added while the tick is open, since begin_tick resets these counters: three calls, 2 + 1 + 1
    // = 4 ms.
    for (double ms : {2.0, 1.0, 1.0}) upscale.add({1, 1, 2, ms});
    s.end_tick();
    EXPECT_DOUBLE_EQ(s.upload_total, 2.5);
    EXPECT_DOUBLE_EQ(s.upscale_total, 4.0);
    EXPECT_EQ(s.worst_upscale_calls, 3U);
    s.begin_tick();
    EXPECT_EQ(s.upload, 0.0) << "buckets are cleared when a tick opens";
    EXPECT_EQ(upscale.calls(), 0U) << "and so are the upscale counters";
}

TEST(FrameStats, RenderStatsNeedTwentyIntervals) {
    g_now = 1000;
    FrameStats s = stats_on();
    // An interval needs two presents, so 20 ticks of one present each leave the list one short of
    // the render-stats threshold.
    for (int i = 0; i < 20; ++i) tick(s, 50.0);  // 19 intervals
    const std::string nineteen = frame_stats_text(s, 3, nullptr, false);
    EXPECT_EQ(nineteen.find("render-stats"), std::string::npos);
    // Searching backwards from position 0 can match only at the start, so this checks the prefix.
    // From 20 intervals on, the render-stats line takes that place.
    EXPECT_EQ(nineteen.rfind("frame-stats L3: frames=20 overruns=0(>54.9ms)", 0), 0U) << nineteen;
    tick(s, 50.0);
    const std::string twenty = frame_stats_text(s, 3, nullptr, false);
    EXPECT_EQ(
        twenty.rfind("render-stats L3: fps=20.00 (1%low=20.00 0.1%low=20.00) frame_ms p50=50.00 p95=50.00 "
                     "p99=50.00 max=50.00 jitter_mad=0.00ms samples=20\n",
                     0),
        0U)
        << twenty;
    EXPECT_NE(twenty.find("subframes=1.00"), std::string::npos);
}

TEST(FrameStats, LowsOfOneHundredFiftyIntervalsUseTheLargest) {
    g_now = 1000;
    FrameStats s = stats_on();
    // One percent of 150 is 1.5 intervals and a tenth of a percent is 0.15, yet both lows rest on
    // the single 100 ms interval: 1000 / 100 = 10 fps. Averaging the two largest would give 55 ms,
    // about 18 fps.
    for (int i = 0; i < 150; ++i) s.intervals.push_back(i == 77 ? 100.0F : 10.0F);
    // No tick ran to fill the list, so the frame count is set by hand.
    s.frames = 1;
    const std::string text = frame_stats_text(s, 1, nullptr, false);
    EXPECT_NE(text.find("(1%low=10.00 0.1%low=10.00)"), std::string::npos) << text;
    EXPECT_NE(text.find("max=100.00"), std::string::npos) << text;
}

TEST(FrameStats, LabelsAndTheEngineRateOfUnthrottledRuns) {
    g_now = 1000;
    FrameStats s = stats_on();
    tick(s, 10.0);
    const std::string label = frame_stats_text(s, 2, "victory", false);
    EXPECT_EQ(label.rfind("frame-stats L2 victory: frames=1", 0), 0U) << label;
    EXPECT_EQ(label.find("engine_hz"), std::string::npos);
    const std::string unthrottled = frame_stats_text(s, 2, nullptr, true);
    // One tick of 10 ms work gives 1000 / 10 = 100 Hz. The field appears only when the last
    // argument is true.
    EXPECT_NE(unthrottled.find(" engine_hz=100.00\n"), std::string::npos) << unthrottled;
}

// `n` presents made elsewhere (the tick pacer's re-presents).
void count_presents(PresentOutput& output, int n) {
    // These raise presents_hz but not present_calls, which counts note_present.
    for (int i = 0; i < n; ++i) output.count_present();
}

// A CPU clock moved by the test, in milliseconds.
double g_cpu_ms = 0.0;
// The stats hold a plain function pointer, so the time it returns has to live in a global.
double fake_cpu_clock() {
    return g_cpu_ms;
}

TEST(FrameStats, CpuShareAndPresentRateSinceTheFirstTick) {
    g_now = 1000;
    g_cpu_ms = 500.0;
    enhance::UpscaleStats upscale;
    DumpNumbers dumps;
    PresentOutput presents(upscale, dumps);
    // These seven presents and the 500 ms already on the CPU clock precede the first tick and must
    // not count.
    count_presents(presents, 7);
    FrameStats s = stats_on();
    s.presents = &presents;
    s.cpu_clock = fake_cpu_clock;
    tick(s, 50.0);
    g_cpu_ms += 30.0;
    count_presents(presents, 3);  // a VGA-scan tick presents its frame several times
    tick(s, 50.0);
    g_cpu_ms += 30.0;
    count_presents(presents, 2);
    // Two ticks span 100 ms. CPU time grew by 60 ms, hence 60%, and 3 + 2 presents in 0.1 s make
    // 50 Hz. The last additions came after the second end_tick, so the report reads both counters
    // when it is asked for.
    const std::string text = frame_stats_text(s, 1, nullptr, false);
    EXPECT_NE(text.find(" cpu=60.0% presents_hz=50.0"), std::string::npos) << text;
    s.restart();
    EXPECT_EQ(s.cpu_clock, fake_cpu_clock) << "a restart keeps the clocks";
    EXPECT_EQ(s.presents, &presents) << "and the presents it reads";
}

// The frame-stats line is exactly the one readers know, ending at the
// budget; the pace against the tick grid and the CPU share follow on a line
// of their own.
TEST(FrameStats, TheFrameStatsLineIsKeptAndThePaceHasItsOwnLine) {
    g_now = 1000;
    g_cpu_ms = 100.0;
    enhance::UpscaleStats upscale;
    DumpNumbers dumps;
    PresentOutput presents(upscale, dumps);
    FrameStats s = stats_on();
    s.presents = &presents;
    s.cpu_clock = fake_cpu_clock;
    tick(s, 50.0);
    g_cpu_ms += 30.0;
    count_presents(presents, 6);
    tick(s, 50.0);
    tick(s, 50.0);
    // The whole text is compared, so any changed field, order or rounding fails here. Over 150 ms,
    // 30 ms of CPU is 20% and six presents are 40 Hz; grid_late is 0/0 because no tick was closed
    // with a deadline.
    EXPECT_EQ(frame_stats_text(s, 1, nullptr, false),
              "frame-stats L1: frames=3 overruns=0(>54.9ms) worst_work=50.00ms (present=0.00ms "
              "upscale=0.00ms/0c) upscale_peak=0.00ms upscale_total=0.0ms present_peak=0.00ms "
              "present_total=0.0ms swap_total=0.0ms present_work=0.0ms upload_total=0.0ms present_calls=3 "
              "ov_clear=0.0ms ov_upload=0.0ms ov_blit=0.0ms ov_hash=0.0ms ov_skipped=0 dirty_partial=0 "
              "dirty_calls=0 dirty_mpx=0.0 fg=0.0ms bg_copy=0.0ms scene=0.0ms glyph=0.0ms compose=0.0ms | "
              "PACING eff_hz=20.00 late_total=0.0ms late_max=0.0ms subframes=1.00 paused=0.0ms/0ticks "
              "budget=54.93ms\n"
              "frame-pace L1: ticks_per_s=20.000 grid_late=0/0 grid_late_max=0.0ms transitions=0.0ms "
              "cpu=20.0% presents_hz=40.0\n");
}

// Ticks closed with their deadline are checked against the grid; the tick
// rate runs from the second tick's start (the first pays the level's start)
// to the last's, less the time transitions held the game in between.
TEST(FrameStats, TicksAgainstTheGridAndTheTickRate) {
    g_now = 1000;
    FrameStats s = stats_on();
    struct Tick {
        std::uint64_t start;
        std::uint64_t end;
        double transition_ms;
        std::optional<double> deadline_ms;
    };
    // Starts and ends are in counts, deadlines in milliseconds of the same clock: an end at 120000
    // is 120 ms against 110. The tick without a deadline stays out of the grid counts, which
    // leaves two late of three.
    const Tick ticks[] = {{1000, 40000, 0.0, 55.0},
                          {55000, 120000, 20.0, 110.0},  // 10 ms past its deadline
                          {130000, 150000, 0.0, std::nullopt},
                          {150000, 170000, 0.0, 165.0}};  // 5 ms past
    for (const Tick& t : ticks) {
        g_now = t.start;
        s.begin_tick();
        s.transition += t.transition_ms;
        g_now = t.end;
        s.end_tick(t.deadline_ms);
    }
    EXPECT_EQ(s.grid_ticks, 3U);
    EXPECT_EQ(s.grid_late, 2U);
    EXPECT_DOUBLE_EQ(s.grid_late_max, 10.0);
    EXPECT_DOUBLE_EQ(s.transition_total, 20.0);
    // Two intervals over 95 ms less 20 held.
    EXPECT_NEAR(s.ticks_per_second(), 2000.0 / 75.0, 1e-9);
    const std::string text = frame_stats_text(s, 5, nullptr, false);
    EXPECT_NE(text.find("\nframe-pace L5: ticks_per_s=26.667 grid_late=2/3 grid_late_max=10.0ms "
                        "transitions=20.0ms "),
              std::string::npos)
        << text;

    // With the first tick left out, a single start remains and there is no interval to divide by.
    FrameStats two = stats_on();
    tick(two, 10.0);
    tick(two, 10.0);
    EXPECT_EQ(two.ticks_per_second(), 0.0) << "two ticks have no rate";
}

TEST(FrameStats, TheIntervalListIsBounded) {
    g_now = 1;
    FrameStats s = stats_on();
    s.intervals.resize(FrameStats::kMaxIntervals - 1);
    // An earlier present is needed to measure from: 2001 - 1 = 2000 counts, or 2 ms, takes the one
    // free slot. The second present finds the list full, so its zero interval is dropped while the
    // call is still counted.
    s.last_present = 1;
    g_now = 2001;
    s.note_present();
    s.note_present();
    EXPECT_EQ(s.intervals.size(), FrameStats::kMaxIntervals);
    EXPECT_FLOAT_EQ(s.intervals.back(), 2.0F);
    EXPECT_EQ(s.present_calls, 2U);
    // A restart empties the measurements but keeps the switch and the clock factor, so measuring
    // can go on without a new setup.
    s.restart();
    EXPECT_TRUE(s.enabled);
    EXPECT_TRUE(s.intervals.empty());
    EXPECT_EQ(s.ms_per_count, 0.001);
}

}  // namespace
}  // namespace quorlix::presentation
