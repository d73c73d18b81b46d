// The developer switches: every environment variable the program reads, read
// once at start-up into one record that is passed to what uses it.
//
// Each value keeps the reading it always had. A text is absent when the
// variable is unset and may be empty when it is set empty; a presence switch
// counts when the variable exists, even empty; a whole number follows
// formats/whole_number.h, and an unset, empty or malformed one keeps the
// documented fallback.
#pragma once

#include <climits>
#include <functional>
#include <optional>
#include <string>

namespace quorlix::presentation {

using OptionalText = std::optional<std::string>;

// The text as the C library hands it out: null when absent.
inline const char* text_or_null(const OptionalText& text) {
    return text ? text->c_str() : nullptr;
}

// The user's own places, which the program reads but does not own.
struct HostPlaces {
    OptionalText home;             // "HOME"
    OptionalText xdg_config_home;  // "XDG_CONFIG_HOME"
};

// Start-up: the launch, the first-run dialog and the options builder.
struct StartupSwitches {
    bool no_gui = false;            // "QUORLIX_NO_GUI" starting with '1'
    bool force_gui = false;         // "QUORLIX_FORCE_GUI" starting with '1'
    OptionalText firstrun_answer;   // "QUORLIX_FIRSTRUN_ANSWER"
    OptionalText firstrun_preset;   // "QUORLIX_FIRSTRUN_PRESET"
    OptionalText firstrun_dir;      // "QUORLIX_FIRSTRUN_DIR"
    OptionalText panel;             // "QUORLIX_PANEL": "WxH"
    OptionalText cache_dir;         // "QUORLIX_CACHE_DIR"
    bool unthrottled = false;       // "QUORLIX_UNTHROTTLED" exactly "1"
    bool force_l3_descent = false;  // "QUORLIX_FORCE_L3_DESCENT" present
    bool log_l2_spawn = false;      // "QUORLIX_LOG_L2_SPAWN" present
};

// Upscaling and vector text (handed to the enhance layer as values).
struct EnhanceSwitches {
    OptionalText upscale_threads;  // "QUORLIX_UPSCALE_THREADS": its leading number
    OptionalText banner_fx;        // "QUORLIX_BANNER_FX"
    OptionalText font;             // "QUORLIX_FONT": a font file tried first
};

// Drawing, presenting and the window.
struct RenderSwitches {
    OptionalText dump_steady;           // "QUORLIX_DUMP_STEADY": a folder (empty: none)
    OptionalText dump_output;           // "QUORLIX_DUMP_OUTPUT": a folder (empty: none)
    OptionalText gap_trace;             // "QUORLIX_GAP_TRACE": milliseconds
    OptionalText auto_fullscreen;       // "QUORLIX_AUTO_FULLSCREEN": a tick
    OptionalText wide_transition_dump;  // "QUORLIX_WIDE_TRANSITION_DUMP": a folder
    OptionalText dirty_upload;          // "QUORLIX_DIRTY_UPLOAD": "bands" or the merged rectangles
    OptionalText ws_force_margin;       // "QUORLIX_WS_FORCE_MARGIN": a margin in game pixels
    OptionalText dump_transition;       // "QUORLIX_DUMP_TRANSITION": a folder
    OptionalText dump_descent;          // "QUORLIX_DUMP_DESCENT": a folder
    bool no_vsync = false;              // "QUORLIX_NO_VSYNC" present
    bool overlay_verify = false;        // "QUORLIX_OVERLAY_VERIFY" present
    bool bg_cache_verify = false;       // "QUORLIX_BG_CACHE_VERIFY" present
    bool ws_debug = false;              // "QUORLIX_WS_DEBUG" present
    bool frame_stats = false;           // "QUORLIX_FRAME_STATS" present
    int dirty = 1;                      // "QUORLIX_DIRTY": 0 redraws whole frames
    int dirty_verify = 0;               // "QUORLIX_DIRTY_VERIFY": not 0 checks each partial frame
};

// The audio device and its synthesizers.
struct AudioSwitches {
    OptionalText mt32_roms;      // "QUORLIX_MT32_ROMS": a folder
    OptionalText soundfont;      // "QUORLIX_SOUNDFONT": a file
    OptionalText audio_capture;  // "QUORLIX_AUDIO_CAPTURE": a WAV file
    bool audio_stats = false;    // "QUORLIX_AUDIO_STATS" present
};

// Scripted menus, shots of screens, and the levels' and fights' test hooks.
struct PlaySwitches {
    OptionalText menu_script;                 // "QUORLIX_MENU_SCRIPT"
    OptionalText menu_script_dir;             // "QUORLIX_MENU_SCRIPT_DIR"
    OptionalText mainmenu_shot;               // "QUORLIX_MAINMENU_SHOT"
    OptionalText start_xy;                    // "QUORLIX_START_XY": "x,y"
    OptionalText smooth_subframes;            // "QUORLIX_SMOOTH_SUBFRAMES"
    OptionalText pause_shot;                  // "QUORLIX_PAUSE_SHOT"
    OptionalText pause_screen;                // "QUORLIX_PAUSE_SCREEN"
    OptionalText draw_log;                    // "QUORLIX_DRAW_LOG"
    OptionalText dump_loading;                // "QUORLIX_DUMP_LOADING": a folder
    OptionalText dump_tally;                  // "QUORLIX_DUMP_TALLY": a folder
    OptionalText dump_level_fade;             // "QUORLIX_DUMP_LEVEL_FADE": a folder
    OptionalText nofiles_shot;                // "QUORLIX_NOFILES_SHOT"
    OptionalText gameover_shot;               // "QUORLIX_GAMEOVER_SHOT"
    OptionalText ending_shot;                 // "QUORLIX_ENDING_SHOT"
    OptionalText ending_skip;                 // "QUORLIX_ENDING_SKIP": a step
    OptionalText ending_shot_frame;           // "QUORLIX_ENDING_SHOT_FRAME": a step
    OptionalText boss_pause_shot;             // "QUORLIX_BOSS_PAUSE_SHOT"
    OptionalText boss_pause_screen;           // "QUORLIX_BOSS_PAUSE_SCREEN"
    OptionalText reinit_test;                 // "QUORLIX_REINIT_TEST": a result file
    OptionalText bug_dir;                     // "QUORLIX_BUG_DIR"
    std::optional<int> force_level_complete;  // "QUORLIX_FORCE_LEVEL_COMPLETE"
    std::optional<int> smooth_frames;         // "QUORLIX_SMOOTH_FRAMES"
    std::optional<int> stop_after_level;      // "QUORLIX_STOP_AFTER_LEVEL"
    std::optional<int> force_food;            // "QUORLIX_FORCE_FOOD"
    int force_win = INT_MAX;                  // "QUORLIX_FORCE_WIN"
    int force_l4_rideoff = INT_MAX;           // "QUORLIX_FORCE_L4_RIDEOFF"
    bool force_smooth = false;                // "QUORLIX_FORCE_SMOOTH" the whole number 1
    bool autoload = false;                    // "QUORLIX_AUTOLOAD" present
    bool bubble_trace = false;                // "QUORLIX_BUBBLE_TRACE" present
    bool pace_trace = false;                  // "QUORLIX_PACE_TRACE" present
    bool perf_log = false;                    // "QUORLIX_PERF_LOG" present
    bool boss_pause_midinterp = false;        // "QUORLIX_BOSS_PAUSE_MIDINTERP" present
    bool real_shot = false;                   // "QUORLIX_REAL_SHOT" present
    bool reinit_classic = false;              // "QUORLIX_REINIT_CLASSIC" present
    bool reinit_enhanced = false;             // "QUORLIX_REINIT_ENHANCED" present
};

struct DevSwitches {
    HostPlaces host;
    StartupSwitches startup;
    EnhanceSwitches enhance;
    RenderSwitches render;
    AudioSwitches audio;
    PlaySwitches play;
};

// A variable's value, or null when unset.
using EnvLookup = std::function<const char*(const char* name)>;

// The record from `lookup`; the program reads it once, at start-up, from
// the process environment.
DevSwitches read_dev_switches(const EnvLookup& lookup);
DevSwitches read_dev_switches();

}  // namespace quorlix::presentation
