#include "presentation/play/boss_level.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "presentation/audio/game_music.h"
#include "presentation/audio/sdl_audio.h"
#include "presentation/boss/boss_assets.h"
#include "presentation/boss/boss_ending.h"
#include "presentation/boss/boss_hooks.h"
#include "presentation/boss/boss_ops.h"
#include "presentation/play/boss_pause.h"
#include "presentation/boss/boss_report.h"
#include "presentation/boss/boss_smooth.h"
#include "presentation/boss/boss_tick.h"
#include "presentation/boss/boss_view.h"
#include "presentation/render/frame_stats.h"
#include "presentation/diagnostics/frame_stats_report.h"
#include "presentation/diagnostics/report_form.h"
#include "presentation/input/gamepad.h"
#include "presentation/input/keys.h"
#include "presentation/input/replay.h"
#include "presentation/ui/menu_model.h"
#include "presentation/play/menu_script_driver.h"
#include "presentation/render/image_dump.h"
#include "presentation/render/present_output.h"
#include "presentation/render/texture_present.h"
#include "presentation/render/tick_pacer.h"
#include "presentation/render/window.h"
#include "presentation/render/window_events.h"
#include "presentation/base/run_outputs.h"
#include "presentation/screens/loading_screen.h"
#include "presentation/base/unthrottled.h"

namespace quorlix::presentation {
namespace {

std::uint32_t play_fight(GameOptions& options, int internal, CarriedState& carried, Pipeline& pipe,
                         const std::function<void(int tick)>& before_pass, const BossInputHook& input_hook);

constexpr int kFrameDelay = 55;
constexpr Uint32 kPausedFrameMs = 16;
constexpr int kReplayGraceTicks = 18;
constexpr std::size_t kMenuCursorSprite = 33;  // of the player sprites, with the backdrop palette

// Sets the controller context flag for the event poll and puts the old value
// back however the poll is left.
class ControllerContext {
public:
    explicit ControllerContext(std::int32_t value) : saved_(gamepad::g_context) {
        gamepad::g_context = value;
    }
    ~ControllerContext() { gamepad::g_context = saved_; }
    ControllerContext(const ControllerContext&) = delete;
    ControllerContext& operator=(const ControllerContext&) = delete;

private:
    std::int32_t saved_;
};

// Every pending event, in order: the fullscreen toggle, the window's close,
// the bug-report form while it is open, then keys for the open pause menu or
// the fight's own keys (pause, bug report, quit).
void poll_boss_events(SDL_Window* window, ReportFormService& form, BossPause& pause, bool replaying,
                      BossRunResult& result, bool& running) {
    const ControllerContext context(form.open || pause.menu_open ? 0 : 1);
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (window != nullptr && is_fullscreen_toggle(event)) {
            toggle_desktop_fullscreen(window);
            continue;
        }
        if (event.type == SDL_QUIT) {
            result.stop = 1;
            result.quit = 1;
            running = false;
            continue;
        }
        if (form.open) {
            form.handle_event(event);
            continue;
        }
        if (event.type != SDL_KEYDOWN) continue;
        const SDL_Keysym& key = event.key.keysym;
        if (pause.menu_open) {
            pause.routing.keydown(key.sym);
        } else if (scancode_is(key.scancode, Pause)) {
            if (replaying || !pause.has_pause_screen || !pause.routing.open_screen("pause_boss")) {
                result.stop = 1;
                running = false;
            }
        } else if (key_is(key.sym, BugReport)) {
            form.open_form();
        } else if (replaying) {
            continue;
        } else if (scancode_is(key.scancode, Quit)) {
            if (pause.has_pause_screen && pause.routing.open_screen("pause_boss")) pause.ask_exit();
        }
    }
}

// The paused view shows the player as in the middle of a smooth step
// (QUORLIX_BOSS_PAUSE_MIDINTERP): every drawn position at its whole pixel.
void hold_mid_step(BossFight& fight, SmoothPos& pos) {
    pos.active = true;
    pos.x = static_cast<float>(fight.player.x + 8);
    pos.y = static_cast<float>(fight.player.y + 8);
    fight.l4.shown_boss_x = static_cast<float>(fight.l4.boss_x);
    fight.l4.shown_boss_y = static_cast<float>(fight.l4.boss_y);
    for (core::L2Runner& r : fight.l2.runners) r.shown_x = static_cast<float>(r.x);
}

// A "shot" token's picture, from the view just drawn; a failure is said.
void save_script_shot(std::string& path, const std::function<bool(const std::string&)>& capture) {
    if (path.empty()) return;
    if (!capture(path)) std::fprintf(stderr, "boss: could not write the screenshot %s\n", path.c_str());
    path.clear();
}

// Draws the fight once into the view's frame with the running-frame slot.
void draw_view_frame(BossView& view, const BossOps& ops, FrameStats& stats) {
    const FrameStats::Timer timer(stats.bucket(stats.scene), stats);
    RenderTarget t = view.frame_target();
    ops.draw_victory_frame(t);
}

void write_trace_line(std::FILE* file, int frame, const core::BossPlayerState& p, int energy) {
    const std::string text = boss_trace_line(frame, p, energy);
    std::fwrite(text.data(), 1, text.size(), file);
}

// Opens the run's replay, trace and record files; false, with a message,
// when a file asked for cannot be written.
bool open_capture(RunCapture& capture, const GameOptions& options) {
    capture.open(options.replay, options.trace, options.record_inputs);
    if (!options.trace.empty() && !capture.trace) {
        std::fprintf(stderr, "game: cannot write the trace file %s: %s\n", options.trace.c_str(),
                     std::strerror(errno));
        return false;
    }
    if (!options.record_inputs.empty() && !capture.recorder.file) {
        std::fprintf(stderr, "game: cannot write the input recording %s: %s\n", options.record_inputs.c_str(),
                     std::strerror(errno));
        return false;
    }
    return true;
}

bool load_arena(const GameOptions& options, int level, BossAssets& assets) {
    try {
        if (load_boss_assets(options.game_dir, level, assets)) return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "boss: %s\n", e.what());
    }
    std::fputs("boss: could not load arena assets\n", stderr);
    return false;
}

}  // namespace

