/*
 * Runs a level by asking the mode for its parts, then repeating turns until one returns false or
 * `running` drops, and ends in the mode's finish on every path. The parts refer to state the mode
 * owns, so a flag changed while events are handled is seen by the next check in the same turn. A
 * turn held by the form or the pause menu returns before the game step and the pacing.
 */
#include "presentation/play/play_loop.h"


#include "prepare/file_write.h"
#include "presentation/base/run_outputs.h"
#include "presentation/input/gamepad.h"
#include "presentation/input/input_devices.h"
#include "presentation/render/window_events.h"
#include "presentation/screens/loading_screen.h"

namespace quorlix::presentation {

// The old value is copied before the body overwrites it, so nested contexts restore in reverse
// order.
ControllerContext::ControllerContext(gamepad::Gamepad& pad, std::int32_t value)
    : pad_(pad), saved_(pad.context) {
    pad_.context = value;
}

ControllerContext::~ControllerContext() {
    pad_.context = saved_;
}

bool open_run_capture(RunCapture& capture, const GameOptions& options, RunOutputs* outputs) {
    if (!capture.open(options.replay, options.trace, options.record_inputs, outputs)) return false;
    // Opening can succeed with the trace or record file still null, so each file asked for is
    // checked here. If both failed, only the trace is reported.
    if (!options.trace.empty() && capture.trace == nullptr) {
        say_output_failed(nullptr, kTraceFailure, options.trace,
                          prepare::write_failure_reason(capture.open_error(), options.trace));
        return false;
    }
    if (!options.record_inputs.empty() && capture.recorder.file == nullptr) {
        say_output_failed(nullptr, kRecordingFailure, options.record_inputs,
                          prepare::write_failure_reason(capture.open_error(), options.record_inputs));
        return false;
    }
    return true;
}

bool show_level_loading(ScreenPresenter& screen, const TextScreenDeps& deps, bool vector_text,
                        const OptionalText& dump_folder, int level,
                        const std::vector<formats::Sprite>& glyphs, const std::vector<formats::Rgb>& palette,
                        const PresentFn& present) {
    return text_screen(screen, deps, vector_text, dump_folder, "loading",
                       [&](const TextScreenHd& hooks) {
                           // The page is given addresses, not copies, so the glyphs, palette and
                           // present function must stay alive while the screen runs.
                           const TextPage page = make_text_page(&glyphs, &palette, &present, hooks);
                           return show_loading_screen(level, page);
                       });
}

namespace {

// Every pending event, in order: the fullscreen toggle, the window's close,
// the bug-report form while it is open, then keys for the open pause menu or
// the mode's own keys. False when the turn ends at once.
bool poll_events(LevelMode& mode, const LoopParts& parts) {
    // Chosen once per poll: a menu opened by one of these events changes the context only from the
    // next turn.
    const ControllerContext context(parts.input.pad, mode.overlay_open() ? 0 : 1);
    SDL_Window* window = parts.pipe.sdl_window();
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (window != nullptr && is_fullscreen_toggle(event)) {
            toggle_desktop_fullscreen(window);
            continue;
        }
        if (event.type == SDL_QUIT) {
            if (mode.close_window()) return false;
            continue;
        }
        if (parts.form.open) {
            parts.form.handle_event(event);
            continue;
        }
        // Asked for each event before the key is handled, so the key that opens a menu is still
        // noted here; play_turn then drops it with `take`.
        if (!mode.overlay_open()) parts.presses.note(event);
        if (event.type != SDL_KEYDOWN) continue;
        if (parts.paused) {
            parts.pause_routing.keydown(event.key.keysym.sym);
        } else {
            mode.handle_key(event.key.keysym);
        }
    }
    return true;
}

// One turn; false once the loop is to end.
bool play_turn(LevelMode& mode, const LoopParts& parts) {
    cursor_autohide_frame(parts.pipe.services().pointer);
    parts.pause_routing.discard_on_close();
    parts.stats.begin_tick();
    mode.begin_turn();
    if (parts.script.has_tokens() && drive_menu_script(parts.script, parts.input.pad, &parts.form)) {
        mode.end_by_script();
        return false;
    }
    if (!poll_events(mode, parts)) return false;
    // Presses made before a menu or picker opened are not the game's.
    if (mode.overlay_open()) parts.presses.take();
    mode.after_events();
    // When the freeze returns false, the same turn goes on to the pause check and perhaps the
    // step. If an event cleared `running`, both checks are skipped.
    if (parts.running && parts.form.open) {
        if (parts.form.service_freeze(parts.frozen)) return true;
    }
    if (parts.running && parts.paused) return mode.paused_turn();

    if (!mode.step()) return false;
    // Asked after the step, which moves the grid on by the time a screen change held the game.
    const double deadline_ms = parts.pacer.tick_deadline_ms();
    const bool filled = mode.present(deadline_ms);
    mode.after_present();
    parts.stats.end_tick(deadline_ms);
    // Looked up through its owner each turn, because a reference kept across a rebuild would
    // dangle.
    LevelSurface& surface = *parts.surface;
    parts.pacer.end_tick(surface.renderer, surface.texture, filled, parts.options.vga_scan, surface.hd);
    return true;
}

}  // namespace

PlayOutcome run_play_loop(LevelMode& mode) {
    const std::optional<LoopParts> parts = mode.start();
    if (!parts) return mode.finish(false);
    while (parts->running) {
        if (!play_turn(mode, *parts)) break;
    }
    return mode.finish(true);
}

}  // namespace quorlix::presentation
