// Bug-report folders: one folder per report, named by the second it was
// written in, the display level and the screen, holding the game picture,
// the same picture with the collision map and with the entity rings, on
// request the picture as the window showed it, and "report.md" with the
// player's answers, the game and display state, the likely culprit in the
// game's executable and the active entities.
//
// Everything runs on the main thread while the game is frozen.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "core/state.h"
#include "formats/mat.h"
#include "presentation/base/clock.h"
#include "presentation/base/dev_switches.h"
#include "presentation/base/game_options.h"
#include "presentation/render/frame.h"
#include "presentation/render/present_output.h"

namespace quorlix::presentation {

// The bug-report form's three answers; each may be empty.
struct BugAnnotations {
    std::string tag;          // "collision", "visual", "gameplay", "entity", "audio", "crash", "other"
    std::string repro;        // "every", "sometimes", "once", "unknown"
    std::string description;  // lines separated by '\n'
};

// Where report folders may go, as start-up read them.
struct ReportPlaces {
    OptionalText bug_dir;    // the QUORLIX_BUG_DIR switch
    std::string configured;  // "bug_report_dir" with `~` expanded; empty when none is configured
    HostPlaces host;
};

// The run's places: its switches and its configured folder.
ReportPlaces report_places(const GameOptions& options);

// The window and the presentation at the moment of the report.
struct DisplayInfo {
    bool valid = false;  // filled by `read_display_info`; "## Display" is written only then
    int output_w = 0;
    int output_h = 0;
    int logical_w = 0;  // 0 when no logical size is set
    int logical_h = 0;
    bool fullscreen = false;
    bool hd = false;
    int hd_scale = 1;
    std::string aspect;  // the "aspect" setting as configured
    bool widescreen_active = false;
    int ws_margin = 0;  // game pixels on each side
    int wide_native_width = 320;
    int upscale_threads = 1;
};

// What the writer needs. The state, frame and sprites are borrowed for the call.
// bundle: a value filled for one write; the state, frame and sprites are borrowed for that call
struct BugReport {
    const core::SystemsState* state = nullptr;              // a boss fight fills a default state
    const FrameBuffer* frame = nullptr;                     // 320x200 game pixels times a whole scale
    const std::vector<formats::Sprite>* sprites = nullptr;  // sizes the entity rings
    int display_level = 0;
    int internal_level = 0;
    ReportPlaces places;
    BugAnnotations annotations;
    bool as_shown = false;  // HD or widescreen: also save what the window showed
    DisplayInfo display;
    bool boss = false;
    int boss_health = 0;
    std::string boss_phase;
    int fight_frame = 0;
};

// "~" or "~/..." (or "~\...") with HOME set and not empty: HOME followed by
// the rest; anything else, "~user/x" included, unchanged.
std::string expand_tilde(const std::string& path, const HostPlaces& host);

// Where report folders go: the QUORLIX_BUG_DIR switch when set and not empty
// (`~` expanded), the configured folder, HOME/quorlix/bug_reports, or the
// relative "bug_reports".
std::string bug_report_root(const ReportPlaces& places);

// The local time of the current second, formatted by strftime (32 bytes at most).
std::string local_time(const char* format);

// `valid`, the renderer's output and logical sizes, the window's fullscreen
// flag and the upscaler's pool size; the caller fills the HD and widescreen facts.
DisplayInfo read_display_info(SDL_Renderer* renderer, SDL_Window* window);

// The active entities, sorted stably by type, spawn x, spawn y, x, y.
std::vector<const core::Entity*> sorted_active_entities(const core::SystemsState& state);

// The likely culprit routine of an internal level 1-7; "(unknown)" otherwise.
const char* suspect_routine(int internal_level);
// The name of an object type 1-39; "UNKNOWN" for 17 and any other value.
const char* entity_type_name(int type);

// What a report takes from outside: the moment it is written, the build it
// was written by and the disk. Tests fix them.
// bundle: seams tests replace; empty members take this build and the disk
struct ReportSeams {
    std::reference_wrapper<const Clock> clock{sdl_clock()};  // its local time dates the report
    std::function<std::string()> build;  // empty: this build's identification
    // Writes one whole file, every write checked; empty: to disk.
    std::function<std::error_code(const std::string& path, std::span<const std::uint8_t> bytes)> write_file;
};

// The whole text of "report.md" for the report written at `when` (as
// "%Y-%m-%dT%H:%M:%S") by `build`.
std::string report_markdown(const BugReport& report, const std::string& when, const std::string& build);

// Writes one report folder and returns its path; empty (after a message on
// standard error) when no folder could be made or a file of it could not be
// written whole, and then nothing of the report stays. A second report in
// the same second for the same level and screen gets its own folder ("-2",
// "-3", ...).
std::string write_bug_report(const BugReport& report, const ReportSeams& seams = {});

// Writes the report; with `as_shown`, then asks `redraw` to put the frozen
// picture into the renderer again through the normal presenters WITHOUT
// presenting it, and saves the renderer's output as
// "screenshot_presented.png" in the folder. Returns the folder; empty when
// any of it failed (said on standard error; nothing of the report stays).
// The picture is presented through `output`.
std::string write_bug_report_as_shown(const BugReport& report, PresentOutput& output, SDL_Renderer* renderer,
                                      const std::function<void()>& redraw, const ReportSeams& seams = {});

}  // namespace quorlix::presentation
