/*
 * Turns two native pictures into a fade or slide over the wide canvas, and pans a window along a
 * strip four screens wide. For fades and slides a short-lived player holds one work frame that is
 * refilled, presented, dumped and paced for each step; a false result from pacing unwinds the
 * whole transition. The pan has its own loop and reads straight from the upscaled strip without a
 * work frame. Both spread upscaling over their frames, and the small pure functions for targets,
 * window positions and reach decide how much is due. Progress comes either from the clock or from
 * a frame count, depending on the smooth and unthrottled settings.
 */
#include "presentation/screens/wide_transition.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "enhance/partial_upscale.h"
#include "enhance/upscale.h"
#include "presentation/render/sprite_blit.h"
#include "presentation/render/widescreen_presenter.h"
#include "presentation/render/ws_rules.h"
#include "presentation/screens/fade.h"

namespace quorlix::presentation {

namespace {

constexpr int kGameWidth = 320;
constexpr int kGameHeight = 200;
// The smallest batch of columns worth upscaling in one fade frame; only the batch that reaches the
// right edge may be smaller.
constexpr int kMinColumns = 48;
// The object sheet's sprite of the player in mid-jump, and the wide arc's divisor.
constexpr std::size_t kArcSprite = 3;
// Passed to the arc together with the slide position in steps, not with the 0 to 1 progress.
constexpr double kWideArcDivisor = 26.0;

// Copies a `width` x `height` picture into `dst` (same size) at (x, y), clipped.
void paste(enhance::Rgba& dst, enhance::RgbaView src, int width, int height, int x, int y) {
    // The visible part is worked out in destination columns and then shifted back into the source.
    // At x = -100 and width 640, columns 0 to 539 are written from source columns 100 to 639. A
    // picture wholly off to one side returns here; one wholly above or below leaves the row loop
    // empty.
    const int x0 = std::max(0, x);
    const int x1 = std::min(width, x + width);
    if (x0 >= x1) return;
    const int y0 = std::max(0, y);
    const int y1 = std::min(height, y + height);
    const std::size_t run = static_cast<std::size_t>(x1 - x0) * 4U;
    for (int row = y0; row < y1; ++row) {
        const std::size_t from = (static_cast<std::size_t>(row - y) * width + (x0 - x)) * 4U;
        const std::size_t to = (static_cast<std::size_t>(row) * width + x0) * 4U;
        std::memcpy(dst.data() + to, src.data() + from, run);
    }
}

// The player of one wide transition: its upscaled pictures, its work frame
// and the presenter's warmer.
class WidePlayer {
public:
    // The shell, presenter and scene are held by reference, so the player must not outlive the
    // call that made it. A scale below 1 counts as 1, which keeps every buffer size nonzero for a
    // nonempty canvas.
    WidePlayer(TransitionShell& shell, WidescreenPresenter& wide, const TransitionScene& scene)
        : shell_(shell),
          wide_(wide),
          scene_(scene),
          n_(wide.canvas_width),
          m_(std::max(1, shell.values().scale)) {
        // Every frame writes all of it: a fade frame each pixel, a slide
        // frame the two pictures and black around them.
        work_.resize(static_cast<std::size_t>(n_) * m_ * kGameHeight * m_ * 4U);
    }

    // Expects a picture of exactly n_ x 200 RGBA pixels; play_transition_wide checks the sizes
    // before it gets here.
    enhance::Rgba upscale(const std::vector<std::uint8_t>& native) const {
        return enhance::upscale_rgba(native, n_, kGameHeight, m_, profile(), wide_.surface.services.upscale);
    }

    // Does nothing without a warmer. A finished warmer is dropped at once, so the later frames of
    // the transition pass straight through.
    void warm(double p) {
        if (!wide_.warmer) return;
        wide_.warmer->advance(p >= 1.0 ? 1.0 : wide_warm_progress(p));
        if (wide_.warmer->done()) wide_.warmer.reset();
    }

    // The two pictures at their offsets (game pixels).
    void compose(const enhance::Rgba& out, const enhance::Rgba& in, const SlideOffsets& at) {
        // Offsets are scaled by m_, so the pictures move in whole game pixels. The black fill
        // needs both rectangles because the work frame still holds the previous step. The incoming
        // picture is pasted last and wins wherever the two overlap.
        const int w = n_ * m_;
        const int h = kGameHeight * m_;
        fill_black_around(work_, w, h, pasted_rect(w, h, w, h, at.out_x * m_, at.out_y * m_),
                          pasted_rect(w, h, w, h, at.in_x * m_, at.in_y * m_));
        paste(work_, out, n_ * m_, kGameHeight * m_, at.out_x * m_, at.out_y * m_);
        paste(work_, in, n_ * m_, kGameHeight * m_, at.in_x * m_, at.in_y * m_);
    }

