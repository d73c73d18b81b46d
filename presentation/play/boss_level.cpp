#include "presentation/play/boss_level.h"

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "prepare/shown_text.h"
#include "presentation/audio/game_music.h"
#include "presentation/audio/sdl_audio.h"
#include "presentation/base/failure.h"
#include "presentation/base/run_outputs.h"
#include "presentation/boss/boss_assets.h"
#include "presentation/boss/boss_ending.h"
#include "presentation/boss/boss_hooks.h"
#include "presentation/boss/boss_ops.h"
#include "presentation/boss/boss_report.h"
#include "presentation/boss/boss_smooth.h"
#include "presentation/boss/boss_tick.h"
#include "presentation/boss/boss_view.h"
#include "presentation/diagnostics/frame_stats_report.h"
#include "presentation/diagnostics/report_form.h"
#include "presentation/input/gamepad.h"
#include "presentation/input/input_devices.h"
#include "presentation/input/keys.h"
#include "presentation/input/replay.h"
#include "presentation/play/boss_pause.h"
#include "presentation/play/menu_script_driver.h"
#include "presentation/play/play_loop.h"
#include "presentation/render/frame_stats.h"
#include "presentation/render/image_dump.h"
#include "presentation/render/present_output.h"
#include "presentation/render/texture_present.h"
#include "presentation/render/tick_pacer.h"
#include "presentation/render/window.h"
#include "presentation/render/window_events.h"
#include "presentation/screens/loading_screen.h"
#include "presentation/ui/menu_model.h"
#include "systems/boss_run.h"

namespace quorlix::presentation {
namespace {

constexpr int kFrameDelay = 55;
constexpr Uint32 kPausedFrameMs = 16;
constexpr int kReplayGraceTicks = 18;
constexpr std::size_t kMenuCursorSprite = 33;  // of the player sprites, with the backdrop palette
// A fight is not a save state: the quicksave keys say so instead of doing nothing.
constexpr const char* kNoQuicksave = "No quicksave in boss fights";
constexpr int kNoticeTicks = 40;        // the level's 1.5 s toast, a little longer
constexpr int kReportNoticeTicks = 73;  // some 4 s: long enough to read a folder name

// The paused view shows the player as in the middle of a smooth step
// (QUORLIX_BOSS_PAUSE_MIDINTERP): every drawn position at its whole pixel.
void hold_mid_step(const BossFight& fight, BossFight& shown, SmoothPos& pos) {
    show_fight(fight, shown);
    pos.active = true;
    pos.x = static_cast<float>(fight.player.x + 8);
    pos.y = static_cast<float>(fight.player.y + 8);
    shown.l4.shown_boss_x = static_cast<float>(fight.l4.boss_x);
    shown.l4.shown_boss_y = static_cast<float>(fight.l4.boss_y);
    for (core::L2Runner& r : shown.l2.runners) r.shown_x = static_cast<float>(r.x);
}

// A "shot" token's picture, from the view just drawn; a failure is said and
// marked in `services`.
void save_script_shot(std::string& path, RenderServices& services,
                      const std::function<ImageSave(const std::string&)>& capture) {
    if (path.empty()) return;
    services.shot_written("boss", path, capture(path));
    path.clear();
}

// Draws the fight once into the view's frame as it runs.
void draw_view_frame(BossView& view, const BossScene& scene, FrameStats& stats) {
    const FrameStats::Timer timer(stats.bucket(stats.scene), stats);
    RenderTarget t = view.frame_target(scene.smooth);
    draw_boss_running_frame(t, scene);
}

void write_trace_line(std::FILE* file, int frame, const core::BossPlayerState& p, int energy) {
    const std::string text = boss_trace_line(frame, p, energy);
    std::fwrite(text.data(), 1, text.size(), file);
}

// False with the lines said on standard error in `said` when the arena's
// files cannot be loaded.
bool load_arena(const GameOptions& options, int level, BossAssets& assets, std::string& said) {
    try {
        if (load_boss_assets(options.game_dir, level, assets)) return true;
    } catch (const std::exception& e) {
        said = "boss: " + prepare::shown_text(e.what()) + "\n";
    }
    said += "boss: could not load arena assets\n";
    std::fputs(said.c_str(), stderr);
    return false;
}

// A boss fight as the play loop drives it; the bug-report form freezes the
// fight.
// bundle: the pass and input hooks are seams scripted runs and tests replace; the menu cursor and
// its palette are none while the arena's sprites hold no cursor
class BossMode final : public LevelMode, private FrozenLevel {
public:
    BossMode(GameOptions& options, int internal, CarriedState& carried, SessionLink& pipe,
             InputDevices& input, const std::function<void(int tick)>& before_pass,
             const BossInputHook& input_hook)
        : options_(options),
          level_(internal),
          carried_(carried),
          pipe_(pipe),
          input_(input),
          before_pass_(before_pass),
          input_hook_(input_hook),
          display_(pipe, options),
          pacer_(pipe.services(), options.unthrottled, pipe.clock()),
          clock_(pipe.clock()) {}

