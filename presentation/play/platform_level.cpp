/*
 * Plays one platform level from loading to its outcome, as the callbacks of the shared play loop.
 * In a running turn `begin_turn` keeps the old state, `step` runs the rules and shows and sounds
 * what they report, `present` draws from the old and new states, and `after_present` records and
 * counts the tick. `snapshot_`, `hook_` and `preview_` carry data from one of these calls to the
 * next, so their order matters. Menus only set flags and requests, which a paused turn turns into
 * a result, a rebuild in place or another paused picture. `finish` then settles the result and the
 * lives, score and generator carried on.
 */
#include "presentation/play/platform_level.h"

#include <SDL.h>

#include <cstdio>
#include <optional>
#include <string>

#include "formats/whole_number.h"
#include "prepare/shown_text.h"
#include "presentation/audio/game_music.h"
#include "presentation/base/failure.h"
#include "presentation/base/run_outputs.h"
#include "presentation/diagnostics/frame_stats_report.h"
#include "presentation/diagnostics/reinit_test.h"
#include "presentation/diagnostics/report_form.h"
#include "presentation/input/frame_input.h"
#include "presentation/input/gamepad.h"
#include "presentation/input/input_devices.h"
#include "presentation/input/keys.h"
#include "presentation/input/replay.h"
#include "presentation/level/level_fx.h"
#include "presentation/level/level_hooks.h"
#include "presentation/level/level_load.h"
#include "presentation/level/offscreen.h"
#include "presentation/level/prev_frame.h"
#include "presentation/level/screen_binding.h"
#include "presentation/level/trace_line.h"
#include "presentation/play/level_view.h"
#include "presentation/play/menu_script_driver.h"
#include "presentation/play/pause_service.h"
#include "presentation/play/play_loop.h"
#include "presentation/render/bg_compose.h"
#include "presentation/render/image_dump.h"
#include "presentation/render/tick_pacer.h"
#include "presentation/render/window.h"
#include "presentation/render/window_events.h"
#include "presentation/screens/level_ending.h"
#include "presentation/screens/screen_change.h"
#include "presentation/screens/transition_player.h"
#include "presentation/ui/cheat_picker.h"
#include "presentation/ui/menu_model.h"
#include "presentation/ui/pause_overlay.h"
#include "systems/collisions.h"
#include "systems/level_steps.h"
#include "systems/score_tally.h"

namespace quorlix::presentation {

namespace {

// About 18 ticks a second (1000 / 55 = 18.2). The paused turn's delay, the transitions and the
// view's sub-frames take their length from this one value.
constexpr int kFrameMs = 55;
constexpr std::uint32_t kReportToastMs = 4000;  // long enough to read a folder name

// The level's toast says where the report just written went.
void show_report_toast(Loaded& level, const std::string& folder) {
    // Every toast field is set, because an earlier save, load or settings toast may have left its
    // own flags behind.
    level.toast_shown = true;
    level.toast_ok = true;
    level.toast_load = false;
    level.toast_settings = false;
    level.toast_text = report_saved_notice(folder);
    level.toast_until = SDL_GetTicks() + kReportToastMs;
}

// A screen change or transition holds the game while it plays: its time goes
// to the statistics' transition figure, and the tick grid moves on by as
// much, so that the ticks after it are neither hurried nor dropped.
class GameHold {
public:
    // The counter is read last, once the timer is running, so the hold starts where the
    // constructor ends.
    GameHold(FrameStats& stats, TickPacer& pacer)
        : timer_(stats.bucket(stats.transition), stats), pacer_(pacer), from_(pacer.clock.counter()) {}
    // The pacer gets clock counts, not milliseconds: a hold from count 1000 to count 6000 moves
    // the grid on by 5000.
    ~GameHold() { pacer_.hold(static_cast<double>(pacer_.clock.counter() - from_)); }
    // A copy would run the destructor a second time and move the tick grid on twice.
    GameHold(const GameHold&) = delete;
    GameHold& operator=(const GameHold&) = delete;

private:
    FrameStats::Timer timer_;
    TickPacer& pacer_;
    std::uint64_t from_;
};

// A platform level as the play loop drives it; the bug-report form freezes
// its level.
// bundle: the input hook is a seam scripted runs and tests replace; the background hook is the
// level's own drawing of the bubbles, made afresh each tick
class PlatformMode final : public LevelMode, private FrozenLevel, private LevelCover {
public:
    PlatformMode(GameOptions& options, int level, int internal, CarriedState& carried, SessionLink& pipe,
                 InputDevices& input, const std::optional<SaveState>& save, const LevelInputHook& input_hook)
        : options_(options),
          level_(level),
          internal_(internal),
          carried_(carried),
          pipe_(pipe),
          input_(input),
          save_(save),
          input_hook_(input_hook),
          display_(pipe, options),
          pacer_(pipe.services(), options.unthrottled, pipe.clock()) {
        level_data_.backgrounds = pipe.backgrounds();
        level_data_.hd_cache.stats = &pipe.services().upscale;
    }