    // Presents the work frame as it stands, so it must be fully written first. False means the
    // transition has to end now.
    bool show(TransitionKind kind) {
        wide_.present_transition(work_, true, true, true);
        shell_.dump("wtrans", static_cast<int>(kind), &DumpNumbers::wide_transition, work_.data(), n_ * m_,
                    kGameHeight * m_);
        return shell_.pace_and_poll();
    }

    // Darkens from the untouched source into the work frame, so steps do not add up: t = 0 shows
    // the picture as it is, t = 1 black.
    bool fade_frame(const enhance::Rgba& source, double t) {
        fade_rgba(work_, source, t);
        return show(TransitionKind::fade);
    }

    void fade(const enhance::Rgba& out, const std::vector<std::uint8_t>& in_native);
    void slide(const enhance::Rgba& out, const enhance::Rgba& in, TransitionKind kind, char dir);

    enhance::Rgba& work() { return work_; }
    int width() const { return n_; }
    int scale() const { return m_; }

private:
    const std::string& profile() const { return shell_.hd_profile(); }
    const TransitionEnv& env() const { return shell_.env(); }

    TransitionShell& shell_;
    WidescreenPresenter& wide_;
    const TransitionScene& scene_;
    int n_;
    int m_;
    enhance::Rgba work_;
};

// Darkens the outgoing picture while the incoming one is upscaled in batches, left to right,
// behind it. The fade-in then reads the same upscaler's output, so every column must be ready by
// the time the first half ends.
void WidePlayer::fade(const enhance::Rgba& out, const std::vector<std::uint8_t>& in_native) {
    enhance::LazyUpscaler lazy(in_native, n_, kGameHeight, m_, profile(), wide_.surface.services.upscale);
    int done = 0;
    // `done` counts the columns finished so far and only grows; an unchanged target means the
    // batch would still be too small for this frame.
    auto lazy_step = [&](double t) {
        if (done >= n_) return;
        const int target = wide_fade_upscale_target(done, n_, t);
        if (target == done) return;
        lazy.ensure(done, target);
        done = target;
    };
    // Completes whatever the fade-out left over, since the next frames show the incoming picture
    // whole.
    auto finish = [&] {
        if (done < n_) lazy.ensure(done, n_);
        done = n_;
        warm(1.0);
    };
    if (timed_transition(env().smooth, env().unthrottled)) {
        std::uint32_t start = SDL_GetTicks();
        // The condition looks at the progress last shown, so the loop ends only after a frame at
        // full darkness. Progress is read from the clock: a slow frame makes the next one jump
        // ahead instead of lengthening the fade.
        for (double t = 0.0; t < 1.0;) {
            t = timed_fade_ramp(SDL_GetTicks() - start);
            // The very first picture goes out without upscaling work in front of it.
            if (t > 0.0) {
                lazy_step(t);
                warm(t);
            }
            if (!fade_frame(out, t)) return;
        }
        finish();
        // The clock restarts here so that time spent in finish() is not taken from the fade-in.
        start = SDL_GetTicks();
        for (double ramp = 0.0; ramp < 1.0;) {
            ramp = timed_fade_ramp(SDL_GetTicks() - start);
            if (!fade_frame(lazy.output(), 1.0 - ramp)) return;
        }
        return;
    }
    // Both ends are included: with n = 10 the darkness runs 0, 0.1 up to 1, then 1 back down to 0,
    // which makes 11 frames each way.
    const int n = counted_fade_steps(env().smooth);
    for (int k = 0; k <= n; ++k) {
        const double t = static_cast<double>(k) / n;
        if (t > 0.0) {
            lazy_step(t);
            warm(t);
        }
        if (!fade_frame(out, t)) return;
    }
    finish();
    for (int k = n; k >= 0; --k) {
        if (!fade_frame(lazy.output(), static_cast<double>(k) / n)) return;
    }
}

// Moves both pictures by a fraction `a` of the way per step. For a scroll that is the plain
// progress; for the secret slides it reaches 1 after plan.slide steps, and the remaining steps up
// to the total keep the pictures in their final place. With 20 slide steps of 30, `a` is 1 from
// step 20 on.
void WidePlayer::slide(const enhance::Rgba& out, const enhance::Rgba& in, TransitionKind kind, char dir) {
    const bool scroll = kind == TransitionKind::scroll;
    const TransitionValues& v = shell_.values();
    const SlidePlan plan = slide_plan(kind, v.env.smooth);
    const int total = scroll ? (v.env.smooth ? 36 : 12) : plan.total();
    const int slide_frames = scroll ? total : plan.slide;
    const bool timed = timed_transition(v.env.smooth, v.env.unthrottled);
    const std::uint32_t total_ms =
        transition_delay_ms(v.env.smooth, v.env.tick_ms) * static_cast<std::uint32_t>(total);
    const SecretSlide arc =
        make_secret_slide(kind, v.slide_x0, v.slide_x1, v.slide_y1, scene_.state.facing_left != 0);
    const std::uint32_t start = SDL_GetTicks();
    for (int i = 1;; ++i) {
        const double p = timed ? timed_slide_progress(SDL_GetTicks() - start, total_ms, total)
                               : static_cast<double>(i) / total;
        // The position in steps, fractional when timed, so that the slide and the arc share one
        // scale in both modes.
        const double pos = timed ? p * total : i;
        if (i >= 2) warm(p);
        const double a = std::min(scroll ? p : pos / slide_frames, 1.0);
        compose(out, in, slide_offsets(kind, dir, n_, kGameHeight, a));
        // The player is drawn over both pictures, after they are composed, and only if the sheet
        // has that sprite.
        if (kind == TransitionKind::secret_exit && scene_.assets.object_sprites.size() > kArcSprite) {
            RenderTarget target = hd_target(work_.data(), n_ * m_, kGameHeight * m_,
                                            {m_, &shell_.cache(), &shell_.hd_profile()}, wide_.margin);
            const SecretSlide::Point point = arc.point(pos, kWideArcDivisor);
            blit_sprite(target, scene_.assets.object_sprites[kArcSprite], scene_.assets.palette,
                        static_cast<float>(point.x), static_cast<float>(point.y), arc.mirrored);
        }
        if (!show(kind)) return;
        // Tested after showing, so the final position is presented before the loop ends.
        if (timed ? p >= 1.0 : i >= total) return;
    }
}

}  // namespace

// At width 400, t = 0.03 asks for 20 columns, fewer than 48, so nothing is done yet; t = 0.3 asks
// for 200, and from t = 0.6 on all 400 are due. A target behind `done` also returns `done`, so the
// work never goes back.
int wide_fade_upscale_target(int done, int width, double t) {
    if (done >= width) return done;
    const double f = t >= 1.0 ? 1.0 : t / 0.6;
    if (f <= 0.0) return done;
    const double columns = std::floor(f * width);
    const int target = f >= 1.0 || columns >= width ? width : static_cast<int>(columns);
    if (target < width && target - done < kMinColumns) return done;
    return target;
}

// Not clamped in between: 0.45 gives about 0.5, but 0.05 gives a negative value and 0.9 gives
// about 1.25.
double wide_warm_progress(double p) {
    return p >= 1.0 ? 1.0 : (p - 0.15) / 0.6;
}

void play_transition_wide(TransitionShell& shell, WidescreenPresenter& wide, const TransitionScene& scene,
                          const std::vector<std::uint8_t>& outgoing,
                          const std::vector<std::uint8_t>& incoming, TransitionKind kind, char dir) {
    if (kind == TransitionKind::none) return;
    const std::size_t native = static_cast<std::size_t>(wide.canvas_width) * kGameHeight * 4U;
    // Pictures of any other size are not played at all; the change then happens without a
    // transition.
    if (outgoing.size() != native || incoming.size() != native) return;
    WidePlayer player(shell, wide, scene);
    const enhance::Rgba out = player.upscale(outgoing);
    wide.start_bg_warm();
    if (kind == TransitionKind::fade) {
        player.fade(out, incoming);
    } else {
        // A slide can show parts of both pictures from its first step, so the incoming one is
        // upscaled up front, where the fade takes it native and spreads the work.
        player.slide(out, player.upscale(incoming), kind, dir);
    }
}

// The pair fills the strip's two middle slots, so the left neighbour is asked of `lower` and the
// right one of `lower + 1`. From 99 on the second lookup is not made and the right side is filled.
PanNeighbours pan_neighbours(int level, int lower, bool in_secret, int screen_count) {
    if (lower >= 99) return {ws_neighbour_screens(level, lower, in_secret, screen_count).left, -1};
    return {ws_neighbour_screens(level, lower, in_secret, screen_count).left,
            ws_neighbour_screens(level, lower + 1, in_secret, screen_count).right};
}

// From screen 5 to 6 with margin 40 and a 400-wide window, the start is 320 - 40 = 280 and the
// travel 320, so the window goes from 280 through 440 to 600. The way back has a negative travel,
// from 600 to 280. The clamp keeps the window on the strip, here at most at column 880.
int pan_window_x(double p, int outgoing, int incoming, int lower, int margin, int window_width) {
    const int start = (outgoing - lower + 1) * kGameWidth - margin;
    const int travel = (incoming - outgoing) * kGameWidth;
    const long x = std::lround(std::min(p, 1.0) * travel + start);
    return static_cast<int>(std::clamp<long>(x, 0, std::max(0, 4 * kGameWidth - window_width)));
}

// The window moves in one direction, so its first and last positions bound every column it shows.
// In the 280 to 600 example that is columns 280 to 999, plus the context on both sides.
ColumnSpan pan_reach(int outgoing, int incoming, int lower, int margin, int window_width) {
    const int strip_width = 4 * kGameWidth;
    const int from = pan_window_x(0.0, outgoing, incoming, lower, margin, window_width);
    const int to = pan_window_x(1.0, outgoing, incoming, lower, margin, window_width);
    const int first = std::max(std::min(from, to) - enhance::kLazyContextColumns, 0);
    const int end = std::min(std::max(from, to) + window_width + enhance::kLazyContextColumns, strip_width);
    return {first, std::max(first, end)};
}

void play_panorama_wide(TransitionShell& shell, WidescreenPresenter& wide, const TransitionScene& scene,
                        int outgoing, int incoming, const FrameBuffer& incoming_picture) {
    const TransitionValues& v = shell.values();
    const int strip_width = 4 * kGameWidth;
    const int m = std::max(1, v.scale);
    const int w = wide.canvas_width;
    const int lower = std::min(outgoing, incoming);
    std::vector<std::uint8_t> strip =
        build_pan_strip(shell, wide, scene, outgoing, incoming, incoming_picture);
    // The window may already have been closed by the time the strip is built; then no pan starts.
    if (shell.window_closed()) return;
    // Only the columns the window passes over are upscaled and held: at x6 the
    // whole strip's upscale would be some 37 MB, a third of it never shown.
    const ColumnSpan reach = pan_reach(outgoing, incoming, lower, wide.margin, w);
    const int reach_width = reach.end - reach.first;
    enhance::Rgba reached(static_cast<std::size_t>(reach_width) * kGameHeight * 4U);  // copied whole below
    for (int row = 0; row < kGameHeight; ++row) {
        std::memcpy(reached.data() + static_cast<std::size_t>(row) * reach_width * 4U,
                    strip.data() + (static_cast<std::size_t>(row) * strip_width + reach.first) * 4U,
                    static_cast<std::size_t>(reach_width) * 4U);
    }
    enhance::LazyUpscaler lazy(reached, reach_width, kGameHeight, m, shell.hd_profile(),
                               wide.surface.services.upscale);
    // Each frame is read in place from the upscaled strip; only the rows
    // under the HUD's bars (or, where the picture cannot go straight to the
    // window, all of it) are copied.
    std::vector<std::uint8_t> band;
    std::vector<std::uint8_t> frame;
    const int frames = v.env.smooth ? 36 : 12;
    wide.start_bg_warm();
    const bool timed = timed_transition(v.env.smooth, v.env.unthrottled);
    const std::uint32_t total_ms =
        transition_delay_ms(v.env.smooth, v.env.tick_ms) * static_cast<std::uint32_t>(frames);
    const std::uint32_t start = SDL_GetTicks();
    for (int r = 1;; ++r) {
        const double p = timed ? timed_slide_progress(SDL_GetTicks() - start, total_ms, frames)
                               : static_cast<double>(r) / frames;
        // As in the slides, the first frame does no warming, so the pan starts without that delay.
        if (r >= 2 && wide.warmer) {
            wide.warmer->advance(wide_warm_progress(p));
            if (wide.warmer->done()) wide.warmer.reset();
        }
        const int x = pan_window_x(p, outgoing, incoming, lower, wide.margin, w);
        // The dump is cut from the native strip, at 320 x 200 scale, not from the upscaled picture
        // on the window.
        if (v.dump_folder) {
            std::vector<std::uint8_t> window(static_cast<std::size_t>(w) * kGameHeight * 4U);
            for (int row = 0; row < kGameHeight; ++row) {
                std::memcpy(window.data() + static_cast<std::size_t>(row) * w * 4U,
                            strip.data() + (static_cast<std::size_t>(row) * strip_width + x) * 4U,
                            static_cast<std::size_t>(w) * 4U);
            }
            shell.dump("ptrans", -1, &DumpNumbers::panorama, window.data(), w, kGameHeight);
        }
        // Strip columns become columns of the reach; pan_reach covers every window position, so
        // this is not negative.
        const int local = x - reach.first;
        // The window's columns must be upscaled before the output is read for this frame.
        lazy.ensure(local, local + w);
        const enhance::Rgba& up = lazy.output();
        // The pointer marks the window's top left pixel, and the row length passed is that of the
        // whole reach, since the rows are not repacked. One native column is m output pixels of 4
        // bytes.
        wide.present_transition_view(up.data() + static_cast<std::size_t>(local) * m * 4U, reach_width * m,
                                     band, frame);
        if (!shell.pace_and_poll()) return;
        if (timed ? p >= 1.0 : r >= frames) return;
    }
}

}  // namespace quorlix::presentation
