// The start-up records: the run options of the command line, the settings
// start-up layers from play.json, the profiles and the flags, and the outcome
// of building the game options from them.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "presentation/base/game_options.h"

namespace quorlix::app {

// Which file-backed settings the command line gave; a marked key keeps its
// command-line value when play.json is merged. "enhanced" and "enhance"
// share one mark.
enum CliMark : std::size_t {
    kMarkVgaScan = 0,
    kMarkAutofire,
    kMarkEnhanced,
    kMarkHdProfile,
    kMarkRenderScale,
    kMarkAspect,
    kMarkGameDir,
    kMarkMusicDevice,
    kMarkSfxBackend,
    kMarkDisplayMode,
    kMarkTransitions,
    kMarkHdFont,
    kMarkBannerFx,
    kMarkOutputFilter,
    kCliMarkCount
};

struct PlaySettings : presentation::PlayConfig {
    presentation::PanelSize panel;  // probed once at start-up when a handheld may be in use
    bool vga_scan = true;
    std::string enhance;  // deprecated comma list of feature names
    bool enhance_from_config = false;
    std::string game_dir;
    std::string hd_font = "freckle";
    std::string smooth_subframes = "0";
    std::string smooth_vsync = "auto";
    std::array<bool, kCliMarkCount> cli_set{};
    bool game_dir_from_config = false;
    bool style_chosen = false;  // a Classic/Enhanced look has been chosen
    std::string bug_report_dir;
    // Saved by the options menu and read outside the key table, as play.json
    // holds them; empty when it holds none.
    std::string music_volume;
    std::string sfx_volume;
    std::string fullscreen;
};

// Run options that live only for this run and are never saved.
struct CliArgs {
    std::string game_dir = ".";
    bool play = false;
    bool list_midi_ports = false;
    int level = -1;  // -1: not given
    std::string midi_port;
    std::string replay;
    std::string trace;
    std::string record_inputs;
    bool cheats = false;
    bool god = false;
    bool debug_collision = false;
    bool debug_entities = false;
    bool debug_perf = false;
    bool vsync = false;
    bool fullscreen = false;
    int window_w = 0;  // 0: not forced
    int window_h = 0;
    int start_screen = 0;
    std::string profile;
    std::string default_profile;
    bool no_config = false;
    bool save_config = false;
    int play_frames = -1;  // -1: unlimited
    std::string play_shot;
    int play_shot_frame = 1;
    std::string render_audio;
    std::string render_audio_out;
    double render_audio_secs = 2.0;
    std::string render_sfx;
};

// Every line of `error` and `notes` ends with a line break.
struct BuildOutcome {
    bool ok = true;
    int exit_status = 0;
    std::string error;
    std::vector<std::string> notes;
    // The play.json key whose value was refused; empty when the command line
    // gave the value (or nothing was refused).
    std::string config_key;
};

}  // namespace quorlix::app
