// The settings records the game is started with.
//
// `PlayConfig` is the block that start-up and the game share; start-up fills
// it from the command line, play.json and the built-in profiles, and
// `GameOptions` adds what one run of the game needs. Both are plain values:
// the game session keeps its own copy and updates it as settings are applied.
#pragma once

#include <functional>
#include <string>

#include "presentation/base/dev_switches.h"
#include "presentation/base/failure.h"
#include "presentation/base/profiles.h"
#include "systems/sim_switches.h"

namespace quorlix::presentation {

struct PlayConfig {
    bool enhanced = false;
    std::string hd_profile;  // empty means the default profile
    int render_scale = 4;
    std::string aspect = "keep";
    std::string output_filter = "nearest";
    std::string music_device = "auto";
    bool music_auto_gm = true;
    std::string rom_dir;
    std::string mt32_model;
    std::string soundfont;
    std::string sfx_backend = "auto";
    std::string autofire = "off";
    std::string pad_jump = "a";
    std::string pad_attack = "x";
    std::string pad_pause = "start";
    std::string pad_confirm = "a";
    std::string pad_back = "b";
    int pad_deadzone = 8000;
    // Empty key texts mean the built-in keys.
    std::string key_left;
    std::string key_right;
    std::string key_up;
    std::string key_down;
    std::string key_attack;
    std::string key_pause;
    std::string key_quit;
    std::string display_mode = "gpu";
    int audio_rate = 0;
    int audio_buffer = 0;
    std::string transitions = "smooth";
    std::string banner_fx = "caveman";
    std::string family = "desktop";  // the profile family: "desktop" or "handheld"
};

// bundle: a plain value copied into every run; its one callback saves a setting and borrows nothing
struct GameOptions : PlayConfig {
    std::string game_dir;
    int start_level = 1;  // 0 shows the title, 1-7 a display level, 8 the win ending
    int start_screen = 0;
    int play_frames = -1;  // -1 runs until the player quits
    std::string play_shot;
    int play_shot_frame = 1;
    bool smooth_motion = false;
    std::string midi_port;
    std::string replay;
    bool unthrottled = false;
    std::string trace;
    std::string record_inputs;
    bool cheats = false;
    bool god = false;
    bool debug_collision = false;
    bool debug_entities = false;
    bool debug_perf = false;
    bool vsync = false;  // the effective vsync, not just the flag
    bool vga_scan = false;
    bool fullscreen = false;
    // The volumes the options menu saved (0-100), -1 when play.json holds
    // none: the mix then keeps the look's default gains.
    int music_volume = -1;
    int sfx_volume = -1;
    std::string font_file = "FreckleFace-Regular.ttf";
    int smooth_subframes = 0;  // 0 picks the count from the display's refresh
    bool smooth_vsync_off = false;
    int window_w = 0;  // 0 = not forced
    int window_h = 0;
    // Saves one changed setting into play.json and answers whether it was
    // written; as built at start-up it holds no references, so every copy of
    // the options may call it for the whole run. The menus save through the
    // game session (`SettingsStore`), which also applies the live smooth
    // settings and then calls this. It prints nothing: the menu that asked
    // says it.
    std::function<Result<>(const std::string& key, const std::string& value)> persist_setting;
    std::string quicksave_path;
    PanelSize panel;  // the device panel start-up probed; the presets' "auto" pins follow it
    // The simulation's developer switches, read from the environment once.
    systems::SimSwitches sim_switches;
    // Every developer switch, as start-up read them.
    DevSwitches dev;
    // The configured bug-report folder ("bug_report_dir", `~` expanded); empty when none.
    std::string bug_report_dir;
};

}  // namespace quorlix::presentation
