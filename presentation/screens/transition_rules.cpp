/*
 * Decides how a screen change is shown and computes, as plain numbers, where each frame of a fade
 * or slide stands. Apart from the trunk descent, changes that fade_forced accepts become a fade or
 * a secret slide, and the rest scroll. slide_plan gives a slide's length in frames,
 * timed_slide_progress turns elapsed time into a fraction, and slide_offsets turns a fraction into
 * picture positions. The secret exit adds the player's own path, set up by make_secret_slide and
 * read through SecretSlide::point. Nothing here keeps state between calls.
 */
#include "presentation/screens/transition_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace quorlix::presentation {

namespace {

constexpr std::uint32_t kSmoothDelayMs = 16;
constexpr std::uint32_t kTimedFadeMs = 592;
constexpr int kSecretEnterSlide = 12;
constexpr int kSecretExitSlide = 30;
constexpr int kSecretExitArc = 26;
constexpr int kSmoothScroll = 36;
constexpr int kClassicScroll = 12;
// The exit arc starts on the arrival screen's bottom edge and rises up to
// 30 pixels above the straight line at its middle.
constexpr int kArcBaseY = 185;
constexpr double kArcBulge = 120.0;

bool fade_forced(const TransitionInput& in) {
    const bool adjacent = std::abs(in.before.screen - in.after.screen) == 1;
    // Quirk: level 7's bridge ends at the 12-13 seam, whose screens do not join (leaving 12 lands the
    // player on 13 at (48, 130)); the enhanced look fades there instead of scrolling.
    const bool level7_seam =
        in.enhanced && in.level == 7 && adjacent && std::min(in.before.screen, in.after.screen) == 12;
    return in.warp || in.force_fade || level7_seam || in.before.cave_or_secret() || in.after.cave_or_secret();
}

}  // namespace

char scroll_direction(int dx, int dy) {
    // Crossing an edge puts the player at the opposite side, so the signs run against the travel:
    // x 300 to x 10 gives dx -290 and 'R'. Equal distances count as horizontal, and no move at all
    // gives 'L'.
    if (std::abs(dx) < std::abs(dy)) return dy < 0 ? 'D' : 'U';
    return dx < 0 ? 'R' : 'L';
}

TransitionChoice choose_transition(const TransitionInput& in) {
    TransitionChoice choice;
    // Quirk: on level 3 the player leaves screen 17 for 18 riding the trunk down the shaft.
    if (in.level == 3 && in.before.screen == 17 && in.after.screen == 18) {
        // Decided before the forced fades, so neither a warp nor a fade request can replace the
        // descent; kind stays none.
        choice.descent = true;
        return choice;
    }
    if (fade_forced(in)) {
        // The other side must be neither cave nor secret: a change from a cave or another secret
        // room into a secret room still fades.
        if (in.enhanced && in.after.in_secret && !in.before.cave_or_secret()) {
            choice.kind = TransitionKind::secret_enter;
        } else if (in.enhanced && in.before.in_secret && !in.after.cave_or_secret()) {
            choice.kind = TransitionKind::secret_exit;
        } else {
            choice.kind = TransitionKind::fade;
        }
        return choice;
    }
    choice.kind = TransitionKind::scroll;
    choice.dir = scroll_direction(in.after.x - in.before.x, in.after.y - in.before.y);
    const bool adjacent = std::abs(in.before.screen - in.after.screen) == 1;
    choice.panorama = !in.after.cave_or_secret() && in.before.screen < 100 && in.after.screen < 100 &&
                      adjacent && (choice.dir == 'L' || choice.dir == 'R');
    return choice;
}

std::uint32_t transition_delay_ms(bool smooth, std::uint32_t tick_ms) {
    return smooth ? kSmoothDelayMs : tick_ms;
}

bool timed_transition(bool smooth, bool unthrottled) {
    return smooth && !unthrottled;
}

int counted_fade_steps(bool smooth) {
    return smooth ? 36 : 18;
}

