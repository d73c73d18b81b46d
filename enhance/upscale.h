// HD profiles and `upscale_rgba`, the one entry through which every HD path
// enlarges an RGBA picture by a whole factor.
//
// `kScalers` holds one row per profile name with a plan for each factor 2..6;
// any other factor enlarges with nearest-neighbour copies. Every call adds its
// time to the counters of an `UpscaleStats` its caller's owner holds, read by
// the frame statistics, and, while that object's log is on, an entry to the
// log read by the present-gap trace.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "enhance/picture.h"

namespace quorlix::enhance {

// A scaler with its own fixed factor (2 or 3).
using FixedScaler = Rgba (*)(RgbaView src, int w, int h);
// A scaler that works at any whole factor.
using AnyScaler = Rgba (*)(RgbaView src, int w, int h, int factor);

enum class PlanKind : int {
    direct = 0,      // one call of the plan's scaler
    two_passes = 1,  // the plan's 2x scaler applied twice
    no_3x_form = 2,  // the profile has no 3x method; Scale3x stands in
    nearest = 3,
};

struct Plan {
    PlanKind kind = PlanKind::nearest;
    std::string_view label = "nearest";
    FixedScaler fixed = nullptr;
    AnyScaler any = nullptr;
};

struct Scaler {
    std::string_view name;
    // The HD asset cache puts back the nearest source pixel's alpha after
    // upscaling a picture with transparent pixels.
    bool alpha_from_nearest = false;
    // For the factors 2, 3, 4, 5 and 6 in that order.
    std::array<Plan, 5> plans{};
};

inline constexpr Plan kNearest{PlanKind::nearest, "nearest", nullptr, nullptr};

// "native", "retro", "smooth", "eagle", "xbrz", "mmpx", "omniscale".
extern const std::array<Scaler, 7> kScalers;

// The profile names in table order; built once, never changes.
const std::vector<std::string>& supported_hd_profiles();

// "xbr" is the one accepted alias: it becomes "xbrz". Other names are kept.
std::string canonical_hd_profile(std::string_view name);

// The row named exactly `name` (case-sensitive, no alias), or null. `index`
// receives its row number when given.
const Scaler* find_scaler(std::string_view name, std::size_t* index = nullptr);

// The row's plan for factor 2..6, `kNearest` for any other factor.
const Plan& plan_for(const Scaler& row, int factor);

// The largest HD scale a profile supports: 6 when its factor-6 plan is direct,
// else 5 when its factor-5 plan is, else 4 (also for an unknown name).
int max_hd_scale(std::string_view name);

// "none", "unsupported", a method label such as "Scale2x", "Scale2x, two
// passes", "Scale3x (Eagle has no 3x form)" or "nearest".
std::string describe_hd_scaler(std::string_view name, int factor);

struct UpscaleCall {
    int width = 0;
    int height = 0;
    int factor = 0;
    double milliseconds = 0.0;
};

// What the upscaler did for one owner: milliseconds and calls since the owner
// last zeroed them, the call log while it is on, and which profiles have
// printed their Scale3x note (once per profile per owner). Any thread may
// upscale into it while another reads or takes.
class UpscaleStats {
public:
    UpscaleStats() = default;
    UpscaleStats(const UpscaleStats&) = delete;
    UpscaleStats& operator=(const UpscaleStats&) = delete;

    void add(const UpscaleCall& call);

    double milliseconds() const { return ms_.load(std::memory_order_relaxed); }
    std::uint64_t calls() const { return calls_.load(std::memory_order_relaxed); }
    // Zeroes the milliseconds and the call count; the log is left as it is.
    void zero();

    // The call log, off at start.
    void set_log_enabled(bool on) { log_on_.store(on, std::memory_order_relaxed); }
    bool log_enabled() const { return log_on_.load(std::memory_order_relaxed); }
    // Every logged call since the last take, oldest first; leaves the log empty.
    std::vector<UpscaleCall> take_log();

    // True for the first call with row `index` of `kScalers`, false after.
    bool first_note(std::size_t index);

private:
    std::atomic<double> ms_{0.0};
    std::atomic<std::uint64_t> calls_{0};
    std::atomic<bool> log_on_{false};
    std::atomic<std::uint32_t> said_{0};
    std::mutex log_mutex_;
    std::vector<UpscaleCall> log_;
};

// Enlarges `src` (width x height RGBA pixels) by `factor` with the profile's
// plan, counting the call in `stats`. Factor 1 copies without looking the name
// up; factor 0 or less copies too. A zero or negative width or height gives an
// empty picture. Throws std::invalid_argument for a profile outside the table
// (factor other than 1) and for a source smaller than width * height * 4 bytes;
// a call that throws is not counted.
Rgba upscale_rgba(RgbaView src, int width, int height, int factor, std::string_view profile,
                  UpscaleStats& stats);

}  // namespace quorlix::enhance
