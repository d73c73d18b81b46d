// The level loop's pacing played against simulated displays: the tick
// pacer and the vsync-paced sub-frames on one fake clock, the way a turn
// calls them (the tick's work, the sub-frames up to the tick's deadline, the
// pacer's end of tick).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <random>

#include "presentation/level/smooth_motion.h"
#include "presentation/render/tick_pacer.h"

namespace quorlix::presentation {
namespace {

constexpr std::uint64_t kMHz = 1'000'000;  // a counter of microseconds
constexpr double kTicksPerSecond = 1193182.0 / 65536.0;

struct SimDisplay {
    const char* name;
    double refresh_hz;
    double draw_ms;       // drawing a sub-frame before its present waits for the refresh
    double draw_jitter;   // up to this much more, at random
    double work_ms;       // the tick's game step and composition
    double work_jitter;   //
    double vsync_jitter;  // the refresh itself early or late by up to this much
    int late_at_most = 0;  // ticks past their deadline before the forecast has learnt the jitter
};

// One clock in microseconds for the pacer and the sub-frames; a present
// draws, then waits for the next refresh of the simulated display.
struct Simulation {
    explicit Simulation(const SimDisplay& d) : display(d), rng(1991) {}

    SimDisplay display;
    std::mt19937 rng;
    std::uint64_t now = 3 * kMHz + 12'345;

    double uniform(double high) { return std::uniform_real_distribution<double>(0.0, high)(rng); }
    void advance_ms(double ms) { now += static_cast<std::uint64_t>(std::llround(ms * 1000.0)); }
    double now_ms() const { return static_cast<double>(now) / 1000.0; }

    void present() {
        advance_ms(display.draw_ms + uniform(display.draw_jitter));
        const double period = 1000.0 / display.refresh_hz;
        const double next = std::ceil(now_ms() / period) * period + uniform(display.vsync_jitter);
        if (next > now_ms()) advance_ms(next - now_ms());
    }

    // The pacer's clock: a reading costs a microsecond and sleeps end late.
    class PacerSim final : public Clock {
    public:
        explicit PacerSim(Simulation& sim) : sim_(sim) {}
        std::uint64_t counter() const override { return sim_.now++; }
        std::uint64_t frequency() const override { return kMHz; }
        std::uint32_t ticks_ms() const override { return static_cast<std::uint32_t>(sim_.now / 1000); }
        void delay(std::uint32_t ms) const override { sim_.advance_ms(ms + sim_.uniform(0.9)); }
        std::tm local_time() const override { return {}; }

    private:
        Simulation& sim_;
    };
    static PacerDisplay no_display() {
        PacerDisplay d;
        d.present = [](SDL_Renderer*, SDL_Texture*) {};
        return d;
    }

    // The sub-frames' clock: readings cost nothing and waits end on time.
    class PaceSim final : public Clock {
    public:
        explicit PaceSim(Simulation& sim) : sim_(sim) {}
        std::uint64_t counter() const override { return sim_.now; }
        std::uint64_t frequency() const override { return kMHz; }
        std::uint32_t ticks_ms() const override { return static_cast<std::uint32_t>(sim_.now / 1000); }
        void delay(std::uint32_t ms) const override { sim_.advance_ms(ms); }
        std::tm local_time() const override { return {}; }