double timed_fade_ramp(std::uint32_t elapsed_ms) {
    if (elapsed_ms >= kTimedFadeMs) return 1.0;
    return static_cast<double>(elapsed_ms) / kTimedFadeMs;
}

SlidePlan slide_plan(TransitionKind kind, bool smooth) {
    switch (kind) {
        case TransitionKind::secret_enter:
            return {kSecretEnterSlide, 0};
        case TransitionKind::secret_exit:
            return {kSecretExitSlide, kSecretExitArc};
        default:
            return {smooth ? kSmoothScroll : kClassicScroll, 0};
    }
}

double timed_slide_progress(std::uint32_t elapsed_ms, std::uint32_t total_ms, int total_frames) {
    // A total_ms of 0 also ends here, since no elapsed time is below it, so the division that
    // follows has a divisor above zero.
    if (elapsed_ms >= total_ms || total_frames <= 0) return 1.0;
    // The floor makes even the first picture move: with 36 frames, 0 ms gives 1/36.
    return std::max(static_cast<double>(elapsed_ms) / total_ms, 1.0 / total_frames);
}

SlideOffsets slide_offsets(TransitionKind kind, char dir, int width, int height, double a) {
    // Truncated once and used for both pictures, so they stay exactly one screen apart: height 200
    // at a = 0.25 gives 50, and a secret exit puts the old picture at y 50 and the new one at
    // -150.
    const int down = static_cast<int>(height * a);
    const int across = static_cast<int>(width * a);
    if (kind == TransitionKind::secret_exit) return {0, down, 0, down - height};
    if (kind == TransitionKind::secret_enter || dir == 'D') return {0, -down, 0, height - down};
    if (dir == 'L') return {across, 0, across - width, 0};
    if (dir == 'R') return {-across, 0, width - across, 0};
    return {0, down, 0, down - height};
}

SecretSlide::Point SecretSlide::point(double pos, double arc_divisor) const {
    if (pos <= slide_frames) {
        // Runs y from -15 to 185 in step with a 200-pixel slide: halfway the incoming picture
        // stands at -100 and the player at 85.
        const double a = std::min(pos / slide_frames, 1.0);
        return {start_x, static_cast<int>(std::lround((a - 1.0) * 200.0)) + kArcBaseY};
    }
    // The cap at 1 ends the arc exactly on (end_x, end_y). For end_y 145 the middle lies at 165 on
    // the straight line, less 30 for the bulge, so y is 135.
    const double t = std::min((pos - slide_frames) / arc_divisor, 1.0);
    const int x = static_cast<int>(std::lround((end_x - start_x) * t + start_x));
    const int y =
        static_cast<int>(std::lround(-kArcBulge * t * (1.0 - t) + (end_y - kArcBaseY) * t + kArcBaseY));
    return {x, y};
}

SecretSlide make_secret_slide(TransitionKind kind, int start_x, int end_x, int end_y, bool facing_left) {
    const SlidePlan plan = slide_plan(kind, false);
    SecretSlide slide;
    slide.slide_frames = plan.slide;
    slide.arc_frames = plan.arc;
    slide.start_x = start_x;
    slide.end_x = end_x;
    slide.end_y = end_y;
    slide.mirrored = end_x < start_x || (end_x == start_x && facing_left);
    return slide;
}

SlideLogLine secret_slide_log_line(const SecretSlide& slide, int frame, SecretSlide::Point p) {
    SlideLogLine line{};
    std::snprintf(
        line.text, sizeof line.text,
        "{\"trans\":%d,\"f2\":%d,\"of\":%d,\"px\":%d,\"py\":%d,\"resx\":%d,\"resy\":%d,\"exitx\":%d}\n",
        static_cast<int>(TransitionKind::secret_exit), frame, slide.slide_frames + slide.arc_frames, p.x, p.y,
        slide.end_x, slide.end_y, slide.start_x);
    return line;
}

}  // namespace quorlix::presentation
