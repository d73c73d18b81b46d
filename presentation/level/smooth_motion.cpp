/*
 * Works out how a tick is split into sub-frames and where things stand in each.
 * `LogicPositions::capture` keeps the end positions, and `interpolate_positions` then writes
 * in-between ones into a copy of the state for each t that a pacing loop passes to its draw
 * callback. The timer loop has a fixed count and waits between draws; the vsync loop goes on while
 * the forecast still expects a present to fit. Neither loop knows what is drawn, and both take
 * time only from the given clock.
 */
#include "presentation/level/smooth_motion.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "formats/whole_number.h"

namespace quorlix::presentation {

namespace {

constexpr std::int32_t kSnapDistance = 16;

// The difference is taken in 64 bits, so values at opposite ends of the 32-bit range cannot
// overflow. A move of exactly 16 still slides; 17 snaps.
bool within(std::int32_t previous, std::int32_t current) {
    return std::llabs(static_cast<long long>(current) - previous) <= kSnapDistance;
}

// One axis of a group: the int placed and its float copy.
void place(std::int32_t previous, std::int32_t end, float t, bool slide, std::int32_t& value, float& copy) {
    if (slide) {
        value = lerp_int(previous, end, t);
        copy = lerp_float(previous, end, t);
    } else {
        value = end;
        copy = static_cast<float>(end);
    }
}

void place_pair(std::int32_t px, std::int32_t py, const LogicPositions::Pair& end, float t, bool snap,
                std::int32_t& x, std::int32_t& y, float& fx, float& fy) {
    // Both axes decide together: a move of 20 in x and 4 in y puts both at the end, so a jump is
    // never half slid.
    const bool slide = !snap && within(px, end.x) && within(py, end.y);
    place(px, end.x, t, slide, x, fx);
    place(py, end.y, t, slide, y, fy);
}

void place_one(std::int32_t previous, std::int32_t end, float t, bool snap, std::int32_t& value,
               float& copy) {
    place(previous, end, t, !snap && within(previous, end), value, copy);
}

}  // namespace

int subframe_count(int requested, int refresh_hz) {
    if (requested >= 1 && requested <= 12) return requested;
    // At 60 Hz the quotient 3.33 rounds to 3 and gives 4; 81 Hz is 4.5, rounds to 5 and gives 5.
    return std::lround(static_cast<double>(refresh_hz) / 18.0) >= 5 ? 5 : 4;
}

SubframeSetup subframe_setup(const char* env_value, int configured, int refresh_hz) {
    SubframeSetup setup;
    const std::optional<int> from_env =
        env_value != nullptr ? formats::parse_whole_number(env_value) : std::nullopt;
    // A number that parses wins over the configured one even outside 1 to 12; `subframe_count`
    // then falls back to the refresh rate.
    const int requested = from_env.value_or(configured);
    setup.count = subframe_count(requested, refresh_hz);
    setup.explicit_count = from_env.has_value() || (configured >= 1 && configured <= 12);
    return setup;
}

int refresh_or_default(std::optional<int> reported) {
    return reported && *reported > 0 ? *reported : 60;
}

std::int32_t lerp_int(std::int32_t previous, std::int32_t current, float t) {
    // Rounds the step, not the sum, so motion is symmetric: from 10 to 13 at 0.5 the step 1.5
    // becomes 2 and gives 12, from 10 to 7 it gives 8.
    const double step = (static_cast<double>(current) - previous) * static_cast<double>(t);
    return static_cast<std::int32_t>(previous + static_cast<std::int64_t>(std::llround(step)));
}

float lerp_float(std::int32_t previous, std::int32_t current, float t) {
    // The subtraction is done in 32 bits, so the inputs must be close together; `place` calls this
    // only for values at most 16 apart.
    return static_cast<float>(previous) + static_cast<float>(current - previous) * t;
}

LogicPositions LogicPositions::capture(const core::SystemsState& s) {
    LogicPositions p;
    p.player = s.player();
    // Entities are kept in list order, because `interpolate_positions` pairs them with the state's
    // by index.
    p.entities.reserve(s.entities.size());
    for (const core::Entity& e : s.entities)
        p.entities.push_back({e.x, e.y, e.track_y, e.carry_x, e.carry_y, e.lift});
    p.hazard = {s.hazard_x, s.hazard_y};
    p.fireball = {s.fireball_x, s.fireball_y};
    p.glider = {s.glider_x, s.glider_y};
    p.lost_glider = {s.lost_glider_x, s.lost_glider_y};
    for (std::size_t k = 0; k < p.popups.size(); ++k)
        p.popups[k] = {s.score_popups[k].x, s.score_popups[k].y};
    return p;
}

// Reads the start from the prev fields and the target from `end` and writes neither, so it can run
// repeatedly on one copy without errors adding up. Groups that are inactive are skipped and keep
// their values.
void interpolate_positions(core::SystemsState& s, const LogicPositions& end, float t, bool snap,
                           float& player_fx, float& player_fy) {
    place_pair(s.prev_x, s.prev_y, {end.player.x, end.player.y}, t, snap, s.x, s.y, player_fx, player_fy);
    if (s.soul_step != 0) {
        // Only the int offsets are wanted here; the float copies are dropped.
        float unused_x = 0.0F;
        float unused_y = 0.0F;
        place_pair(s.prev_sprite_dx, s.prev_sprite_dy, {end.player.sprite_dx, end.player.sprite_dy}, t, snap,
                   s.sprite_dx, s.sprite_dy, unused_x, unused_y);
    }
    for (std::size_t i = 0; i < s.entities.size() && i < end.entities.size(); ++i) {
        core::Entity& e = s.entities[i];
        const LogicPositions::Ent& v = end.entities[i];
        place_pair(e.prev_x, e.prev_y, {v.x, v.y}, t, snap, e.x, e.y, e.smooth.x, e.smooth.y);
        place_one(e.prev_track_y, v.track_y, t, snap, e.track_y, e.smooth.track_y);
        place_pair(e.prev_carry_x, e.prev_carry_y, {v.carry_x, v.carry_y}, t, snap, e.carry_x, e.carry_y,
                   e.smooth.carry_x, e.smooth.carry_y);
        place_one(e.prev_lift, v.lift, t, snap, e.lift, e.smooth.lift);
    }
    if (s.fireball_dir != 0) {
        place_pair(s.prev_fireball_x, s.prev_fireball_y, end.fireball, t, snap, s.fireball_x, s.fireball_y,
                   s.smooth.fireball_x, s.smooth.fireball_y);
    }
    place_pair(s.prev_glider_x, s.prev_glider_y, end.glider, t, snap, s.glider_x, s.glider_y,
               s.smooth.glider_x, s.smooth.glider_y);
    if (s.lost_glider == 1) {
        place_pair(s.prev_lost_glider_x, s.prev_lost_glider_y, end.lost_glider, t, snap, s.lost_glider_x,
                   s.lost_glider_y, s.smooth.lost_glider_x, s.smooth.lost_glider_y);
    }
    if (s.hazard_dir != 0) {
        place_pair(s.prev_hazard_x, s.prev_hazard_y, end.hazard, t, snap, s.hazard_x, s.hazard_y,
                   s.smooth.hazard_x, s.smooth.hazard_y);
    }
    for (std::size_t k = 0; k < s.score_popups.size(); ++k) {
        core::ScorePopup& p = s.score_popups[k];
        if (p.active == 0) continue;
        place_pair(p.prev_x, p.prev_y, end.popups[k], t, snap, p.x, p.y, p.smooth.x, p.smooth.y);
    }
}

void pace_timer_subframes(int subframes, int frame_ms, bool unthrottled, const Clock& clock,
                          const std::function<void(int, float)>& draw) {
    const int n = std::max(subframes, 1);
    // Whole milliseconds, rounded down: 55 ms in 4 sub-frames gives steps of 13. The lower bound
    // of 1 on the count keeps the division valid.
    const std::uint32_t step = static_cast<std::uint32_t>(std::max(frame_ms, 0) / n);
    for (int i = 1; i <= n; ++i) {
        const std::uint32_t started = clock.ticks_ms();
        draw(i, std::min(1.0F, static_cast<float>(i) / static_cast<float>(n)));
        if (i == n || unthrottled) continue;
        // Unsigned subtraction stays right when the tick counter wraps. The test below keeps the
        // remaining wait from going under zero.
        const std::uint32_t elapsed = clock.ticks_ms() - started;
        if (elapsed < step) clock.delay(step - elapsed);
    }
}

void note_tick_overrun(PresentForecast& forecast, const VsyncTick& tick, double now, double deadline_ms) {
    if (tick.presents > 1) forecast.note_overrun(now - deadline_ms);
}

VsyncTick pace_vsync_subframes(double deadline_ms, int frame_ms, PresentForecast& forecast,
                               bool explicit_count, int subframes, const Clock& clock,
                               const std::function<void(int, float)>& draw) {
    VsyncTick tick;
    const double start = clock.counter_ms();
    for (int i = 0;; ++i) {
        const double began = clock.counter_ms();
        const double elapsed = began - start;
        // With `frame_ms` 0 the test fails at once and t is 1, so the division never sees a zero.
        const float t = elapsed < static_cast<double>(frame_ms)
                            ? static_cast<float>(elapsed / static_cast<double>(frame_ms))
                            : 1.0F;
        draw(i + 1, t);
        ++tick.presents;
        const double now = clock.counter_ms();
        forecast.note(now - began);
        // Overwritten by each present, so the last one decides.
        tick.late = now > deadline_ms;
        // Stop before a present that would end past the deadline: the tick
        // then waits out its slack and the next one starts on the grid.
        if (!forecast.fits(now, deadline_ms)) break;
        // Ends the loop at i = 63, the 64th present. This and the next limit are tested after
        // drawing, so even a count of 0 draws once.
        if (i > 62) break;
        if (explicit_count && i + 1 >= subframes) break;
    }
    return tick;
}

}  // namespace quorlix::presentation
