/*
 * Owns what one run of the program needs: devices, window, audio, working options and the files it
 * writes. The run method brings these up in a fixed order, hands the title, level and end-screen
 * code to the level sequence as callbacks, then closes everything and settles the output files and
 * exit status. Two sets of options are in play: the caller's, held by reference, and a working
 * copy that the settings menu changes through rebuild. The callbacks and the audio, window and
 * scale helpers all read and write the members of the one session, so a change made in a menu
 * reaches the next level.
 */
#include "presentation/play/game_session.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "formats/whole_number.h"
#include "prepare/exe_caves.h"
#include "prepare/game_archives.h"
#include "prepare/game_files.h"
#include "prepare/shown_text.h"
#include "presentation/audio/opl_sfx.h"
#include "presentation/base/failure.h"
#include "presentation/base/run_outputs.h"
#include "presentation/input/gamepad.h"
#include "presentation/input/keys.h"
#include "presentation/level/quicksave.h"
#include "presentation/play/boss_level.h"
#include "presentation/play/platform_level.h"
#include "presentation/play/title_menu.h"
#include "presentation/render/bg_compose.h"
#include "presentation/render/present_output.h"
#include "presentation/render/sharp_filter.h"
#include "presentation/render/smooth_present.h"
#include "presentation/render/texture_present.h"
#include "presentation/screens/game_over.h"
#include "presentation/screens/win_ending.h"
#include "presentation/ui/settings_rules.h"