    std::optional<LoopParts> start() override;
    PlayOutcome finish(bool started) override;

    void begin_turn() override {
        if (before_pass_) before_pass_(tick());
    }
    void end_by_script() override { result_.stop = 1; }
    bool overlay_open() const override { return form_->open || pause_->menu_open; }
    bool close_window() override {
        result_.stop = 1;
        result_.quit = 1;
        running_ = false;
        return false;
    }
    void handle_key(const SDL_Keysym& key) override;
    void after_events() override;
    bool paused_turn() override;
    bool step() override;
    bool present(double deadline_ms) override;
    void after_present() override;

private:
    void redraw(FrameBuffer& frame) override {
        show_fight(fight(), shown_);
        RenderTarget t = target_over(frame);
        draw_boss_frame(t, scene());
    }
    void present(const FrameBuffer& frame) override {
        surface().upload(frame.pixels, 320, LevelSurface::Res::native);
        surface().show(surface().texture, nullptr);
        surface().present();
    }
    std::string write(const FrameBuffer& frame, const BugAnnotations& answers) override {
        show_fight(fight(), shown_);
        const BossScene shown = scene(false);
        std::string folder = write_boss_report(fight(), tick(), shown, view(), frame, answers);
        if (!folder.empty()) show_notice(report_saved_notice(folder), kReportNoticeTicks);
        return folder;
    }
    FormLook look() override {
        return {assets_.glyphs, menu_cursor_, menu_palette_, options_.unthrottled ? 0U : kFrameDelay};
    }

    bool load();
    // Shows `text` over the fight for the next `ticks` ticks of the fight.
    void show_notice(std::string text, int ticks) {
        notice_ = std::move(text);
        notice_end_ = tick() + ticks;
    }
    LevelSurface& surface() { return *display_.surface; }
    // Rebuilds the display (and the audio, when the device or effects changed)
    // for the pause's target without leaving the fight: the view and surface
    // are dropped, the window rebuilt through the pipeline, the surface, view
    // and fight operations made anew, the arena's drained columns erased again
    // without vector text, and the level music restarted on a reopened device.
    // The fight, its lives, score and bar are kept; the pause stays open.
    // False when the window could not be rebuilt: no view is left and the
    // fight must end.
    bool rebuild_in_place();
    // An in-place rebuild replaces both: always reach them through the display.
    BossView& view() { return *display_.view; }

    GameOptions& options_;
    const int level_;
    CarriedState& carried_;
    SessionLink& pipe_;
    InputDevices& input_;
    const std::function<void(int tick)>& before_pass_;
    const BossInputHook& input_hook_;

    BossRunResult result_;
    bool running_ = false;
    const BossHooks hooks_ = BossHooks::from(options_.dev.play);
    RunCapture capture_;
    BossAssets assets_;
    std::string failure_;      // why the arena could not be loaded, as said
    bool cannot_run_ = false;  // a capture file or the arena could not be opened
    FrameStats stats_;
    // The fight and its rules; the loop only reads the fight.
    std::optional<systems::BossRun> run_;
    // The fight as drawn: every drawing reads this copy, brought up to date
    // before it draws; a smooth sub-frame places its in-between positions
    // here, so the fight is only read.
    BossFight shown_;
    bool smooth_ = false;
    float fraction_ = 1.0F;  // of the tick a smooth sub-frame shows
    SmoothPos smooth_pos_;   // the player's drawn position while a sub-frame draws
    BossDisplay display_;
    std::optional<BossPause> pause_;
    std::optional<ReportFormService> form_;
    MenuScript script_;
    const formats::Sprite* menu_cursor_ = nullptr;
    const std::vector<formats::Rgb>* menu_palette_ = nullptr;
    TickPacer pacer_;
    TickPresses presses_{input_};
    bool replaying_ = false;
    const Clock& clock_;
    std::string notice_;  // shown until the fight's tick reaches notice_end_
    int notice_end_ = 0;