    std::optional<LoopParts> start() override;
    PlayOutcome finish(bool started) override;

    void begin_turn() override;
    void end_by_script() override { result_ = PlayResult::kQuit; }
    // Reads `pause_` and `form_`, which are null until `load` has made them; the view that asks
    // through `LevelCover` is created after both.
    bool overlay_open() const override { return form_->open || pause_->menu_open || picker_.open; }
    bool close_window() override {
        result_ = PlayResult::kQuit;
        return true;
    }
    void handle_key(const SDL_Keysym& key) override;
    void after_events() override;
    bool paused_turn() override;
    bool step() override;
    bool present(double deadline_ms) override;
    void after_present() override;

private:
    void redraw(FrameBuffer& frame) override { view().redraw_frozen(frame, god_); }
    void present(const FrameBuffer& frame) override { view().present_frozen(frame); }
    // An empty folder means that the report was not written: no toast appears, and the form gets
    // the empty string back.
    std::string write(const FrameBuffer& frame, const BugAnnotations& answers) override {
        std::string folder = view().write_report(level_data_, frame, answers, level_, internal_);
        if (!folder.empty()) show_report_toast(level_data_, folder);
        return folder;
    }
    FormLook look() override { return view().form_look(); }

    bool load();
    bool rebuild_in_place();
    void leave();
    core::FrameInputs gather_inputs();
    systems::TurnOptions turn_options();
    // False when the level ends at once (the window was closed).
    bool show_screen_change(const systems::TurnReport& report);
    void play_sounds(const systems::TurnSounds& sounds);
    bool draw_tick(const systems::TurnReport& report);

    const core::SystemsState& state() const { return level_data_.run.state(); }
    // Valid only while a view exists: from its creation in `load` on, except between the teardown
    // and the new view in `rebuild_in_place`.
    LevelView& view() { return *display_.view; }
    LevelSurface& surface() { return *display_.surface; }
    bool vector_text() { return surface().has_vector_text(); }

    GameOptions& options_;
    // This number is used for messages, music, the tally and saves, while `internal_` picks the
    // level data to load.
    const int level_;
    const int internal_;
    CarriedState& carried_;
    SessionLink& pipe_;
    InputDevices& input_;
    // Used for the first load only; a rebuild in place restores a snapshot it takes itself.
    const std::optional<SaveState>& save_;
    const LevelInputHook& input_hook_;

