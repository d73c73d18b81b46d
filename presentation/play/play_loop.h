// The one loop that drives a level of either kind, a platform level or a
// boss fight, one game tick per turn on the main thread.
//
// Every turn runs the same frame: the cursor's autohide, the pause menu's
// discard of changes a closed menu left behind, the frame statistics, the
// scripted menu tokens, the events (with the controller context set for the
// poll), the bug-report freeze, the paused turn, and otherwise the tick: the
// game step, the drawing with its smooth sub-frames and the present, the end
// of the tick, then the frame statistics and the tick pacing. What differs
// between the two kinds sits behind `LevelMode`.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "presentation/base/game_options.h"
#include "presentation/diagnostics/report_form.h"
#include "presentation/input/frame_input.h"
#include "presentation/input/replay.h"
#include "presentation/level/play_result.h"
#include "presentation/play/menu_script_driver.h"
#include "presentation/play/pause_service.h"
#include "presentation/render/frame_stats.h"
#include "presentation/render/level_surface.h"
#include "presentation/render/tick_pacer.h"
#include "presentation/screens/text_screen.h"
#include "presentation/ui/session_link.h"

namespace quorlix::presentation {

struct InputDevices;

// Sets the controller context flag for the event poll and puts the old value
// back however the poll is left.
class ControllerContext {
public:
    ControllerContext(gamepad::Gamepad& pad, std::int32_t value);
    ~ControllerContext();
    ControllerContext(const ControllerContext&) = delete;
    ControllerContext& operator=(const ControllerContext&) = delete;

private:
    gamepad::Gamepad& pad_;
    std::int32_t saved_;
};

// Opens the run's replay, trace and record files; false, with a message,
// when the replay cannot be read or a file asked for cannot be written: the
// run cannot keep its promise.
// Later write failures are marked in `outputs` (none: only said).
bool open_run_capture(RunCapture& capture, const GameOptions& options, RunOutputs* outputs);

// The level's loading screen, in vector text when `vector_text`, its frames
// dumped in `dump_folder` when set; false when the run is to end.
bool show_level_loading(ScreenPresenter& screen, const TextScreenDeps& deps, bool vector_text,
                        const OptionalText& dump_folder, int level,
                        const std::vector<formats::Sprite>& glyphs, const std::vector<formats::Rgb>& palette,
                        const PresentFn& present);

// What every turn works on, the same for both kinds of level. The mode owns
// these and lends them to the loop once its start made them. An in-place
// rebuild replaces the window and the surface, so the loop reaches them
// through their owners every turn.
struct LoopParts {
    SessionLink& pipe;                             // the window
    const std::unique_ptr<LevelSurface>& surface;  // the display's
    const GameOptions& options;
    const bool& running;  // the loop turns while this holds
    const bool& paused;   // the pause menu is open
    FrameStats& stats;
    TickPacer& pacer;
    // The gameplay keys and buttons pressed since the tick's last sample.
    TickPresses& presses;
    InputDevices& input;  // the session's controller and keys
    MenuScript& script;
    ReportFormService& form;
    FrozenLevel& frozen;  // what the form shows and reports while it is open
    PauseRouting& pause_routing;
};

// One kind of level as the loop drives it: what differs between the two.
// The loop calls `start` once, then turns while the parts' `running` holds,
// then `finish` once.
class LevelMode {
public:
    virtual ~LevelMode() = default;

    // Capture files, the level's data, the view, the loading screen and the
    // music. None when the level cannot be played at all: no turn runs.
    virtual std::optional<LoopParts> start() = 0;
    // After the last turn (or a failed start): the ending, the reports, the
    // carried state, and the result.
    virtual PlayOutcome finish(bool started) = 0;

    // Before the events of a turn.
    virtual void begin_turn() = 0;
    // The scripted menu tokens ended the run.
    virtual void end_by_script() = 0;
    // An overlay takes the keys: the controller drives menus, not the player.
    virtual bool overlay_open() const = 0;
    // The window's close; true when the turn ends at once.
    virtual bool close_window() = 0;
    // A key pressed while neither the form nor the pause menu is open.
    virtual void handle_key(const SDL_Keysym& key) = 0;
    // After the events: the open pause screen is tracked for the settings flow.
    virtual void after_events() = 0;
    // The pause menu's turn (and an in-place rebuild it asked for); false
    // when the loop is to end.
    virtual bool paused_turn() = 0;

    // The game step of the tick: the inputs, the run's step, its sounds and
    // the drawing of what it reported; false when the level ends at once and
    // nothing else of the turn runs.
    virtual bool step() = 0;
    // Presents the tick, with its smooth sub-frames when they are on;
    // vsync-paced sub-frames stop before one that would end past
    // `deadline_ms` (the tick's deadline on the high-resolution counter, in
    // milliseconds). True when such sub-frames filled the tick.
    virtual bool present(double deadline_ms) = 0;
    // What follows the present: the trace line, the shots and the run's limits.
    virtual void after_present() = 0;
};

// Plays the level from `start` to `finish`.
PlayOutcome run_play_loop(LevelMode& mode);

}  // namespace quorlix::presentation