namespace quorlix::presentation {

namespace {

// The session's clock; an unthrottled run's screens skip their frame waits.
ScreenPacing screen_clock(const Clock& clock, bool unthrottled) {
    return {nullptr, clock, unthrottled};
}

// Turns a percentage into a factor, 75 into 0.75. A negative volume gives the marker -1.0 and not
// a gain.
float volume_gain(int volume) {
    return volume >= 0 ? static_cast<float>(volume) / 100.0F : -1.0F;
}

bool is_fullscreen(SDL_Window* window) {
    return window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

}  // namespace

// The scale is worked out from the same three options that rebuild uses, so the first window and a
// rebuilt one agree for equal settings.
SessionLook session_look(const GameOptions& options) {
    SessionLook look;
    look.hd = options.enhanced && options.hd_profile != "native";
    look.scale = hd_scale_for(options.enhanced, options.hd_profile, options.render_scale);
    return look;
}

// The caller's options are kept by reference and must outlive the session. A stop-after-level
// value of 0 counts the same as none.
GameSession::GameSession(const GameOptions& base_options) : base(base_options), options(base_options) {
    automated = options.play_frames > 0 || !options.play_shot.empty();
    const std::optional<int> stop = base_options.dev.play.stop_after_level;
    stop_after_level = stop.has_value() && *stop != 0;
}

SDL_Window* GameSession::sdl_window() {
    return window.window;
}

SDL_Renderer* GameSession::renderer() {
    return window.renderer;
}

SdlAudio* GameSession::sdl_audio() {
    return audio.get();
}

// The smooth setting changes even when the write then fails or when no persist function was given;
// without one a default result is returned.
Result<> GameSession::persist(const std::string& key, const std::string& value) {
    // A saved smooth setting takes effect at once, before it is written.
    apply_smooth_setting(render.smooth, key, value);
    return base.persist_setting ? base.persist_setting(key, value) : Result<>{};
}

GameSession::~GameSession() = default;

// Also called when window creation failed, so it must cope with a session that is only partly up.
// The renderer and window go first because they need SDL's video still running.
void GameSession::shut_down() {
    close_window();
    // The audio device closes while SDL still runs, unless it plays nowhere
    // and is left to the process's end.
    const bool audio_left_open = audio != nullptr && audio->leave_open_for_exit();
    audio.reset();
    input.pad.shut_down();
    if (audio_left_open) {
        // SDL_WasInit(0) returns the mask of every running subsystem; taking out the audio bit
        // stops all the others and leaves the open device alone.
        SDL_QuitSubSystem(SDL_WasInit(0) & ~static_cast<Uint32>(SDL_INIT_AUDIO));
    } else {
        SDL_Quit();
    }
}

// The sharp filter is released while its renderer still exists, and the renderer goes before its
// window. Each pointer is tested and then cleared, so a second call, or one after a half-made
// window, does nothing wrong.
void GameSession::close_window() {
    if (window.renderer != nullptr) {
        release_sharp_filter(render.sharp, window.renderer);
        SDL_DestroyRenderer(window.renderer);
        window.renderer = nullptr;
    }
    if (window.window != nullptr) {
        SDL_DestroyWindow(window.window);
        window.window = nullptr;
    }
}

void GameSession::open_audio() {
    // Assigning a new device over the old one would build the new before closing the old, so the
    // two would be open at once.
    audio.reset();
    AudioSetup setup = audio_setup_of(options, options.dev);
    setup.audio_rate = options.audio_rate;
    setup.audio_buffer = options.audio_buffer;
    setup.midi_port = options.midi_port;
    setup.no_device = false;
    setup.unthrottled = options.unthrottled;
    setup.mt32_model = options.mt32_model.empty() ? "auto" : options.mt32_model;
    // The catalogue must already be installed at this point, which is why run reads the
    // executable's tables before it first opens audio.
    setup.opl_sfx = opl_sfx;
    audio = std::make_unique<SdlAudio>(setup, default_audio_backends(), &run_outputs);
    audio->set_mix_balance(options.enhanced, volume_gain(options.music_volume),
                           volume_gain(options.sfx_volume));
    // Resampled while the window and the loading screen come up.
    audio->load_sfx_meanwhile([game_dir = base.game_dir](SdlAudio& sfx) {
        try {
            const prepare::GameArchives archives(game_dir);
            load_sfx_bank(sfx, [&archives](const std::string& name) -> const std::vector<std::uint8_t>* {
                const auto it = archives.members.find(name);
                return it == archives.members.end() ? nullptr : &it->second;
            });
        } catch (const std::exception& e) {
            report_failure("audio: SFX bank not loaded (%s)\n", prepare::shown_text(e.what()).c_str());
        }
    });
}

// The drawing size is 320 by 200 times the scale, so scale 3 gives 960 by 600. The window's own
// size comes from the caller's options and does not grow with the scale.
ScaledWindow GameSession::create_window(int window_scale, WindowIconDecode* icon) {
    WindowSpec spec;
    spec.title = "Quorlix";
    spec.width = 320 * window_scale;
    spec.height = 200 * window_scale;
    spec.software = options.display_mode == "cpu";
    spec.vsync = base.vsync;
    spec.aspect = options.aspect;
    spec.window_width = base.window_w;
    spec.window_height = base.window_h;
    spec.report_renderer = base.dev.render.frame_stats;
    return create_scaled_window(spec, icon, &render.told.software_gpu);
}

// Applies changed display and sound settings to the running session, doing only as much as the
// change needs. A null aspect means the aspect stays. It returns false only when a new window
// could not be made; the options and the audio have already changed by then and there is no
// renderer.
bool GameSession::rebuild(const DisplaySettings& settings, const std::string* aspect) {
    const bool was_enhanced = options.enhanced;
    options.enhanced = settings.enhanced;
    // Motion is smooth only with the enhanced look and transitions other than "classic".
    options.smooth_motion = settings.enhanced && options.transitions != "classic";
    const int new_scale = hd_scale_for(settings.enhanced, settings.hd_profile, settings.render_scale);
    options.render_scale = settings.render_scale;
    options.hd_profile = settings.hd_profile;
    bool aspect_changed = false;
    if (aspect != nullptr) {
        // Compared before the new value is stored, since afterwards the two would be equal.
        aspect_changed = *aspect != options.aspect;
        options.aspect = *aspect;
    }
    if (settings.music_device == options.music_device && settings.sfx_backend == options.sfx_backend) {
        // With the same devices only the balance is updated, and only if the look changed. The
        // -1.0 pair is the marker volume_gain uses, not real gains.
        if (was_enhanced != options.enhanced && audio) audio->set_mix_balance(options.enhanced, -1.0F, -1.0F);
    } else {
        options.music_device = settings.music_device;
        options.sfx_backend = settings.sfx_backend;
        // Reads the working options, so the new devices and look have to be stored before this
        // call. It also sets the balance again from the full volumes.
        open_audio();
    }
    // Nothing about the window depends on the rest, so a change of sound device alone keeps it.
    if (new_scale == scale && !aspect_changed) return true;
    hd = options.enhanced && options.hd_profile != "native";
    scale = new_scale;
    // Has to be read before the window is closed, because a null window counts as not fullscreen.
    const bool fullscreen = is_fullscreen(window.window);
    if (fullscreen && window.window != nullptr && window.renderer != nullptr) {
        // A fullscreen window keeps its size whatever the scale, so a new logical size is enough
        // and the renderer with its textures survives.
        set_aspect_logical(window.renderer, scale, options.aspect);
        return true;
    }
    close_window();
    window = create_window(scale);
    if (window.renderer == nullptr) {
        report_failure("settings: window rebuild failed: %s\n", prepare::shown_text(SDL_GetError()).c_str());
        report_failure("settings: aborting after failed window rebuild\n");
        return false;
    }
    if (fullscreen) SDL_SetWindowFullscreen(window.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    return true;
}

// Reads the effect voices out of the game's executable. On failure the catalogue stays as it was,
// and the run continues after a report.
void GameSession::install_exe_tables() {
    try {
        const std::vector<std::uint8_t> exe = prepare::load_game_executable(base.game_dir);
        opl_sfx = adlib_sfx_catalogue(prepare::read_adlib_sfx_voices(exe));
    } catch (const std::exception& e) {
        report_failure("game data: EXE tables not installed (%s)\n", prepare::shown_text(e.what()).c_str());
    }
}

// Every callback captures the session itself, so the set must not outlive it. Since they read
// members when called, a scale, window or audio device replaced by rebuild is picked up at the
// next call.
SequenceRunners GameSession::runners() {
    SequenceRunners run;
    run.title = [this](SequenceState& state) {
        TitleChoice choice = run_title_menu(*this, input, options, base, hd, scale);
        state.level = choice.start_level;
        // Save and quit are only ever added, so a title that chose neither leaves the sequence's
        // values alone.
        if (choice.save) state.title_save = std::move(choice.save);
        if (choice.quit) state.quit = true;
    };
    run.platform = [this](int level, int internal, CarriedState& carried,
                          const std::optional<SaveState>& save) {
        return run_platform_level(options, level, internal, carried, *this, input, save);
    };
    run.boss = [this](int internal, CarriedState& carried) {
        return run_boss_level(options, internal, carried, *this, input);
    };
    run.restore_logical_size = [this] {
        // The renderer can be gone here after a failed rebuild.
        if (window.renderer != nullptr) set_aspect_logical(window.renderer, scale, options.aspect);
    };
    run.game_over_screen = [this](bool& quit) {
        show_game_over_screen(base.game_dir, audio.get(), window, render, scale, options.hd_profile, quit,
                              base.dev.play.gameover_shot, screen_clock(clock(), options.unthrottled));
    };
    run.win_ending = [this](bool& quit) {
        show_win_ending(base.game_dir, audio.get(), window, render, scale, options.hd_profile,
                        options.smooth_motion, options.enhanced, quit, base.dev,
                        screen_clock(clock(), options.unthrottled));
    };
    return run;
}

namespace {

// The files a run holds until its end, by the options that named them, with
// the words each uses to say that it could not be written.
std::vector<AskedOutput> held_outputs(const GameOptions& options) {
    std::vector<AskedOutput> outputs;
    auto add = [&outputs](const char* option, const std::string& path, const char* failure_head) {
        // Options left empty name no file and add nothing, so the list holds only what was asked
        // for.
        if (!path.empty()) outputs.push_back({{option, path}, failure_head});
    };
    add("--trace", options.trace, kTraceFailure);
    add("--record-inputs", options.record_inputs, kRecordingFailure);
    add("--play-shot", options.play_shot, kPlayShotFailure);
    add("QUORLIX_DRAW_LOG", options.dev.play.draw_log.value_or(""), kDrawLogFailure);
    const std::string capture = options.dev.audio.audio_capture.value_or("");
    add("QUORLIX_AUDIO_CAPTURE", capture, kCaptureFailure);
    // A capture writes a second file beside the first, and that one must be writable too.
    if (!capture.empty()) add("QUORLIX_AUDIO_CAPTURE", capture + ".sync", kCaptureFailure);
    return outputs;
}

}  // namespace

// Order matters throughout: outputs are checked before any device opens, and the executable's
// tables are read before audio. Returns 1 early if the outputs, video or window cannot be had.
int GameSession::run() {
    render.sharp.enabled = options.output_filter == "sharp";
    render.smooth.subframes = options.smooth_subframes;
    render.smooth.vsync_off = options.smooth_vsync_off;
    run_outputs.reset();
    if (!outputs_can_be_written("game", held_outputs(options))) return 1;
    render.output.set_switches(options.dev.render);
    bg_caches.verify = options.dev.render.bg_cache_verify;
    if (options.unthrottled) std::fputs("timedemo: unthrottled replay\n", stderr);
    // Decoded while video, the tables and audio start; freed once the window has it.
    std::optional<WindowIconDecode> icon(std::in_place, true);

    if (!init_sdl_video(0)) return 1;
    input.pad.init_from_options(options);
    input.keys.init(options);
    install_exe_tables();
    open_audio();
    std::printf("audio: music backend = %s\n", audio->backend.c_str());
    std::fflush(stdout);

    const SessionLook look = session_look(options);
    hd = look.hd;
    scale = look.scale;
    window = create_window(scale, &*icon);
    icon.reset();
    // SDL and audio are already running by now, so this failure has to shut them down, unlike the
    // early returns above.
    if (window.renderer == nullptr) {
        report_failure("game: window creation failed: %s\n", prepare::shown_text(SDL_GetError()).c_str());
        shut_down();
        return 1;
    }
    if (options.fullscreen) SDL_SetWindowFullscreen(window.window, SDL_WINDOW_FULLSCREEN_DESKTOP);

    // A run that only stops after a level is not in this list and still shows the title. With
    // start level 0, a replay begins at level 1 instead.
    const bool scripted = automated || !base.replay.empty() || !base.record_inputs.empty();
    sequence.level = first_display_level(options.start_level, scripted);
    if (base.dev.play.autoload && !base.quicksave_path.empty()) {
        // A quicksave that does not load leaves the start level in force. The level is read before
        // the save is moved away, and the sequence then hands the save to the first platform
        // level.
        if (std::optional<SaveState> save = load_from_file(base.quicksave_path)) {
            sequence.level = save->header.display_level;
            sequence.title_save = std::move(save);
        }
    }

    SequenceFlags flags;
    flags.automated = automated;
    flags.stop_after_level = stop_after_level;
    flags.replay = !base.replay.empty();
    flags.record = !base.record_inputs.empty();
    flags.god = options.god;
    int status = 0;
    try {
        status = play_game_sequence(sequence, flags, runners());
    } catch (...) {
        // Devices are closed and the outputs dropped before the exception travels on to the
        // caller.
        shut_down();
        run_outputs.finish(true);
        throw;
    }
    // Comes before the outputs are settled, because the audio device holds a pointer to them.
    shut_down();
    return outputs_status(status);
}

int GameSession::outputs_status(int status) {
    if (!options.play_shot.empty() && !run_outputs.shot_taken) {
        report_failure("game: no screenshot was taken for --play-shot %s: the run ended before tick %d\n",
                       prepare::shown_path(options.play_shot).c_str(), options.play_shot_frame);
        run_outputs.write_failed = true;
    }
    if (render.dev_outputs_failed()) run_outputs.write_failed = true;
    run_outputs.finish(sequence.ended_on_error || run_outputs.write_failed);
    // A failed write only turns a 0 into 1; a status that is already set is passed on unchanged.
    return run_outputs.write_failed && status == 0 ? 1 : status;
}

GameEnd run_game(const GameOptions& options) {
    GameSession session(options);
    const int status = session.run();
    // The failure text is copied into the result before the session is destroyed.
    return {status, session.sequence.failure};
}

}  // namespace quorlix::presentation
