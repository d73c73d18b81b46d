/*
 * Plays the end of a won boss fight: an optional victory scene, a fade to black, then the score
 * tally. play_boss_ending runs the parts in that order and tests the shared `result.stop` flag
 * between them, so a window closed in one part keeps the next from starting. The scenes step the
 * BossRun, draw the state it exposes and time themselves on the screen's clock.
 * BossViewEndingScreen passes their calls on to the fight's view, whose frame serves both as the
 * scene's canvas and as the picture the fade starts from.
 */
#include "presentation/boss/boss_ending.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "presentation/boss/boss_sprites.h"
#include "presentation/diagnostics/frame_stats_report.h"
#include "presentation/render/sprite_blit.h"
#include "presentation/render/texture_present.h"
#include "presentation/screens/fade.h"
#include "presentation/screens/level_ending.h"

namespace quorlix::presentation {
namespace {

// One frame of a scene as a frame-statistics tick, closed however the frame ends.
class VictoryTick {
public:
    explicit VictoryTick(FrameStats& stats) : stats_(stats) { stats_.begin_tick(); }
    ~VictoryTick() { stats_.end_tick(); }
    VictoryTick(const VictoryTick&) = delete;
    VictoryTick& operator=(const VictoryTick&) = delete;

private:
    FrameStats& stats_;
};

// The ending is const, but `result` is a reference member, so the caller's flags can still be
// written through it.
void stop(const BossEnding& e) {
    e.result.stop = 1;
}

// The level-6 scene's background: the arena with the beaten boss's body and
// the part the victory renderers leave out.
std::vector<std::uint8_t> l6_background(const BossAssets& a) {
    FrameBuffer bg{320, 200, a.arena_live};
    // Forces the copy to exactly kArenaBytes: a short or empty arena is padded with zeros, so the
    // blits below have a full buffer to write into.
    bg.pixels.resize(kArenaBytes, 0);
    RenderTarget t = target_over(bg);
    if (!a.h3_sprites.empty()) blit_sprite(t, a.h3_sprites[0], a.palette, 80.0F, 7.0F, false);
    // Index 49 is the fiftieth sprite, hence the size test; a shorter set leaves the part out
    // instead of reading past the end.
    if (a.boss_sprites.size() >= 50) blit_sprite(t, a.boss_sprites[49], a.palette, 213.0F, 7.0F, false);
    // A member of a local is not moved implicitly on return; without std::move the pixels would be
    // copied.
    return std::move(bg.pixels);
}

// Waits for what is left of `ms` since `start`, a ticks_ms reading; a frame that already took
// longer gets no wait. The unsigned subtraction stays right when the counter wraps: start
// 4294967290 and now 10 give 16 ms spent.
void wait_until(const BossEndingScreen& screen, const BossEnding& e, std::uint32_t start, std::uint32_t ms) {
    if (e.unthrottled) return;
    const Clock& c = screen.clock();
    const std::uint32_t spent = c.ticks_ms() - start;
    if (spent < ms) c.delay(ms - spent);
}

}  // namespace

FrameBuffer fade_source(const FrameBuffer& frame, int scale) {
    // Only a frame of exactly 320x200 times `scale` can be sampled on this grid; any other size,
    // or a scale of 1 or less, is returned as a plain copy.
    if (scale <= 1 || frame.width != 320 * scale || frame.height != 200 * scale) {
        FrameBuffer copy = frame;
        return copy;
    }
    FrameBuffer out = make_frame(320, 200);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            // Takes the top-left pixel of each block: at scale 3, output pixel (10, 5) reads frame
            // pixel (30, 15), at byte (15 * 960 + 30) * 4 = 57720.
            const std::size_t from =
                (static_cast<std::size_t>(y * scale) * static_cast<std::size_t>(frame.width) +
                 static_cast<std::size_t>(x * scale)) *
                4U;
            std::memcpy(&out.pixels[(static_cast<std::size_t>(y) * 320 + static_cast<std::size_t>(x)) * 4U],
                        &frame.pixels[from], 4);
        }
    }
    return out;
}

void play_l2_victory(BossEndingScreen& screen, const BossEnding& e) {
    systems::BossRun& run = e.run;
    // `stop` is tested first, so a stopped ending does not ask the run for another frame.
    while (e.result.stop == 0 && run.next_l2_victory_frame()) {
        const VictoryTick stats_tick(e.stats);
        const std::uint32_t start = screen.clock().ticks_ms();
        RenderTarget t = screen.frame_target();
        copy_arena_into(t, e.assets.arena_live);
        render_l2_victory_sprites(t, e.assets, run.fight().player, run.victory_tick());
        // Polled before showing: a picture drawn as the window closes is dropped here, whereas the
        // level-6 scene finishes its tick.
        if (!screen.poll()) {
            stop(e);
            break;
        }
        screen.show(false, {});
        wait_until(screen, e, start, kL2VictoryFrameMs);
    }
}