    private:
        Simulation& sim_;
    };
};

struct Paced {
    int ticks = 0;
    int late = 0;           // ticks whose last present ended past their deadline
    double seconds = 0.0;   // from the first tick's start to the last's
    double presents = 0.0;  // per tick
};

// `ticks` turns as the play loop makes them; `stall_at` makes one tick's
// work take `stall_ms`.
Paced play(Simulation& sim, int ticks, int stall_at = -1, double stall_ms = 0.0) {
    const Simulation::PacerSim pacer_clock(sim);
    TickPacer pacer(pacer_clock, Simulation::no_display());
    PresentForecast forecast(1000.0 / sim.display.refresh_hz);
    const Simulation::PaceSim clock(sim);
    Paced run;
    std::uint64_t first_start = 0;
    std::uint64_t last_start = 0;
    int presents = 0;
    for (int tick = 0; tick < ticks; ++tick) {
        last_start = sim.now;
        if (tick == 0) first_start = sim.now;
        sim.advance_ms(sim.display.work_ms + sim.uniform(sim.display.work_jitter));
        if (tick == stall_at) sim.advance_ms(stall_ms);
        const double deadline_ms = pacer.tick_deadline_ms();
        const VsyncTick done = pace_vsync_subframes(deadline_ms, 55, forecast, false, 4, clock,
                                                    [&sim](int, float) { sim.present(); });
        presents += done.presents;
        note_tick_overrun(forecast, done, sim.now_ms(), deadline_ms);
        if (sim.now_ms() > deadline_ms) ++run.late;
        pacer.end_tick(nullptr, nullptr, true, false, true);
    }
    run.ticks = ticks;
    run.seconds = static_cast<double>(last_start - first_start) / kMHz;
    run.presents = static_cast<double>(presents) / ticks;
    return run;
}

TEST(SubframeGrid, TicksStayOnTheGridWhateverTheRefresh) {
    const SimDisplay displays[] = {
        {"60 Hz", 60.0, 3.0, 0.0, 2.0, 0.0, 0.0},
        {"a software renderer's 16 ms refresh", 62.5, 3.0, 0.0, 2.0, 0.0, 0.0},
        {"75 Hz", 75.0, 3.0, 0.0, 2.0, 0.0, 0.0},
        {"144 Hz", 144.0, 2.0, 0.0, 2.0, 0.0, 0.0},
        {"a slow present: two refreshes each", 60.0, 20.0, 0.0, 2.0, 0.0, 0.0},
        {"30 Hz", 30.0, 3.0, 0.0, 2.0, 0.0, 0.0},
        {"60 Hz with jitter everywhere", 60.0, 2.0, 12.0, 1.0, 8.0, 0.5},
        {"144 Hz with jitter", 144.0, 1.0, 3.0, 1.0, 8.0, 0.3},
        // A refresh waited for by sleeping (the software renderer's, the cpu
        // path's) wakes late by a varying amount that the durations between
        // two late wakes do not show; the forecast spares the overruns it has
        // seen (without that, 4 ticks here are late).
        {"a 16 ms refresh waited for by a sleep", 62.5, 3.0, 0.0, 2.0, 0.0, 6.0, 2},
    };
    for (const SimDisplay& d : displays) {
        SCOPED_TRACE(d.name);
        Simulation sim(d);
        const Paced run = play(sim, 1001);
        EXPECT_LE(run.late, d.late_at_most);
        // 1000 periods from the first tick's start to the last's.
        EXPECT_NEAR((run.ticks - 1) / run.seconds, kTicksPerSecond, 0.01);
        EXPECT_GE(run.presents, 1.0);
        if (d.draw_jitter == 0.0 && d.draw_ms * d.refresh_hz < 1000.0) {
            // As many presents as refreshes in a tick, less at most one.
            const double refreshes = kTicksPerSecond > 0 ? d.refresh_hz / kTicksPerSecond : 0.0;
            EXPECT_LE(run.presents, refreshes + 0.01);
            EXPECT_GE(run.presents, refreshes - 1.0);
        }
    }
}

// At 60 Hz a tick holds three or four refreshes: with a quick step the
// presents follow the refresh, 3 or 4 as the phase drifts, never more and
// never the strict 4-then-3 of a loop that stops only after the present that
// crossed the tick.
TEST(SubframeGrid, SixtyHertzGivesThreeOrFourPresentsATick) {
    Simulation sim({"60 Hz", 60.0, 0.5, 0.0, 0.5, 0.0, 0.0});
    const Simulation::PacerSim pacer_clock(sim);
    TickPacer pacer(pacer_clock, Simulation::no_display());
    PresentForecast forecast(1000.0 / 60.0);
    const Simulation::PaceSim clock(sim);
    int counts[6] = {};
    for (int tick = 0; tick < 300; ++tick) {
        sim.advance_ms(0.5);
        const VsyncTick done = pace_vsync_subframes(pacer.tick_deadline_ms(), 55, forecast, false, 4, clock,
                                                    [&sim](int, float) { sim.present(); });
        ASSERT_LT(done.presents, 6);
        ++counts[done.presents];
        pacer.end_tick(nullptr, nullptr, true, false, true);
    }
    EXPECT_EQ(counts[3] + counts[4], 300);
    EXPECT_GT(counts[3], counts[4]) << "3.3 refreshes a tick";
    EXPECT_GT(counts[4], 30);
}

// A stall of more than two periods starts a new grid: the stalled tick is
// late, the ticks after it are not, and the missed ticks are not caught up.
TEST(SubframeGrid, AfterALongStallANewGridStarts) {
    Simulation sim({"60 Hz", 60.0, 3.0, 0.0, 2.0, 0.0, 0.0});
    const Paced run = play(sim, 401, 200, 400.0);
    EXPECT_EQ(run.late, 1);
    // 399 periods, and the stalled tick's 400 ms with its work and one present.
    EXPECT_NEAR(run.seconds, 399.0 / kTicksPerSecond + 0.41, 0.02);
}

}  // namespace
}  // namespace quorlix::presentation