std::uint32_t run_boss_level(GameOptions& options, int internal, CarriedState& carried, Pipeline& pipe) {
    return play_fight(options, internal, carried, pipe, {}, BossInputHook{});
}

std::uint32_t run_boss_level(GameOptions& options, int internal, CarriedState& carried, Pipeline& pipe,
                             const std::function<void(int tick)>& before_pass) {
    return play_fight(options, internal, carried, pipe, before_pass, BossInputHook{});
}

std::uint32_t run_boss_level(GameOptions& options, int internal, CarriedState& carried, Pipeline& pipe,
                             const BossInputHook& input_hook) {
    return play_fight(options, internal, carried, pipe, {}, input_hook);
}

namespace {

std::uint32_t play_fight(GameOptions& options, int internal, CarriedState& carried, Pipeline& pipe,
                         const std::function<void(int tick)>& before_pass, const BossInputHook& input_hook) {
    const int level = internal;
    BossRunResult result;
    const BossHooks hooks = BossHooks::from_env();
    RunCapture capture;
    if (!open_capture(capture, options)) {
        result.stop = 1;
        return result.word();
    }

    BossAssets assets;
    if (!load_arena(options, level, assets)) {
        // A fight that could not be played is no lost fight: the sequence stops.
        result.stop = 1;
        return result.word();
    }
    std::fprintf(stderr, "game: level %d (internal %d)\n", level, level);

    BossDisplay display(pipe, options);
    display.dims = boss_logical_size;
    display.open_surface();
    if (pipe.renderer() != nullptr)
        set_aspect_logical(pipe.renderer(), display.surface->scale, options.aspect);

    FrameStats stats = FrameStats::from_env();
    BossFight fight = make_boss_fight(level, carried.lives, carried.score);
    bool smooth = boss_smooth_motion(options, hooks);
    int victory_tick = 0;
    float fraction = 1.0F;
    LandingMarker marker;
    const BossDrawer marker_drawer = [&marker, &assets, &fraction](RenderTarget& t) {
        draw_landing_marker(t, marker, assets, fraction);
    };
    BossOps ops =
        draw_after(make_boss_ops(fight, assets, victory_tick, smooth, options.sim_switches), marker_drawer);

    display.deps = std::make_unique<BossViewDeps>();
    BossViewDeps& deps = *display.deps;
    deps.options = &options;
    deps.assets = &assets;
    deps.fight = &fight;
    deps.stats = &stats;
    deps.draw_sprites = [&ops](RenderTarget& t) { ops.draw_sprites(t); };
    deps.smooth = &smooth;
    deps.frame_delay = kFrameDelay;
    display.view = std::make_unique<BossView>(*display.surface, deps);
    // An in-place rebuild replaces both: always reach them through the display.
    const auto view = [&display]() -> BossView& { return *display.view; };
    const auto surface = [&display]() -> LevelSurface& { return *display.surface; };

    const PresentFn screen_present = view().screen.fn();
    const bool loaded = text_screen(view().screen, view().text_deps, view().vector_text(),
                                    "QUORLIX_DUMP_LOADING", "loading", [&](const TextScreenHd& hooks_hd) {
                                        const TextPage page = make_text_page(&assets.glyphs, &assets.palette,
                                                                             &screen_present, hooks_hd);
                                        return show_loading_screen(level, page);
                                    });
    bool running = loaded;
    if (loaded) {
        play_level_music(pipe.sdl_audio(), options.game_dir, level);
        // The arena fills the wide canvas; the loading screen kept the plain size.
        view().widescreen.use_wide_logical();
    } else {
        result.stop = 1;
        result.quit = 1;
    }

    BossPause pause(options, result, running);
    pause.attach(pipe);
    ReportFormService form(&pause.model);
    MenuScript script;
    script.load_from_env();
    const bool cursor_sprite = assets.player_sprites.size() > kMenuCursorSprite;
    const formats::Sprite* menu_cursor = cursor_sprite ? &assets.player_sprites[kMenuCursorSprite] : nullptr;
    const std::vector<formats::Rgb>* menu_palette = cursor_sprite ? &assets.backdrop_palette : nullptr;

    TickPacer pacer;
    const bool replaying = capture.replay.active();
    const PaceClock clock = boss_pace_clock();
    int tick = 0;

    BossRebuildParts rebuild;
    rebuild.pipe = &pipe;
    rebuild.options = &options;
    rebuild.hooks = &hooks;
    rebuild.display = &display;
    rebuild.assets = &assets;
    rebuild.fight = &fight;
    rebuild.victory_tick = &victory_tick;
    rebuild.smooth = &smooth;
    rebuild.marker_drawer = marker_drawer;
    rebuild.ops = &ops;
    rebuild.pacer = &pacer;

    while (running) {
        stats.begin_tick();
        if (before_pass) before_pass(tick);
        cursor_autohide_frame();
        pause.routing.discard_on_close();
        if (script.has_tokens() && drive_menu_script(script, &form)) {
            result.stop = 1;
            break;
        }
        poll_boss_events(pipe.sdl_window(), form, pause, replaying, result, running);
        if (hooks.pause_shot && tick == 60 && !pause.menu_open && pause.has_pause_screen &&
            pause.routing.open_screen(hooks.pause_screen.c_str()) && hooks.pause_midinterp) {
            hold_mid_step(fight, view().smooth_pos);
        }
        if (pause.menu_open && !pause.menu.stack.empty() && !pause.dialog.open) {
            pause.flow.track_screen(pause.menu.current_screen());
        }

        if (running && form.open) {
            FreezeDeps freeze;
            freeze.redraw = [&ops](FrameBuffer& f) {
                RenderTarget t = target_over(f);
                ops.draw_frame(t);
            };
            freeze.present = [&surface](const FrameBuffer& f) {
                surface().upload(f.pixels, 320, LevelSurface::Res::native);
                show_texture(surface().renderer, surface().texture, nullptr);
                present_output(surface().renderer);
            };
            freeze.write = [&fight, &ops, &tick, &assets, &view](const FrameBuffer& f,
                                                                 const BugAnnotations& answers) {
                return write_boss_report(fight, ops, tick, assets, view(), f, answers);
            };
            freeze.glyphs = &assets.glyphs;
            freeze.cursor = menu_cursor;
            freeze.palette = menu_palette;
            freeze.frame_delay_ms = kFrameDelay;
            if (form.service_freeze(freeze)) continue;
        }

        if (running && pause.menu_open) {
            if (pause.rebuild_requested) {
                if (rebuild_boss_in_place(pause, rebuild)) continue;
                result.stop = 1;
                result.quit = 1;
                running = false;
                break;
            }
            view().presenter.show_pause(ops.draw_frame, ops.draw_sprites, pause.menu, pause.dialog,
                                        assets.glyphs, menu_cursor, menu_palette);
            SDL_Renderer* renderer = surface().renderer;
            if (hooks.pause_shot) {
                if (!capture_renderer_output(renderer, *hooks.pause_shot)) {
                    std::fprintf(stderr, "boss: could not write the screenshot %s\n",
                                 hooks.pause_shot->c_str());
                }
                result.stop = 1;
                result.quit = 1;
                running = false;
                break;
            }
            save_script_shot(script.pending_shot, [renderer](const std::string& path) {
                return capture_renderer_output(renderer, path);
            });
            present_output(renderer);
            if (!g_unthrottled) SDL_Delay(kPausedFrameMs);
            continue;
        }

        maybe_auto_fullscreen(pipe.sdl_window(), tick);
        core::BossInputs in = read_boss_inputs(capture.replay, tick);
        // Tick 0's inputs are never recorded, so a scripted player starts at tick 1.
        if (input_hook && tick > 0) input_hook(fight, in);
        if (replaying && tick > capture.replay.last_frame + kReplayGraceTicks) {
            result.stop = 1;
            running = false;
        }
        if (tick > 0 && capture.recorder.file) {
            capture.recorder.record(tick, core::FrameInputs{in.left, in.right, in.up, 0, in.attack, 0});
        }
        if (smooth) copy_previous_positions(fight);

        const int l4_before = fight.l4.energy;
        const int l6_before = fight.l6.energy;
        const int descent_before = fight.player.descent;
        ops.step(in);
        step_landing_marker(marker, options.enhanced, descent_before, fight.player);

        bool tick_spent = false;
        if (smooth) {
            const auto subframe = [&](float t) {
                fraction = t;
                const FightPositions kept = interpolate_fight(fight, t, view().smooth_pos);
                draw_view_frame(view(), ops, stats);
                view().presenter.present_any(true, true);
                restore_fight(fight, kept);
            };
            tick_spent = run_subframes(view().pacer, g_unthrottled.load(), clock, subframe);
            view().smooth_pos.active = false;
            fraction = 1.0F;
        } else {
            draw_view_frame(view(), ops, stats);
            view().presenter.present_any(true, true);
        }

        save_script_shot(script.pending_shot, [&view](const std::string& path) {
            return view().presenter.capture_shot(path, true);
        });

        const bool won = boss_post_render(fight, assets, l4_before, l6_before, !view().vector_text());
        if (SdlAudio* audio = pipe.sdl_audio()) {
            if (ops.take_hit()) audio->play_sfx("SFX_HIT");
            if (fight.player.sfx_jump != 0) audio->play_sfx("SFX_JUMP_APEX");
        }
        fight.player.sfx_jump = 0;
        if (capture.trace) write_trace_line(capture.trace.get(), tick, fight.player, ops.state_word());
        capture.check_files();
        ++tick;

        if (!options.play_shot.empty() && tick == options.play_shot_frame) {
            const bool shot = view().presenter.capture_shot(options.play_shot, hooks.real_shot);
            play_shot_written(options.play_shot, shot, image_write_error());
            running = false;
        }
        if (options.play_frames > 0 && tick >= options.play_frames) running = false;
        if (fight.kind == 4 && fight.l4.phase == 0 && tick >= hooks.force_l4_rideoff) force_l4_rideoff(fight);
        if (won || tick >= hooks.force_win) {
            result.advance = 1;
            running = false;
        }
        if (fight.player.lives < 0) running = false;
        stats.end_tick();
        pacer.end_tick(pipe.renderer(), surface().texture, tick_spent, options.vga_scan, surface().hd);
    }

    report_frame_stats(stats, level, nullptr);
    const bool scripted = options.play_frames > 0 || !options.play_shot.empty();
    const bool won_fight = result.advance != 0 && result.stop == 0;
    if (SdlAudio* audio = pipe.sdl_audio(); audio != nullptr && !(won_fight && !scripted))
        audio->stop_music();

    BossEnding ending;
    ending.surface = &surface();
    ending.cache = &view().cache;
    ending.presenter = &view().presenter;
    ending.tally_presenter = &view().screen;
    ending.tally_deps = &view().text_deps;
    ending.present_fn = view().screen.fn();
    ending.assets = &assets;
    ending.player = &fight.player;
    ending.frame = &view().frame;
    ending.shot_path = options.play_shot;
    ending.frame_ms = kFrameDelay;
    ending.result = &result;
    ending.audio = pipe.sdl_audio();
    ending.game_dir = options.game_dir;
    ending.enhanced = options.enhanced;
    ending.sfx = options.sfx_backend != "none";
    ending.stats = &stats;
    BossEndingFight ending_fight;
    ending_fight.fight = &fight;
    ending_fight.draw_victory_sprites = ops.draw_victory_sprites;
    ending_fight.victory_tick = &victory_tick;
    ending_fight.smooth = smooth;
    ending_fight.pacer = &view().pacer;
    ending_fight.smooth_pos = &view().smooth_pos;
    ending_fight.animate = options.play_frames <= 0 && (options.play_shot.empty() || hooks.real_shot);
    play_boss_ending(ending, ending_fight);

    carried.lives = fight.player.lives;
    carried.score = fight.player.score;
    return result.word();
}

}  // namespace

}  // namespace quorlix::presentation
