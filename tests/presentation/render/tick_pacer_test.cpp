#include "presentation/render/tick_pacer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

namespace quorlix::presentation {
namespace {

constexpr std::uint64_t kGHz = 1'000'000'000ULL;
constexpr std::uint64_t kMs = kGHz / 1000;

// A 1 GHz counter that moves 1 microsecond per reading, by whole sleeps and
// by the cost of each present.
class FakeClock final : public Clock {
public:
    std::uint64_t counter() const override {
        const std::uint64_t at = now;
        now += step;
        return at;
    }
    std::uint64_t frequency() const override { return kGHz; }
    std::uint32_t ticks_ms() const override { return static_cast<std::uint32_t>(now / kMs); }
    void delay(std::uint32_t ms) const override {
        sleeps.push_back(ms);
        now += ms * kMs;
    }
    std::tm local_time() const override { return {}; }

    PacerDisplay display() {
        PacerDisplay d;
        d.present = [this](SDL_Renderer*, SDL_Texture*) {
            ++presents;
            now += present_cost;
        };
        return d;
    }

    mutable std::uint64_t now = 5 * kGHz;
    std::uint64_t step = 1000;
    std::uint64_t present_cost = 0;
    mutable std::vector<std::uint32_t> sleeps;
    int presents = 0;
};

// A pacer already on its grid (the start-up resync consumed).
TickPacer settled(FakeClock& fake) {
    TickPacer pacer(fake, fake.display());
    pacer.resync = false;
    return pacer;
}

TEST(TickPacing, PeriodOfTheDosTimer) {
    EXPECT_NEAR(tick_period(kGHz), 54925401.15, 0.01);
    EXPECT_NEAR(tick_period(24'000'000), 1318209.63, 0.01);
    // 1193182 ticks are exactly 65536 seconds of counter time.
    EXPECT_DOUBLE_EQ(tick_period(kGHz) * 1193182.0, 65536.0 * kGHz);
    FakeClock fake;
    const TickPacer pacer(fake, fake.display());
    EXPECT_EQ(pacer.frequency, kGHz);
    EXPECT_DOUBLE_EQ(pacer.deadline, static_cast<double>(5 * kGHz) + pacer.period);
    EXPECT_TRUE(pacer.resync);
    EXPECT_TRUE(pacer.vga_scan);
}

TEST(TickPacing, SleepsToOneAndAHalfMillisecondsBeforeTheDeadline) {
    struct Case {
        double ms_before;
        std::uint32_t sleep;
    };
    const Case cases[] = {{30.0, 28}, {0.9, 0}, {2.6, 1}, {2.4, 0}, {1.5, 0}, {-5.0, 0}, {54.9, 53}};
    for (const Case& c : cases) {
        const std::uint64_t now = 10 * kGHz;
        const double deadline = static_cast<double>(now) + c.ms_before * static_cast<double>(kMs);
        EXPECT_EQ(sleep_before_deadline(deadline, now, kGHz), c.sleep) << c.ms_before << " ms before";
    }
}

TEST(TickPacing, TimerPathSleepsThenSpinsAndStaysOnTheGrid) {
    FakeClock fake;
    TickPacer pacer = settled(fake);
    const double first = pacer.deadline;
    fake.now = static_cast<std::uint64_t>(first) - 30 * kMs;
    pacer.end_tick(nullptr, nullptr, false, false, false);
    EXPECT_EQ(fake.sleeps, std::vector<std::uint32_t>{28});
    EXPECT_GE(static_cast<double>(fake.now), first);
    EXPECT_LT(static_cast<double>(fake.now), first + 0.01 * kMs);  // spun, not slept past it
    EXPECT_DOUBLE_EQ(pacer.deadline, first + pacer.period);

    // 0.9 ms before the deadline: no sleep, only the spin.
    fake.sleeps.clear();
    fake.now = static_cast<std::uint64_t>(pacer.deadline) - 900'000;
    const double second = pacer.deadline;
    pacer.end_tick(nullptr, nullptr, false, false, false);
    EXPECT_TRUE(fake.sleeps.empty());
    EXPECT_GE(static_cast<double>(fake.now), second);
    EXPECT_DOUBLE_EQ(pacer.deadline, second + pacer.period);
}

TEST(TickPacing, StallsBeyondTwoPeriodsStartANewGrid) {
    FakeClock fake;
    TickPacer pacer = settled(fake);
    // 100 ms late (less than two periods): the grid stays, the next tick is already due.
    const double due = pacer.deadline;
    fake.now = static_cast<std::uint64_t>(due) + 100 * kMs;
    pacer.end_tick(nullptr, nullptr, false, false, false);
    EXPECT_TRUE(fake.sleeps.empty());
    EXPECT_DOUBLE_EQ(pacer.deadline, due + pacer.period);
    // 120 ms late: the next deadline is one period after now.
    fake.now = static_cast<std::uint64_t>(pacer.deadline) + 120 * kMs;
    const std::uint64_t seen = fake.now;
    pacer.end_tick(nullptr, nullptr, false, false, false);
    EXPECT_TRUE(fake.sleeps.empty());
    EXPECT_DOUBLE_EQ(pacer.deadline, static_cast<double>(seen) + pacer.period);
}

TEST(TickPacing, UnthrottledRunAndResyncRestartFromNow) {
    struct Case {
        const char* name;
        bool unthrottled;
        bool resync;
    };
    const Case cases[] = {{"unthrottled", true, false}, {"resync", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock fake;
        TickPacer pacer = settled(fake);
        pacer.unthrottled = c.unthrottled;
        pacer.resync = c.resync;
        fake.now = static_cast<std::uint64_t>(pacer.deadline) - 40 * kMs;
        // The tick's own deadline already counts from now; unthrottled runs have none.
        const double asked = pacer.tick_deadline_ms();
        if (c.unthrottled) {
            EXPECT_EQ(asked, std::numeric_limits<double>::infinity());
        } else {
            EXPECT_NEAR(asked, (static_cast<double>(fake.now) + pacer.period) / kMs, 0.01);
        }
        const std::uint64_t seen = fake.now;
        pacer.end_tick(nullptr, nullptr, false, true, false);
        EXPECT_TRUE(fake.sleeps.empty());
        EXPECT_EQ(fake.presents, 0);
        EXPECT_FALSE(pacer.resync);
        EXPECT_DOUBLE_EQ(pacer.deadline, static_cast<double>(seen) + pacer.period);
    }
}

// Sub-frames that filled the tick leave it on the grid: what is left is
// waited out (no VGA-scan present), and one that ended late is not waited
// for, so the slack of early ticks is given back instead of shifting the
// grid at every tick.
TEST(TickPacing, ATickFilledBySubFramesKeepsTheGrid) {
    FakeClock fake;
    fake.present_cost = 16'666'667;
    TickPacer pacer = settled(fake);
    const double due = pacer.deadline;
    EXPECT_DOUBLE_EQ(pacer.tick_deadline_ms(), due / kMs);
    fake.now = static_cast<std::uint64_t>(due) - 5 * kMs;
    pacer.end_tick(nullptr, nullptr, true, true, false);
    EXPECT_EQ(fake.presents, 0);
    EXPECT_EQ(pacer.scan_ticks, 0U);
    EXPECT_GE(static_cast<double>(fake.now), due);
    EXPECT_DOUBLE_EQ(pacer.deadline, due + pacer.period);

    // 9 ms late: no wait, and the next deadline is still on the grid.
    fake.sleeps.clear();
    fake.now = static_cast<std::uint64_t>(pacer.deadline) + 9 * kMs;
    pacer.end_tick(nullptr, nullptr, true, false, true);
    EXPECT_TRUE(fake.sleeps.empty());
    EXPECT_DOUBLE_EQ(pacer.deadline, due + 2 * pacer.period);
}

// The time a screen change held the game moves the grid on by as much.
TEST(TickPacing, HeldTimeMovesTheGridOn) {
    FakeClock fake;
    TickPacer pacer = settled(fake);
    const double due = pacer.deadline;
    pacer.hold(300.0 * kMs);
    EXPECT_DOUBLE_EQ(pacer.deadline, due + 300.0 * kMs);
    EXPECT_DOUBLE_EQ(pacer.tick_deadline_ms(), (due + 300.0 * kMs) / kMs);
}

TEST(TickPacing, VgaScanPresentsOnEveryRefreshUntilTheDeadline) {
    FakeClock fake;
    fake.present_cost = 16'666'667;  // a 60 Hz refresh wait
    TickPacer pacer = settled(fake);
    const double due = pacer.deadline;
    fake.now = static_cast<std::uint64_t>(due) - 50 * kMs;
    testing::internal::CaptureStderr();
    pacer.end_tick(nullptr, nullptr, false, true, false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(fake.presents, 3);
    EXPECT_EQ(pacer.presents, 3U);
    EXPECT_EQ(pacer.scan_ticks, 1U);
    EXPECT_TRUE(pacer.vga_scan);
    EXPECT_DOUBLE_EQ(pacer.deadline, due + pacer.period);
    // In the HD look the setting has no effect.
    fake.now = static_cast<std::uint64_t>(pacer.deadline) - 50 * kMs;
    pacer.end_tick(nullptr, nullptr, false, true, true);
    EXPECT_EQ(fake.presents, 3);
    EXPECT_EQ(pacer.scan_ticks, 1U);
}

TEST(TickPacing, QuickPresentsTurnVgaScanOffOnce) {
    FakeClock fake;
    fake.present_cost = 200'000;  // 0.2 ms: the renderer does not wait for the refresh
    TickPacer pacer = settled(fake);
    fake.now = static_cast<std::uint64_t>(pacer.deadline) - 30 * kMs;
    const double due = pacer.deadline;
    testing::internal::CaptureStderr();
    pacer.end_tick(nullptr, nullptr, false, true, false);
    pacer.end_tick(nullptr, nullptr, false, true, false);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "pacing: vsync appears refused — vga-scan off, timer pacing\n");
    EXPECT_FALSE(pacer.vga_scan);
    EXPECT_EQ(fake.presents, 3);
    EXPECT_EQ(pacer.scan_ticks, 1U);
    // The refused tick went on by the timer, and so did the next.
    EXPECT_DOUBLE_EQ(pacer.deadline, due + 2 * pacer.period);
    EXPECT_FALSE(fake.sleeps.empty());
}

// A present counts as not waiting when it returns within half the display's
// refresh period (at least 1.5 ms): a software present of a few milliseconds
// without vsync would otherwise re-present for the whole tick.
TEST(TickPacing, PresentsQuickerThanHalfARefreshDidNotWait) {
    struct Case {
        std::uint64_t cost;
        int refresh_hz;
        bool refused;
    };
    const Case cases[] = {
        {3 * kMs, 60, true},       // a slow copy without vsync
        {8 * kMs, 60, true},       //
        {9 * kMs, 60, false},      // more than half of 16.7 ms
        {6'900'000, 144, false},   // a 144 Hz refresh wait
        {3 * kMs, 144, true},      //
        {1'400'000, 1000, true},   // never below 1.5 ms
        {1'600'000, 1000, false},  //
        {16'666'667, 0, false},    // an unknown rate counts as 60 Hz
    };
    for (const Case& c : cases) {
        FakeClock fake;
        fake.present_cost = c.cost;
        PacerDisplay display = fake.display();
        display.refresh_hz = [&c](SDL_Renderer*) { return c.refresh_hz; };
        TickPacer pacer(fake, display);
        pacer.resync = false;
        fake.now = static_cast<std::uint64_t>(pacer.deadline) - 50 * kMs;
        testing::internal::CaptureStderr();
        pacer.end_tick(nullptr, nullptr, false, true, false);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(pacer.vga_scan, !c.refused) << c.cost << " ns at " << c.refresh_hz << " Hz";
    }
}

TEST(TickPacing, VgaScanLateTickResynchronises) {
    FakeClock fake;
    fake.present_cost = 16'666'667;
    TickPacer pacer = settled(fake);
    fake.now = static_cast<std::uint64_t>(pacer.deadline) + 150 * kMs;
    const std::uint64_t seen = fake.now;
    pacer.end_tick(nullptr, nullptr, false, true, false);
    EXPECT_EQ(fake.presents, 0);
    EXPECT_EQ(pacer.scan_ticks, 1U);
    EXPECT_NEAR(pacer.deadline, static_cast<double>(seen) + pacer.period, 0.01 * kMs);
}

}  // namespace
}  // namespace quorlix::presentation