    const BossFight& fight() const { return run_->fight(); }
    int tick() const { return run_ ? run_->tick() : 0; }
    // What every drawing of the fight reads: the fight as drawn, the marker
    // at the sub-frame's fraction, the player's drawn position and, unless
    // left out (the report's pictures, the ending), the notice while it lasts.
    BossScene scene(bool with_notice = true) const {
        const bool notice = with_notice && tick() < notice_end_;
        return {.fight = shown_,
                .assets = assets_,
                .victory_tick = run_->victory_tick(),
                .marker = run_->marker(),
                .marker_fraction = fraction_,
                .smooth = smooth_pos_,
                .notice = notice ? std::string_view(notice_) : std::string_view()};
    }
};

std::optional<LoopParts> BossMode::start() {
    if (!load()) return std::nullopt;
    return LoopParts{.pipe = pipe_,
                     .surface = display_.surface,
                     .options = options_,
                     .running = running_,
                     .paused = pause_->menu_open,
                     .stats = stats_,
                     .pacer = pacer_,
                     .presses = presses_,
                     .input = input_,
                     .script = script_,
                     .form = *form_,
                     .frozen = *this,
                     .pause_routing = pause_->routing};
}

bool BossMode::load() {
    // A fight that could not be played is no lost fight: an unreadable
    // replay, a capture file that cannot be made or damaged game files end
    // the run with status 1.
    if (!open_run_capture(capture_, options_, pipe_.outputs()) ||
        !load_arena(options_, level_, assets_, failure_)) {
        result_.stop = 1;
        cannot_run_ = true;
        return false;
    }
    std::fprintf(stderr, "game: level %d (internal %d)\n", level_, level_);

    display_.dims = boss_logical_size;
    display_.open_surface();
    if (pipe_.renderer() != nullptr)
        set_aspect_logical(pipe_.renderer(), display_.surface->scale, options_.aspect);

    stats_ = FrameStats::from(options_.dev.render, pipe_.services().output);
    smooth_ = boss_smooth_motion(options_, hooks_);
    systems::BossRunOptions run_options;
    run_options.smooth = smooth_;
    run_options.enhanced = options_.enhanced;
    run_options.switches = options_.sim_switches;
    run_options.force_win = hooks_.force_win;
    run_options.force_l4_rideoff = hooks_.force_l4_rideoff;
    run_.emplace(make_boss_fight(level_, carried_.lives, carried_.score), run_options, carried_.rng);
    shown_ = fight();

    display_.deps = std::make_unique<BossViewDeps>(BossViewDeps{.options = options_,
                                                                .assets = assets_,
                                                                .stats = stats_,
                                                                .smooth = smooth_,
                                                                .frame_delay = kFrameDelay});
    display_.view = std::make_unique<BossView>(*display_.surface, *display_.deps);

    const bool loaded = show_level_loading(view().screen, view().text_deps, view().vector_text(),
                                           options_.dev.play.dump_loading, level_, assets_.glyphs,
                                           assets_.palette, view().screen.fn());
    running_ = loaded;
    if (loaded) {
        play_level_music(pipe_.sdl_audio(), options_.game_dir, level_);
        // The arena fills the wide canvas; the loading screen kept the plain size.
        view().widescreen.use_wide_logical();
    } else {
        result_.stop = 1;
        result_.quit = 1;
    }

    pause_.emplace(options_, input_, result_, running_);
    pause_->attach(pipe_);
    form_.emplace(&pause_->model);
    script_.load(options_.dev.play);
    const bool cursor_sprite = assets_.player_sprites.size() > kMenuCursorSprite;
    menu_cursor_ = cursor_sprite ? &assets_.player_sprites[kMenuCursorSprite] : nullptr;
    menu_palette_ = cursor_sprite ? &assets_.backdrop_palette : nullptr;

    replaying_ = capture_.replay.active();
    return true;
}

void BossMode::handle_key(const SDL_Keysym& key) {
    BossPause& pause = *pause_;
    if (input_.keys.scancode_is(key.scancode, Pause)) {
        if (replaying_ || !pause.has_pause_screen || !pause.routing.open_screen("pause_boss")) {
            result_.stop = 1;
            running_ = false;
        }
    } else if (key_is(key.sym, BugReport)) {
        form_->open_form();
    } else if (replaying_) {
        return;
    } else if (input_.keys.scancode_is(key.scancode, Quit)) {
        if (pause.has_pause_screen && pause.routing.open_screen("pause_boss")) pause.ask_exit();
    } else if (input_.keys.scancode_is(key.scancode, Save) || input_.keys.scancode_is(key.scancode, Load)) {
        show_notice(kNoQuicksave, kNoticeTicks);
    }
}

void BossMode::after_events() {
    BossPause& pause = *pause_;
    if (hooks_.pause_shot && tick() == 60 && !pause.menu_open && pause.has_pause_screen &&
        pause.routing.open_screen(hooks_.pause_screen.c_str()) && hooks_.pause_midinterp) {
        hold_mid_step(fight(), shown_, smooth_pos_);
    }
    if (pause.menu_open && !pause.menu.stack.empty() && !pause.dialog.open) {
        pause.flow.track_screen(pause.menu.current_screen());
    }
}

bool BossMode::paused_turn() {
    BossPause& pause = *pause_;
    if (pause.rebuild_requested) {
        if (rebuild_in_place()) return true;
        result_.stop = 1;
        result_.quit = 1;
        running_ = false;
        return false;
    }
    show_fight(fight(), shown_);
    view().presenter.show_pause(scene(), pause.menu, pause.dialog, menu_cursor_, menu_palette_);
    SDL_Renderer* renderer = surface().renderer;
    if (hooks_.pause_shot) {
        pipe_.services().shot_written("boss", *hooks_.pause_shot,
                                      capture_renderer_output(renderer, *hooks_.pause_shot));
        result_.stop = 1;
        result_.quit = 1;
        running_ = false;
        return false;
    }
    save_script_shot(script_.pending_shot, pipe_.services(),
                     [renderer](const std::string& path) { return capture_renderer_output(renderer, path); });
    pipe_.services().output.present(renderer);
    if (!options_.unthrottled) SDL_Delay(kPausedFrameMs);
    return true;
}

bool BossMode::rebuild_in_place() {
    BossPause& pause = *pause_;
    const BossReinit request = pause.reinit();
    const Uint32 start = SDL_GetTicks();
    const bool audio_changed = request.settings.music_device != options_.music_device ||
                               request.settings.sfx_backend != options_.sfx_backend;
    display_.view.reset();
    display_.surface.reset();
    if (!pipe_.rebuild(request.settings, &request.aspect)) return false;
    display_.open_surface();
    LevelSurface& surface = *display_.surface;
    if (surface.renderer != nullptr) set_aspect_logical(surface.renderer, surface.scale, options_.aspect);
    restore_live_arena(fight(), assets_, !surface.has_vector_text());
    smooth_ = boss_smooth_motion(options_, hooks_);
    run_->set_smooth(smooth_);
    display_.deps->smooth = smooth_;
    smooth_pos_ = {};  // the new view draws whole pixels until the next sub-frame
    display_.view = std::make_unique<BossView>(surface, *display_.deps);
    std::fprintf(stderr, "display: rebuilt in place at scale %d%s (%u ms)\n", surface.scale,
                 audio_changed ? ", audio reopened" : "", static_cast<unsigned>(SDL_GetTicks() - start));
    pause.refresh(pipe_);
    pause.rebuild_requested = false;
    pause.seed_target();
    display_.view->widescreen.use_wide_logical();
    pacer_.vga_scan = true;
    if (audio_changed) play_level_music(pipe_.sdl_audio(), options_.game_dir, fight().kind);
    return true;
}

bool BossMode::step() {
    const int tick = this->tick();
    maybe_auto_fullscreen(pipe_.sdl_window(), tick, options_.dev.render.auto_fullscreen);
    core::BossInputs in = read_boss_inputs(input_, capture_.replay, tick, &presses_);
    // Tick 0's inputs are never recorded, so a scripted player starts at tick 1.
    if (input_hook_ && tick > 0) input_hook_(*run_, in);
    if (replaying_ && tick > capture_.replay.last_frame + kReplayGraceTicks) {
        result_.stop = 1;
        running_ = false;
    }
    if (tick > 0 && capture_.recorder.file) {
        capture_.recorder.record(tick, core::FrameInputs{in.left, in.right, in.up, 0, in.attack, 0});
    }
    run_->step(in);
    return true;
}

bool BossMode::present(double deadline_ms) {
    bool tick_spent = false;
    if (smooth_) {
        const auto subframe = [this](float t) {
            fraction_ = t;
            show_fight(fight(), shown_);
            interpolate_fight(fight(), t, shown_, smooth_pos_);
            const BossScene shown = scene();
            draw_view_frame(view(), shown, stats_);
            view().presenter.present_any(shown, true, true);
        };
        tick_spent = run_subframes(view().pacer, options_.unthrottled, clock_, deadline_ms, subframe);
        smooth_pos_.active = false;
        fraction_ = 1.0F;
    } else {
        show_fight(fight(), shown_);
        const BossScene shown = scene();
        draw_view_frame(view(), shown, stats_);
        view().presenter.present_any(shown, true, true);
    }

    if (!script_.pending_shot.empty()) show_fight(fight(), shown_);
    save_script_shot(script_.pending_shot, pipe_.services(), [this](const std::string& path) {
        return view().presenter.capture_shot(scene(), path, true);
    });
    return tick_spent;
}

void BossMode::after_present() {
    const systems::BossTickReport report = run_->step_after_drawing();
    erase_drained_columns(assets_, report, !view().vector_text());
    if (SdlAudio* audio = pipe_.sdl_audio()) {
        for (const std::string_view name : report.sounds.names()) audio->play_sfx(name);
    }
    show_fight(fight(), shown_);
    if (capture_.trace) write_trace_line(capture_.trace.get(), tick(), fight().player, bar_edge(fight()));
    capture_.check_files();

    // The shot is taken with the tick counted and before the turn's end moves anything.
    const int counted = tick() + 1;
    if (!options_.play_shot.empty() && counted == options_.play_shot_frame) {
        RunOutputs* outputs = pipe_.outputs();
        const ImageSave shot = view().presenter.capture_shot(scene(), options_.play_shot, hooks_.real_shot,
                                                             outputs != nullptr ? &outputs->staged : nullptr);
        play_shot_written(pipe_.outputs(), options_.play_shot, static_cast<bool>(shot), shot.error);
        running_ = false;
    }
    const systems::BossTurnEnd end = run_->end_turn();
    if (options_.play_frames > 0 && tick() >= options_.play_frames) running_ = false;
    if (end.won) {
        result_.advance = 1;
        running_ = false;
    }
    if (end.lost) running_ = false;
    show_fight(fight(), shown_);
}

PlayOutcome BossMode::finish(bool started) {
    if (run_) carried_.rng = run_->rng();
    if (cannot_run_) return {PlayResult::kCannotRun, std::nullopt, 0, failure_};
    if (!started) return {result_.result(), std::nullopt, 0};
    report_frame_stats(stats_, level_, nullptr, options_.unthrottled);
    const bool scripted = options_.play_frames > 0 || !options_.play_shot.empty();
    const bool won_fight = result_.advance != 0 && result_.stop == 0;
    if (SdlAudio* audio = pipe_.sdl_audio(); audio != nullptr && !(won_fight && !scripted))
        audio->stop_music();

    // A won fight's tally counts on from the fight's lives and score.
    systems::ScoreTally tally(fight().kind, fight().player.lives, fight().player.score);
    // A failed rebuild leaves no view, and a stopped fight has no ending.
    if (display_.view) {
        const BossScene shown = scene(false);
        BossViewEndingScreen screen(view(), shown, options_, pipe_.sdl_audio(), clock_);
        const BossEnding ending{
            .run = *run_,
            .assets = assets_,
            .result = result_,
            .stats = stats_,
            .pacer = view().pacer,
            .frame_ms = kFrameDelay,
            .smooth = smooth_,
            .unthrottled = options_.unthrottled,
            .animate = options_.play_frames <= 0 && (options_.play_shot.empty() || hooks_.real_shot)};
        play_boss_ending(screen, ending, tally);
    }
    carried_.lives = tally.lives();
    carried_.score = tally.score();
    return {result_.result(), std::nullopt, 0};
}

}  // namespace

PlayOutcome run_boss_level(GameOptions& options, int internal, CarriedState& carried, SessionLink& pipe,
                           InputDevices& input, const std::function<void(int tick)>& before_pass,
                           const BossInputHook& input_hook) {
    BossMode mode(options, internal, carried, pipe, input, before_pass, input_hook);
    return run_play_loop(mode);
}

PlayOutcome run_boss_level(GameOptions& options, int internal, CarriedState& carried, SessionLink& pipe,
                           InputDevices& input, const BossInputHook& input_hook) {
    return run_boss_level(options, internal, carried, pipe, input, {}, input_hook);
}

}  // namespace quorlix::presentation