void play_l6_victory(BossEndingScreen& screen, const BossEnding& e) {
    // Composed once before the loop, since both added sprites stay at fixed places for the whole
    // scene.
    const std::vector<std::uint8_t> background = l6_background(e.assets);
    systems::BossRun& run = e.run;
    run.begin_l6_victory();
    const core::L6BossState& b = run.fight().l6;
    const core::BossPlayerState& p = run.fight().player;
    const auto picture = [&](const core::BossPlayerState& shown_player, const SmoothPos& drawn, float y) {
        RenderTarget t = screen.frame_target();
        t.smooth = drawn.active;
        t.player_x = static_cast<float>(shown_player.x);
        t.player_y = y;
        render_l6_victory_frame(t, background, e.assets, shown_player, b);
        screen.show(true, drawn);
    };
    while (!run.l6_victory_done() && e.result.stop == 0) {
        const VictoryTick stats_tick(e.stats);
        // Two clock readings of the same moment: `start` feeds wait_until, while `started_ms`
        // gives the sub-frames their deadline.
        const std::uint32_t start = screen.clock().ticks_ms();
        const double started_ms = screen.clock().counter_ms();
        if (!screen.poll()) stop(e);  // this tick is still played

        const systems::BossRun::Fall fall = run.step_l6_victory();
        const int y0 = fall.from;
        const int y1 = fall.to;

        // Without smooth motion, or when the player did not change row, one picture at the
        // whole-pixel position fills the tick.
        if (!e.smooth || y1 == y0) {
            picture(p, {}, static_cast<float>(p.y));
            wait_until(screen, e, start, static_cast<std::uint32_t>(e.frame_ms));
            continue;
        }
        // Each sub-frame draws a copy of the player at its in-between row.
        const auto subframe = [&](float t) {
            core::BossPlayerState between = p;
            float shown = static_cast<float>(y1);
            // Moves of up to 16 rows are interpolated, longer ones are drawn at their end. From
            // row 40 to 46 at t = 0.25 the offset is 1.5, so `between.y` becomes 42 and `shown`
            // 41.5.
            if (std::abs(y1 - y0) <= 16) {
                between.y = y0 + static_cast<int>(std::lround(static_cast<double>(t) * (y1 - y0)));
                shown = static_cast<float>(y0) + t * static_cast<float>(y1 - y0);
            }
            picture(between, {true, static_cast<float>(p.x), shown}, shown);
        };
        // Vsync-paced sub-frames stop before the tick's end; the rest of it is waited out.
        const double deadline_ms = started_ms + static_cast<double>(e.frame_ms);
        if (run_subframes(e.pacer, e.unthrottled, screen.clock(), deadline_ms, subframe)) {
            wait_until(screen, e, start, static_cast<std::uint32_t>(e.frame_ms));
        }
    }
}

void play_boss_ending(BossEndingScreen& screen, const BossEnding& e, systems::ScoreTally& count) {
    if (e.result.advance == 0 || e.result.stop != 0) return;
    if (e.animate) {
        if (e.stats.enabled) e.stats.restart();
        const int kind = e.run.fight().kind;
        if (kind == 2) play_l2_victory(screen, e);
        if (kind == 6) play_l6_victory(screen, e);
        report_frame_stats(e.stats, kind, "victory", e.unthrottled);
    }
    if (e.result.stop == 0) {
        const PresentFn present = [&screen](const FrameBuffer& picture) { return screen.present(picture); };
        // A fade that reports false raises `stop`, and the test after this block then skips the
        // tally.
        if (!fade_to_black(screen.fade_start(), present, {}, kBossFadeSteps)) stop(e);
    }
    if (e.result.stop != 0) return;
    // Without its screen the tally cannot run, and the run ends as if it was quit.
    if (!screen.play_tally(count)) {
        e.result.stop = 1;
        e.result.quit = 1;
    }
}

// Keeps references and a bare audio pointer and owns none of them, so the view, scene, options and
// clock must outlive this screen.
BossViewEndingScreen::BossViewEndingScreen(BossView& view, const BossScene& shown, const GameOptions& options,
                                           SdlAudio* audio, const Clock& clock)
    : view_(view), shown_(shown), options_(options), audio_(audio), clock_(clock) {}

RenderTarget BossViewEndingScreen::frame_target() {
    return view_.frame_target();
}

// The drawn position goes unused: play_l6_victory has already set it on the render target, so it
// is in the frame's pixels.
void BossViewEndingScreen::show(bool show_count, const SmoothPos&) {
    view_.presenter.present_frame(shown_, show_count, true);
}

bool BossViewEndingScreen::poll() {
    return poll_screen_events(view_.surface.window);
}

FrameBuffer BossViewEndingScreen::fade_start() {
    const LevelSurface& surface = view_.surface;
    // A surface that is not HD passes scale 1, which makes fade_source copy the frame as it is.
    return fade_source(view_.frame, surface.hd ? surface.scale : 1);
}

bool BossViewEndingScreen::present(const FrameBuffer& picture) {
    return view_.screen(picture);
}

bool BossViewEndingScreen::play_tally(systems::ScoreTally& tally) {
    LevelSurface& surface = view_.surface;
    if (surface.renderer != nullptr) {
        int w = 0;
        int h = 0;
        // SDL returns 0 on success. Matching the logical size to the output size makes one logical
        // unit one output pixel for the tally; a failed query or an empty size leaves the old
        // setting.
        if (SDL_GetRendererOutputSize(surface.renderer, &w, &h) == 0 && w > 0 && h > 0) {
            SDL_RenderSetLogicalSize(surface.renderer, w, h);
        }
    }
    const PresentFn present = view_.screen.fn();
    return play_level_tally({.screen = view_.screen,
                             .text_deps = view_.text_deps,
                             .font = shown_.assets.glyphs,
                             .palette = shown_.assets.palette,
                             .present = present,
                             .game_dir = options_.game_dir,
                             .audio = audio_,
                             .hd = surface.has_vector_text(),
                             .sfx = options_.sfx_backend != "none",
                             .dump_folder = options_.dev.play.dump_tally},
                            tally);
}

}  // namespace quorlix::presentation
