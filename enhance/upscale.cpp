/*
 * Picks a scaling method by profile name and factor, runs it and records the time taken. A call
 * checks the source, finds the profile's row in the table, takes the plan for the factor and runs
 * it, then adds the result to the caller's statistics. The size limits and method descriptions
 * come from the same table, so changing a plan there changes them too. Those statistics may be
 * shared between threads: the counters are atomics and the log has a mutex.
 */
#include "enhance/upscale.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>

#include "enhance/mmpx.h"
#include "enhance/omniscale.h"
#include "enhance/pixel_scalers.h"
#include "enhance/xbrz_adapter.h"

namespace quorlix::enhance {

namespace {

// Only one of the two function pointers is set; run_plan tells from it whether the scaler takes a
// factor.
constexpr Plan direct(std::string_view label, FixedScaler fn) {
    return {PlanKind::direct, label, fn, nullptr};
}
constexpr Plan direct_any(std::string_view label, AnyScaler fn) {
    return {PlanKind::direct, label, nullptr, fn};
}
// The function must be a 2x scaler, because run_plan gives its second pass a picture of 2 * w by 2
// * h.
constexpr Plan two_passes(std::string_view label, FixedScaler fn) {
    return {PlanKind::two_passes, label, fn, nullptr};
}
constexpr Plan no_3x_form(std::string_view label) {
    return {PlanKind::no_3x_form, label, nullptr, nullptr};
}

constexpr std::array<Plan, 5> all_nearest() {
    return {kNearest, kNearest, kNearest, kNearest, kNearest};
}

constexpr std::array<Plan, 5> all_direct(std::string_view label, AnyScaler fn) {
    return {direct_any(label, fn), direct_any(label, fn), direct_any(label, fn), direct_any(label, fn),
            direct_any(label, fn)};
}

// Does no size check of its own: the source must already be known to hold width * height * 4
// bytes. Bytes beyond those are dropped.
Rgba copy_of(RgbaView src, int width, int height) {
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4U;
    return Rgba(src.begin(), src.begin() + static_cast<std::ptrdiff_t>(bytes));
}

// Any case that breaks out of the switch, including a plan without its function, ends in the
// nearest-neighbour call at the bottom.
Rgba run_plan(const Scaler& row, std::size_t index, const Plan& plan, RgbaView src, int w, int h, int factor,
              UpscaleStats& stats) {
    switch (plan.kind) {
        case PlanKind::direct:
            if (plan.fixed != nullptr) {
                // The factor is not passed on, so a fixed scaler must sit in the table column that
                // matches its own enlargement.
                return plan.fixed(src, w, h);
            }
            if (plan.any != nullptr) {
                return plan.any(src, w, h, factor);
            }
            break;
        case PlanKind::two_passes:
            if (plan.fixed != nullptr) {
                const Rgba once = plan.fixed(src, w, h);
                // A 10x8 source becomes 20x16 and then 40x32. The first result stays alive until
                // the second pass has returned, as that pass reads it through a view.
                return plan.fixed(once, 2 * w, 2 * h);
            }
            break;
        case PlanKind::no_3x_form: {
            if (stats.first_note(index)) {
                std::fprintf(stderr, "quorlix: hd-profile '%.*s' has no 3x form; x3 uses Scale3x.\n",
                             static_cast<int>(row.name.size()), row.name.data());
            }
            return scale3x(src, w, h);
        }
        case PlanKind::nearest:
            break;
    }
    return nearest_scale(src, w, h, factor);
}

}  // namespace

// A row's position is also its bit number in UpscaleStats::first_note, so rows 32 apart would
// share one note.
const std::array<Scaler, 7> kScalers = {{
    {"native", true, all_nearest()},
    {"retro", true, all_nearest()},
    {"smooth",
     true,
     {direct("Scale2x", scale2x), direct("Scale3x", scale3x), two_passes("Scale2x", scale2x), kNearest,
      kNearest}},
    {"eagle",
     true,
     {direct("Eagle", eagle_2x), no_3x_form("Eagle"), two_passes("Eagle", eagle_2x), kNearest, kNearest}},
    {"xbrz", false, all_direct("xBRZ", xbrz_scale)},
    {"mmpx",
     true,
     {direct("MMPX", mmpx_2x), no_3x_form("MMPX"), two_passes("MMPX", mmpx_2x), kNearest, kNearest}},
    {"omniscale", false, all_direct("OmniScale", omniscale)},
}};

const std::vector<std::string>& supported_hd_profiles() {
    // A constant, built from the table on first use.
    static const std::vector<std::string> kProfiles = [] {
        std::vector<std::string> names;
        for (const Scaler& row : kScalers) {
            names.emplace_back(row.name);
        }
        return names;
    }();
    return kProfiles;
}

// find_scaler does not apply the alias, so callers convert the name first; "xbr" given straight to
// upscale_rgba with factor 2 throws.
std::string canonical_hd_profile(std::string_view name) {
    if (name == "xbr") {
        return "xbrz";
    }
    return std::string(name);
}

// On a miss `index` is left untouched. The returned pointer refers to the constant table, so
// nobody frees it.
const Scaler* find_scaler(std::string_view name, std::size_t* index) {
    for (std::size_t i = 0; i < kScalers.size(); ++i) {
        if (kScalers[i].name == name) {
            if (index != nullptr) {
                *index = i;
            }
            return &kScalers[i];
        }
    }
    return nullptr;
}

const Plan& plan_for(const Scaler& row, int factor) {
    // Keeps the subtraction below within the five slots: factor 4 gives slot 2, while factor 1
    // would wrap round to a huge index.
    if (factor < 2 || factor > 6) {
        return kNearest;
    }
    return row.plans[static_cast<std::size_t>(factor - 2)];
}

// "smooth" has nearest plans at 5 and 6 and so gets 4, while "xbrz" is direct at 6. The 4 is a
// floor, given even to "native", whose factor-4 plan is nearest.
int max_hd_scale(std::string_view name) {
    const Scaler* row = find_scaler(name);
    if (row == nullptr) {
        return 4;
    }
    if (plan_for(*row, 6).kind == PlanKind::direct) {
        return 6;
    }
    if (plan_for(*row, 5).kind == PlanKind::direct) {
        return 5;
    }
    return 4;
}

std::string describe_hd_scaler(std::string_view name, int factor) {
    // Tested before the name, so even an unknown profile is described as "none" at factor 1.
    if (factor <= 1) {
        return "none";
    }
    const Scaler* row = find_scaler(name);
    if (row == nullptr) {
        return "unsupported";
    }
    const Plan& plan = plan_for(*row, factor);
    switch (plan.kind) {
        case PlanKind::direct:
            return std::string(plan.label);
        case PlanKind::two_passes:
            return std::string(plan.label) + ", two passes";
        case PlanKind::no_3x_form:
            return "Scale3x (" + std::string(plan.label) + " has no 3x form)";
        case PlanKind::nearest:
            break;
    }
    return "nearest";
}

void UpscaleStats::add(const UpscaleCall& call) {
    double seen = ms_.load(std::memory_order_relaxed);
    // A failed exchange reloads `seen`, so the sum is formed again from the current total: if
    // another thread moves 5.0 to 7.0 first, this call adds to 7.0 and neither time is lost.
    while (!ms_.compare_exchange_weak(seen, seen + call.milliseconds, std::memory_order_relaxed)) {
    }
    // Time and count are separate atomics, so a reader may briefly see the new time with the old
    // count.
    calls_.fetch_add(1, std::memory_order_relaxed);
    if (log_enabled()) {
        std::lock_guard lock(log_mutex_);
        log_.push_back(call);
    }
}

void UpscaleStats::zero() {
    ms_.store(0.0, std::memory_order_relaxed);
    calls_.store(0, std::memory_order_relaxed);
}

std::vector<UpscaleCall> UpscaleStats::take_log() {
    std::lock_guard lock(log_mutex_);
    std::vector<UpscaleCall> taken;
    // Swapping takes the entries without copying them, which keeps the lock short for threads that
    // are logging.
    taken.swap(log_);
    return taken;
}

bool UpscaleStats::first_note(std::size_t index) {
    // One bit per table row, so concurrent callers print each note once.
    const std::uint32_t bit = 1U << (index % 32U);
    // fetch_or returns the bits as they were before: for row 3 (bit value 8) the first caller sees
    // 0 and gets true, later ones see 8 and get false.
    return (said_.fetch_or(bit, std::memory_order_relaxed) & bit) == 0;
}

Rgba upscale_rgba(RgbaView src, int width, int height, int factor, std::string_view profile,
                  UpscaleStats& stats) {
    const auto start = std::chrono::steady_clock::now();
    Rgba out;
    // An empty picture skips the source and profile checks, yet is still counted below.
    if (width > 0 && height > 0) {
        require_picture(src, width, height, factor, "upscale_rgba");
        if (factor == 1) {
            out = copy_of(src, width, height);
        } else {
            std::size_t index = 0;
            const Scaler* row = find_scaler(profile, &index);
            if (row == nullptr) {
                throw std::invalid_argument("upscale_rgba: unsupported HD profile '" + std::string(profile) +
                                            "'");
            }
            // Factors of 0 or less also come this way, so they need a known profile; plan_for
            // gives them kNearest, and nearest_scale then copies the source.
            out = run_plan(*row, index, plan_for(*row, factor), src, width, height, factor, stats);
        }
    }
    const auto stop = std::chrono::steady_clock::now();
    const double ms =
        static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(stop - start).count()) /
        1'000'000.0;
    stats.add({width, height, factor, ms});
    return out;
}

}  // namespace quorlix::enhance