    RunCapture capture_;
    LevelDisplay display_;
    bool god_ = false;
    Loaded level_data_;
    Autofire autofire_;
    TickPresses presses_{input_};
    LevelFx fx_;
    CheatPicker picker_;
    // Set by the pause menu through the service's reference, or by the pause key when there is no
    // menu model. Both `step` and `paused_turn` act on it.
    bool quit_to_title_ = false;
    bool rebuild_requested_ = false;
    bool running_ = true;
    bool window_closed_ = false;  // by a transition, the trunk descent or a level screen
    // The pause service writes the chosen display settings here through its reference, and the
    // self-test is handed them too; `rebuild_in_place` applies them.
    DisplaySettings staged_;
    // Declared before `pause_` and `form_`, which are given its address, so that it is destroyed
    // after them.
    std::optional<MenuModel> model_;
    std::unique_ptr<PauseService> pause_;
    std::unique_ptr<ReportFormService> form_;
    std::unique_ptr<LevelDiag> diag_;
    ReinitTestHook reinit_;
    bool stats_on_ = false;
    TickPacer pacer_;
    bool perf_on_ = false;
    // Counts finished ticks from 0. The replay, the recording, the trace and the frame limits go
    // by it.
    int frame_ = 0;
    // The default stands when the loop ends without a cause of its own, for example at a frame
    // limit.
    PlayResult result_ = PlayResult::kStopped;
    // The completed level's tally: it carries on the lives and score.
    std::optional<systems::ScoreTally> tally_;
    int warp_ = 0;
    // Tells `finish` that the state is a real one; after a failed load the lives and score in
    // `level_data_` must not be carried on.
    bool loaded_ok_ = false;
    std::string failure_;  // why the level's data could not be loaded, as said
    std::uint32_t tick_start_ = 0;
    PrevFrame snapshot_;  // the state before this turn's tick
    // From the step to the end of the tick: the secret room's background,
    // whether the bubbles are drawn, and the monsters the coming tick wakes.
    BackgroundHook hook_;
    bool bubbles_on_ = false;
    std::optional<SpawnPostPreview> preview_;
    // What this tick's transition and present draw: the state, or the
    // preview's copy of it.
    const core::SystemsState& shown_state() const {
        return preview_ ? preview_->state() : level_data_.state();
    }
};

// The parts can be handed out only after `load` has succeeded, since `pause_`, `form_` and `diag_`
// are null before it. No parts means that the level cannot be played.
std::optional<LoopParts> PlatformMode::start() {
    if (!load()) return std::nullopt;
    return LoopParts{.pipe = pipe_,
                     .surface = display_.surface,
                     .options = options_,
                     .running = running_,
                     .paused = pause_->menu_open,
                     .stats = diag_->stats,
                     .pacer = pacer_,
                     .presses = presses_,
                     .input = input_,
                     .script = diag_->script,
                     .form = *form_,
                     .frozen = *this,
                     .pause_routing = pause_->routing};
}

// The order matters: the capture opens first because god mode depends on a replay, and the surface
// opens before the data because the assets depend on whether it has vector text. The pause service
// and the form come before the view, which asks about them through its cover.
bool PlatformMode::load() {
    if (!open_run_capture(capture_, options_, pipe_.outputs())) {
        result_ = PlayResult::kCannotRun;
        return false;
    }
    display_.open_surface();
    // A replay starts without god mode, whatever the option says.
    god_ = options_.god && !capture_.replay.active();
    // Damaged game files end the run with status 1: nothing later can play.
    if (!load_level_data(level_data_, options_, internal_, carried_, save_, god_, vector_text(), &failure_)) {
        result_ = PlayResult::kCannotRun;
        return false;
    }
    loaded_ok_ = true;
    std::fprintf(stderr, "game: level %d (internal %d)\n", level_, internal_);
    // The run's backgrounds of an earlier level are never hit again.
    if (level_data_.backgrounds != nullptr) {
        const core::SystemsState& s = level_data_.state();
        trim_bg_caches(*level_data_.backgrounds, {s.level, s.screen}, false);
    }

    model_ = load_menu_model(options_.family, input_.pad);
    if (!model_) std::fputs("menu: no menu model - ESC falls back to quit-to-title\n", stderr);
    pause_ =
        std::make_unique<PauseService>(model_ ? &*model_ : nullptr, level_data_, capture_, options_, pipe_,
                                       input_, level_, god_, quit_to_title_, rebuild_requested_, staged_);
    form_ = std::make_unique<ReportFormService>(model_ ? &*model_ : nullptr);
    diag_ = std::make_unique<LevelDiag>(options_.dev.play, pipe_.outputs());
    // With the menu already open, the first paused turn takes the picture and then ends the level.
    if (diag_->hooks.pause_shot && model_) {
        pause_->routing.open_screen(diag_->hooks.pause_screen.value_or("pause").c_str());
    }

    diag_->stats = FrameStats::from(options_.dev.render, pipe_.services().output);
    stats_on_ = diag_->stats.enabled;
    diag_->script.load(options_.dev.play);

    const LevelCover& cover = *this;
    // These deps outlive each view and are used again by `rebuild_in_place`. They refer to members
    // of this object, so those may be given new contents but not moved elsewhere.
    display_.deps = std::make_unique<LevelViewDeps>(
        LevelViewDeps{options_, level_data_, fx_, *diag_, picker_, cover, kFrameMs, pipe_.clock()});
    display_.view = std::make_unique<LevelView>(surface(), *display_.deps);

    // The vector-text loading screen draws nothing through the level's HD
    // cache, so the sprites warm meanwhile; the other one may.
    if (!vector_text()) view().finish_sprite_warm();
    // A false return ends the run as a quit before the first tick: the sprites are not waited for
    // and no music starts.
    if (show_level_loading(view().screen, view().text_deps, vector_text(), options_.dev.play.dump_loading,
                           level_, level_data_.font, level_data_.assets.palette, view().screen.fn())) {
        // With vector text this is the first wait for the warmed sprites, and it has to come
        // before a tick draws through the HD cache.
        view().finish_sprite_warm();
        result_ = PlayResult::kStopped;
        play_level_music(pipe_.sdl_audio(), options_.game_dir, level_);
    } else {
        running_ = false;
        result_ = PlayResult::kQuit;
    }
    perf_on_ = options_.debug_collision || options_.debug_entities || options_.debug_perf;
    diag_->perf.last_turn_ms = SDL_GetTicks();
    reinit_ = ReinitTestHook::from(options_.dev.play);
    return true;
}

void PlatformMode::handle_key(const SDL_Keysym& keysym) {
    const SDL_Keycode key = keysym.sym;
    const SDL_Scancode scancode = keysym.scancode;
    // The picker is asked first, and a key it takes goes no further, so moving in it cannot also
    // pause or save.
    if (picker_.handle_key(key, [this](int row) { grant_cheat(level_data_.run, row); })) return;
    const bool cheats_allowed = options_.cheats && !capture_.replay.active();
    if (input_.keys.scancode_is(scancode, Pause)) {
        if (model_) {
            pause_->routing.open_screen("pause");
        } else {
            // With no menu to open there is no paused turn; the coming `step` sees the flag and
            // ends the level as a game over.
            quit_to_title_ = true;
        }
    } else if (key_is(key, BugReport)) {
        form_->open_form();
    } else if (key_is(key, Cheats)) {
        if (cheats_allowed) {
            picker_.open = true;
            picker_.selected = 0;
        }
    } else if (input_.keys.scancode_is(scancode, Save)) {
        pause_->quicksave();
    } else if (input_.keys.scancode_is(scancode, Load)) {
        pause_->quickload();
    } else if (input_.keys.scancode_is(scancode, Quit)) {
        pause_->quit_shortcut();
    }
}

// Heeds a request first, then a rebuild, then quitting to the title; only when none is due is the
// paused picture shown. False ends the level with `result_` saying why: a warp request for level
// 4, for example, leaves 4 in `warp_` and the result `kWarp`.
bool PlatformMode::paused_turn() {
    const PauseRequest asked = pause_->request();
    switch (asked.kind) {
        case PauseRequestKind::quit_desktop:
            result_ = PlayResult::kQuit;
            return false;
        case PauseRequestKind::restart:
            result_ = PlayResult::kRestart;
            return false;
        case PauseRequestKind::load_save:
            result_ = PlayResult::kSaveLoaded;
            return false;
        case PauseRequestKind::warp:
            warp_ = asked.warp_level;
            result_ = PlayResult::kWarp;
            return false;
        case PauseRequestKind::none:
            break;
    }
    if (rebuild_requested_) return rebuild_in_place();
    if (quit_to_title_) {
        result_ = PlayResult::kGameOver;
        return false;
    }
    // The menu may just have toggled god mode, so the run is told before the picture is drawn.
    level_data_.run.set_god(god_);
    const std::string* shot = diag_->hooks.pause_shot ? &*diag_->hooks.pause_shot : nullptr;
    view().present_paused(PauseMenuOverlay(pause_->menu, pause_->dialog), shot);
    if (shot != nullptr) {
        result_ = PlayResult::kQuit;
        return false;
    }
    // The wait is a plain delay of one tick, which keeps an idle menu from spinning; unthrottled
    // runs skip it.
    if (!options_.unthrottled) SDL_Delay(kFrameMs);
    return true;
}

// Carries the game across a change of display or audio: the state goes into a save held in memory,
// the view and surface are torn down, the pipeline is rebuilt, and the level is loaded again with
// that save on top. A failure at either of the last two steps ends the run as a quit.
bool PlatformMode::rebuild_in_place() {
    const std::uint32_t started = SDL_GetTicks();
    const SaveState snapshot = capture_save(level_data_, level_);
    // Compared before the rebuild, because afterwards the staged settings and the options may no
    // longer differ.
    const bool audio_changed =
        staged_.music_device != options_.music_device || staged_.sfx_backend != options_.sfx_backend;
    // The view holds a reference to the surface, so it goes first, and both go before the pipeline
    // beneath them is rebuilt.
    display_.view.reset();
    display_.surface.reset();
    if (!pipe_.rebuild(staged_, nullptr)) {
        result_ = PlayResult::kQuit;
        return false;
    }
    display_.open_surface();
    // The generator goes on from where the run left it.
    CarriedState carried = carried_;
    // Changes a local copy only; the caller's carried state is left alone until `finish`.
    carried.rng = level_data_.run.rng();
    // Assigned in place rather than made anew, because the pause service and the view's deps hold
    // references to this object.
    level_data_ = Loaded{};
    level_data_.hd_cache.stats = &pipe_.services().upscale;
    if (!load_level_data(level_data_, options_, internal_, carried, snapshot, god_, vector_text())) {
        result_ = PlayResult::kQuit;
        return false;
    }
    display_.view = std::make_unique<LevelView>(surface(), *display_.deps);
    view().finish_sprite_warm();
    std::fprintf(stderr, "display: rebuilt in place at scale %d%s (%u ms)\n", surface().scale,
                 audio_changed ? ", audio reopened" : "", SDL_GetTicks() - started);
    // Until this call the menu's bindings still go by the window and audio they were given before
    // the rebuild.
    pause_->pipeline_changed();
    rebuild_requested_ = false;
    // The rebuild took time that belongs to no tick, so the pacer is asked to line up afresh.
    pacer_.resync = true;
    if (audio_changed) play_level_music(pipe_.sdl_audio(), options_.game_dir, level_);
    if (const Result<> written = reinit_.maybe_write_result(state(), pipe_.sdl_window(), options_, running_);
        !written) {
        report_failure(written.failure());
        // A failed write of the self-test's result does not stop the level; it is reported and
        // remembered in this flag.
        pipe_.services().dev_output_failed = true;
    }
    return true;
}

core::FrameInputs PlatformMode::gather_inputs() {
    const core::SystemsState& s = state();
    core::FrameInputs inputs = gather_frame_inputs(input_, capture_.replay, frame_, options_.autofire,
                                                   autofire_, s.player(), running_, &presses_);
    // Runs after the inputs are gathered and before they are recorded, so a recording holds what
    // the hook made of them.
    if (input_hook_) input_hook_(level_data_.run, inputs);
    // Recorded frames count from 1: the first tick, with `frame_` at 0, is written as frame 1.
    if (capture_.recorder.file) capture_.recorder.record(frame_ + 1, inputs);
    return inputs;
}

systems::TurnOptions PlatformMode::turn_options() {
    systems::TurnOptions turn;
    turn.frozen = picker_.open;
    const bool capturing = capture_.trace != nullptr || capture_.recorder.file != nullptr;
    // While a trace or recording is taken the margin is 0, so that what the rules are given does
    // not depend on the width of the canvas. With a margin of 40 on an active wide canvas, plain
    // play passes 40 and a traced run 0.
    turn.margin = view().wide.active && !capturing ? view().wide.margin : 0;
    // Completes the level on exactly one tick, the one whose number equals the hook's.
    turn.complete_level = frame_ == diag_->hooks.force_level_complete;
    turn.margin_monsters = view().wide.active;
    turn.geometry = level_geometry(level_data_);
    return turn;
}

// The turn: the inputs, every rule of the tick (`LevelRun::step`), then what
// it reports is shown and heard: the screen change (the trunk descent plays
// here, before the tick's sounds), the sounds, the tick's picture.
bool PlatformMode::step() {
    const core::FrameInputs inputs = gather_inputs();
    const systems::TurnReport report = level_data_.run.step(inputs, turn_options());
    // A finished level skips the sounds and picture of this tick; `leave` goes on from here with
    // the tally.
    if (report.level_done) return false;
    if (report.game_over || quit_to_title_) {
        // Only marks the end: the rest of this step still runs, so the last tick's screen change,
        // sounds and picture are not lost.
        running_ = false;
        result_ = PlayResult::kGameOver;
    }
    if (report.screen_changed && !show_screen_change(report)) return false;
    play_sounds(report.sounds);
    return draw_tick(report);
}

bool PlatformMode::show_screen_change(const systems::TurnReport& report) {
    const GameHold hold(diag_->stats, pacer_);
    // The level frame may still be pending after drawing on the wide canvas. It is completed here,
    // while the level still holds the old screen, because the change is handed that frame.
    view().tick.ensure_frame();
    if (change_screen(level_data_, snapshot_, report, view().transition, view(), &view().wide, view().frame,
                      options_.enhanced, view().descent())) {
        return true;
    }
    running_ = false;
    window_closed_ = true;
    result_ = PlayResult::kQuit;
    return false;
}

void PlatformMode::play_sounds(const systems::TurnSounds& sounds) {
    SdlAudio* audio = pipe_.sdl_audio();
    if (audio == nullptr) return;
    for (const std::string_view name : sounds.names()) audio->play_sfx(name);
}

// Prepares the tick's picture and plays a pending transition to its end. `hook_`, `bubbles_on_`
// and `preview_` are left for `present`; false comes back only when the window was closed during
// the transition.
bool PlatformMode::draw_tick(const systems::TurnReport& report) {
    const core::SystemsState& s = state();
    bubbles_on_ = level_data_.run.bubbles_ready() && options_.enhanced;
    // Cleared each tick, because the hook lives on until `present` and must not outlast the secret
    // room it was made for.
    hook_ = BackgroundHook{};
    if (report.secret_tiles) {
        show_secret_tiles(level_data_, level_data_.run.secret_tiles());
        if (bubbles_on_) hook_ = make_bubble_hook(level_data_, view().wide.active, &fx_.shown_bubbles);
    }
    fx_.step_marker(s);
    view().banner.arm_on_level_start();
    // What the tick's drawing counts down belongs to the tick's end.
    const std::size_t object_sprites = level_data_.assets.object_sprites.size();
    // Stepped once here and handed on: `compose` and `advance_once` work from the same values, so
    // the counting does not depend on how the tick is then shown.
    const systems::ShownCounters shown = level_data_.run.step_shown_counters(
        object_sprites, FramePresenter::shows_hud(level_data_.frame_view()));

    view().tick.compose(hook_, shown);
    view().tick.advance_once(shown);
    // The monsters the coming tick wakes are already drawn on the incoming picture.
    if (options_.enhanced && view().transition.kind != TransitionKind::none) preview_.emplace(level_data_);
    if (view().transition.kind != TransitionKind::none) {
        const GameHold hold(diag_->stats, pacer_);
        // The banner keeps a done flag it already had.
        const bool was_done = view().banner.suppressed;
        view().banner.suppressed = true;
        // A transition on the wide canvas does not read the level frame,
        // which stays pending until something does.
        if (!transition_on_wide_canvas(view().transition, &view().wide)) view().tick.ensure_frame();
        const TransitionEnv env{kFrameMs, options_.smooth_motion, options_.unthrottled};
        // Asked before the transition plays, since playing it may change what this test reads.
        const bool wide_change = transition_runs_wide(view().transition, &view().wide);
        const bool window_open = play_screen_transition(
            level_data_, shown_state(), snapshot_, view().transition, view(), &view().wide, view().frame,
            hook_, env, diag_->draw_log_file ? &diag_->draw_log_file : nullptr);
        if (wide_change) level_data_.run.repeat_swing_step(object_sprites);
        // Restored before the window check, so that both ways out leave the banner as it was.
        view().banner.suppressed = was_done;
        if (!window_open) {
            running_ = false;
            window_closed_ = true;
            result_ = PlayResult::kQuit;
            return false;
        }
    }
    return true;
}

bool PlatformMode::present(double deadline_ms) {
    maybe_auto_fullscreen(pipe_.sdl_window(), frame_, options_.dev.render.auto_fullscreen);
    // Follows the fullscreen switch, so that this same picture already goes by the new output.
    view().wide.sync_output();
    const bool filled =
        view().tick.present(shown_state(), snapshot_, hook_, bubbles_on_, frame_, deadline_ms);
    // The preview has to last through the transition and this picture; from here on `shown_state`
    // gives the real state again.
    preview_.reset();
    return filled;
}

void PlatformMode::after_present() {
    const core::SystemsState& s = state();
    // Written before `end_turn` and before the count goes up, so the line shows the state as this
    // tick left it, under this tick's number.
    write_trace_line(capture_.trace.get(), frame_, s);
    capture_.check_files();
    level_data_.run.end_turn();
    // The wanted frame counts from 1: a value of 1 takes the picture after the first tick, while
    // `frame_` is still 0. The level then ends whether or not the picture could be written.
    if (!options_.play_shot.empty() && frame_ + 1 == options_.play_shot_frame) {
        RunOutputs* outputs = pipe_.outputs();
        const ImageSave shot =
            view().tick.capture_shot(options_.play_shot, surface().hd, pipe_.renderer(), hook_,
                                     outputs != nullptr ? &outputs->staged : nullptr);
        play_shot_written(pipe_.outputs(), options_.play_shot, static_cast<bool>(shot), shot.error);
        running_ = false;
    }
    ++frame_;
    // A limit of 0 or less means none. With a limit of 100 the tick that raises `frame_` from 99
    // to 100 is the last.
    if ((options_.play_frames > 0 && frame_ >= options_.play_frames) ||
        frame_ >= diag_->hooks.smooth_frames) {
        running_ = false;
    }
    if (perf_on_) diag_->perf.work_sum += SDL_GetTicks() - tick_start_;
}

void PlatformMode::begin_turn() {
    tick_start_ = SDL_GetTicks();
    // The log switch is tested last on purpose: `add_turn` has to count the turn even when nothing
    // is printed.
    if (perf_on_ && diag_->perf.add_turn(tick_start_) && diag_->hooks.perf_log) {
        std::fprintf(stderr, "[PERF] frame_ms=%.2f fps=%.1f\n", diag_->perf.work_ms, diag_->perf.fps);
    }
    // The self-test's rebuild is carried out by the paused turn, as an
    // Apply from the pause menu would be.
    if (reinit_.maybe_trigger(state(), options_, frame_, model_.has_value(), staged_, rebuild_requested_)) {
        pause_->menu_open = true;
    }
    // Taken before the tick changes anything; screen changes, transitions and `present` all use it
    // as the earlier picture's state.
    snapshot_ = PrevFrame::of(state());
}

void PlatformMode::after_events() {
    // `current_screen` needs a screen on the stack. While a dialog is open the flow is not told of
    // screens, so it follows the menu again once the dialog is closed.
    if (pause_->menu_open && !pause_->menu.stack.empty() && !pause_->dialog.open) {
        pause_->flow.track_screen(pause_->menu.current_screen());
    }
}

// Settles how a started level ended. If the rules did not finish it, `result_` stays as the loop
// left it. A finished level counts as a game over unless the player still lives and did not quit;
// then the ending plays, giving `kDone`, or `kQuit` when it reports that it was cut short.
void PlatformMode::leave() {
    const core::SystemsState& s = state();
    if (s.level_done != 0) {
        result_ = PlayResult::kGameOver;
        if (s.game_over == 0 && !quit_to_title_) {
            // The ending works on the level frame, which may still be pending after wide drawing.
            view().tick.ensure_frame();
            const LevelTally screen{.screen = view().screen,
                                    .text_deps = view().text_deps,
                                    .font = level_data_.font,
                                    .palette = level_data_.assets.palette,
                                    .present = view().screen.fn(),
                                    .game_dir = options_.game_dir,
                                    .audio = pipe_.sdl_audio(),
                                    .hd = vector_text(),
                                    .sfx = options_.enhanced,
                                    .dump_folder = options_.dev.play.dump_tally};
            // Created before the ending plays, so `finish` takes lives and score from it even when
            // the ending is broken off.
            tally_.emplace(level_, s.lives, s.score);
            const bool done = play_platform_ending(screen, view().frame, options_.dev.play.dump_level_fade,
                                                   pipe_.services().dumps, *tally_);
            result_ = done ? PlayResult::kDone : PlayResult::kQuit;
        }
    }
    // The test for ticks also guards the division: 210 presents over 70 ticks print as 3.00.
    if (diag_->hooks.pace_trace && pacer_.scan_ticks > 0) {
        std::fprintf(stderr, "[PACE] vga-scan: %.2f presents/tick over %lu ticks\n",
                     static_cast<double>(pacer_.presents) / static_cast<double>(pacer_.scan_ticks),
                     static_cast<unsigned long>(pacer_.scan_ticks));
    }
    report_frame_stats(diag_->stats, level_, nullptr, options_.unthrottled);
    if (SdlAudio* audio = pipe_.sdl_audio()) audio->stop_music();
}

// `leave` has to come first, because it may create the tally and change the result read below.
PlayOutcome PlatformMode::finish(bool started) {
    if (started) leave();
    // The tally's figures win over the state's, as the ending may have changed them. After a
    // failed load neither branch runs and the carried values stay as they came in.
    if (tally_) {
        carried_ = {tally_->lives(), tally_->score(), level_data_.run.rng()};
    } else if (loaded_ok_) {
        carried_ = {state().lives, state().score, level_data_.run.rng()};
    }
    PlayOutcome outcome{result_, std::nullopt, 0, failure_};
    // This result comes only from a load request, which is raised after the save has been stored,
    // so there is one to move out.
    if (result_ == PlayResult::kSaveLoaded) outcome.loaded = std::move(pause_->loaded_save());
    if (result_ == PlayResult::kWarp) outcome.warp = warp_;
    return outcome;
}

}  // namespace

// Fills `level` in layers: a new run with the carried generator, the level's data, the water, then
// the save over the freshly loaded state, and last the changes for the vector HUD. On failure it
// returns false with `level` only partly filled, and `said`, when given, receives the reported
// text.
bool load_level_data(Loaded& level, const GameOptions& options, int internal, const CarriedState& carried,
                     const std::optional<SaveState>& save, bool god, bool vector_text, std::string* said) {
    level.run = systems::LevelRun(core::SystemsState{}, systems::ScreenStore{}, god, options.sim_switches,
                                  carried.rng);
    level.assets.vector_hud_tiles = vector_text;
    systems::LevelStart start;
    start.lives = carried.lives;
    start.score = carried.score;
    start.god = god;
    start.enhanced = options.enhanced;
    start.food = options.dev.play.force_food;
    start.from_save = save.has_value();
    const Result<> loaded = load_level(options.game_dir, level, internal, options.start_screen,
                                       text_or_null(options.dev.play.start_xy), start);
    if (!loaded) {
        // The detailed line is added only when the failure has one; the general line with the game
        // folder always follows.
        std::string text = loaded.failure().what.empty() ? std::string() : loaded.failure().line() + "\n";
        text += "game: could not load level data from " + prepare::shown_path(options.game_dir) + "\n";
        // The text goes through "%s" because a path may contain a percent sign, and it is moved
        // into `said` only after this use.
        report_failure("%s", text.c_str());
        if (said != nullptr) *said = std::move(text);
        return false;
    }
    setup_enhanced_glider_water(level, options.enhanced, internal);
    if (save) apply_save(*save, level);
    level.assets.vector_hud = vector_text;
    formats::Pc1Image& picture = level.assets.background;
    // 2880 pixels are the top nine rows of a picture 320 wide (320 x 9). Another width, or fewer
    // pixels, leaves the picture untouched, which also keeps the fill inside the buffer.
    if (vector_text && picture.width == 320 && picture.pixels.size() >= 2880) {
        // The vector HUD takes the place of the picture's top rows.
        std::fill_n(picture.pixels.begin(), 2880, picture.pixels[0]);
        level.assets.top_strip.clear();
    }
    return true;
}

void grant_cheat(systems::LevelRun& run, int row) {
    systems::grant_power_up(run.state(), row);
    // Names exist for rows 0 to 5; another row prints an empty name instead of reading past the
    // table.
    const std::string_view name = row >= 0 && row < 6 ? systems::kPowerUpNames[row] : std::string_view{};
    // The length is passed along because a string view need not end in a zero byte.
    std::printf("cheat: granted %.*s\n", static_cast<int>(name.size()), name.data());
    std::fflush(stdout);
}

PlayOutcome run_platform_level(GameOptions& options, int level, int internal, CarriedState& carried,
                               SessionLink& pipe, InputDevices& input, const std::optional<SaveState>& save,
                               const LevelInputHook& input_hook) {
    // The mode lives for one level only; what outlasts it goes out through `carried` and the
    // returned outcome.
    PlatformMode mode(options, level, internal, carried, pipe, input, save, input_hook);
    return run_play_loop(mode);
}

}  // namespace quorlix::presentation
