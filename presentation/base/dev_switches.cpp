/*
 * Reads the environment variables into one plain record, going through a lookup function so that a
 * table can stand in for the process environment. A short-lived reader wraps the lookup and offers
 * one method for each way of reading a value: as text, as presence, as a leading or exact "1", or
 * as a whole number. The record starts with the defaults from its declaration, and each group is
 * then filled in. Texts are copied, so the finished record needs neither the lookup nor the
 * environment any more.
 */
#include "presentation/base/dev_switches.h"

#include <cstdlib>
#include <string_view>

#include "formats/whole_number.h"

namespace quorlix::presentation {

namespace {

// The switches' values, read through the environment's lookup.
// bundle: the lookup is the environment or a test's table, lent for the one reading
class Reader {
public:
    explicit Reader(const EnvLookup& lookup) : lookup_(lookup) {}

    OptionalText text(const char* name) const {
        // The copy matters, since a later change to the environment may overwrite the storage
        // behind the pointer. A variable set to nothing gives an empty string, not an absent one.
        if (const char* value = lookup_(name)) return std::string(value);
        return std::nullopt;
    }
    bool present(const char* name) const { return lookup_(name) != nullptr; }
    // Looks at the first character only: "1" and "10" both count, while "0", "true" and an empty
    // value do not. Indexing an empty value is fine, as it reads the terminator.
    bool starts_with_one(const char* name) const {
        const char* value = lookup_(name);
        return value != nullptr && value[0] == '1';
    }
    // The whole text must match, so "10" or "1 " does not count here, though starts_with_one would
    // take both.
    bool exactly_one(const char* name) const {
        const char* value = lookup_(name);
        return value != nullptr && std::string_view(value) == "1";
    }
    // An unset variable and a text the parser turns down both come back as nothing, so one
    // value_or at the caller covers both.
    std::optional<int> whole(const char* name) const {
        const char* value = lookup_(name);
        if (value == nullptr) return std::nullopt;
        return formats::parse_whole_number(value);
    }

private:
    // Held by reference, so the lookup must outlive the reader.
    const EnvLookup& lookup_;
};

}  // namespace

DevSwitches read_dev_switches(const EnvLookup& lookup) {
    const Reader env(lookup);
    DevSwitches s;
    s.host.home = env.text("HOME");
    s.host.xdg_config_home = env.text("XDG_CONFIG_HOME");

    StartupSwitches& st = s.startup;
    st.no_gui = env.starts_with_one("QUORLIX_NO_GUI");
    st.force_gui = env.starts_with_one("QUORLIX_FORCE_GUI");
    st.firstrun_answer = env.text("QUORLIX_FIRSTRUN_ANSWER");
    st.firstrun_preset = env.text("QUORLIX_FIRSTRUN_PRESET");
    st.firstrun_dir = env.text("QUORLIX_FIRSTRUN_DIR");
    st.panel = env.text("QUORLIX_PANEL");
    st.cache_dir = env.text("QUORLIX_CACHE_DIR");
    st.unthrottled = env.exactly_one("QUORLIX_UNTHROTTLED");
    st.force_l3_descent = env.present("QUORLIX_FORCE_L3_DESCENT");
    st.log_l2_spawn = env.present("QUORLIX_LOG_L2_SPAWN");

    s.enhance.upscale_threads = env.text("QUORLIX_UPSCALE_THREADS");
    s.enhance.banner_fx = env.text("QUORLIX_BANNER_FX");
    s.enhance.font = env.text("QUORLIX_FONT");

    RenderSwitches& r = s.render;
    r.dump_steady = env.text("QUORLIX_DUMP_STEADY");
    r.dump_output = env.text("QUORLIX_DUMP_OUTPUT");
    r.gap_trace = env.text("QUORLIX_GAP_TRACE");
    r.auto_fullscreen = env.text("QUORLIX_AUTO_FULLSCREEN");
    r.wide_transition_dump = env.text("QUORLIX_WIDE_TRANSITION_DUMP");
    r.dirty_upload = env.text("QUORLIX_DIRTY_UPLOAD");
    r.ws_force_margin = env.text("QUORLIX_WS_FORCE_MARGIN");
    r.dump_transition = env.text("QUORLIX_DUMP_TRANSITION");
    r.dump_descent = env.text("QUORLIX_DUMP_DESCENT");
    r.no_vsync = env.present("QUORLIX_NO_VSYNC");
    r.overlay_verify = env.present("QUORLIX_OVERLAY_VERIFY");
    r.bg_cache_verify = env.present("QUORLIX_BG_CACHE_VERIFY");
    r.ws_debug = env.present("QUORLIX_WS_DEBUG");
    r.frame_stats = env.present("QUORLIX_FRAME_STATS");
    // The fallback is the member's own initial value, which keeps the default in one place, the
    // header. Unset leaves 1, and "0" gives 0.
    r.dirty = env.whole("QUORLIX_DIRTY").value_or(r.dirty);
    r.dirty_verify = env.whole("QUORLIX_DIRTY_VERIFY").value_or(r.dirty_verify);

    AudioSwitches& a = s.audio;
    a.mt32_roms = env.text("QUORLIX_MT32_ROMS");
    a.soundfont = env.text("QUORLIX_SOUNDFONT");
    a.audio_capture = env.text("QUORLIX_AUDIO_CAPTURE");
    a.audio_stats = env.present("QUORLIX_AUDIO_STATS");

    PlaySwitches& p = s.play;
    p.menu_script = env.text("QUORLIX_MENU_SCRIPT");
    p.menu_script_dir = env.text("QUORLIX_MENU_SCRIPT_DIR");
    p.mainmenu_shot = env.text("QUORLIX_MAINMENU_SHOT");
    p.start_xy = env.text("QUORLIX_START_XY");
    p.smooth_subframes = env.text("QUORLIX_SMOOTH_SUBFRAMES");
    p.pause_shot = env.text("QUORLIX_PAUSE_SHOT");
    p.pause_screen = env.text("QUORLIX_PAUSE_SCREEN");
    p.draw_log = env.text("QUORLIX_DRAW_LOG");
    p.dump_loading = env.text("QUORLIX_DUMP_LOADING");
    p.dump_tally = env.text("QUORLIX_DUMP_TALLY");
    p.dump_level_fade = env.text("QUORLIX_DUMP_LEVEL_FADE");
    p.nofiles_shot = env.text("QUORLIX_NOFILES_SHOT");
    p.gameover_shot = env.text("QUORLIX_GAMEOVER_SHOT");
    p.ending_shot = env.text("QUORLIX_ENDING_SHOT");
    p.ending_skip = env.text("QUORLIX_ENDING_SKIP");
    p.ending_shot_frame = env.text("QUORLIX_ENDING_SHOT_FRAME");
    p.boss_pause_shot = env.text("QUORLIX_BOSS_PAUSE_SHOT");
    p.boss_pause_screen = env.text("QUORLIX_BOSS_PAUSE_SCREEN");
    p.reinit_test = env.text("QUORLIX_REINIT_TEST");
    p.bug_dir = env.text("QUORLIX_BUG_DIR");
    // These four stay optional, so that code using them can tell an unset variable from one set to
    // 0.
    p.force_level_complete = env.whole("QUORLIX_FORCE_LEVEL_COMPLETE");
    p.smooth_frames = env.whole("QUORLIX_SMOOTH_FRAMES");
    p.stop_after_level = env.whole("QUORLIX_STOP_AFTER_LEVEL");
    p.force_food = env.whole("QUORLIX_FORCE_FOOD");
    p.force_win = env.whole("QUORLIX_FORCE_WIN").value_or(p.force_win);
    p.force_l4_rideoff = env.whole("QUORLIX_FORCE_L4_RIDEOFF").value_or(p.force_l4_rideoff);
    // An empty optional never equals 1, so an unset or malformed value gives false, and so does
    // any other number, such as 2.
    p.force_smooth = env.whole("QUORLIX_FORCE_SMOOTH") == 1;
    p.autoload = env.present("QUORLIX_AUTOLOAD");
    p.bubble_trace = env.present("QUORLIX_BUBBLE_TRACE");
    p.pace_trace = env.present("QUORLIX_PACE_TRACE");
    p.perf_log = env.present("QUORLIX_PERF_LOG");
    p.boss_pause_midinterp = env.present("QUORLIX_BOSS_PAUSE_MIDINTERP");
    p.real_shot = env.present("QUORLIX_REAL_SHOT");
    p.reinit_classic = env.present("QUORLIX_REINIT_CLASSIC");
    p.reinit_enhanced = env.present("QUORLIX_REINIT_ENHANCED");
    return s;
}

namespace {

// Returns null for an unset variable, which the reader's presence test relies on.
const char* process_env(const char* name) {
    return std::getenv(name);
}

}  // namespace

DevSwitches read_dev_switches() {
    // The function pointer becomes a temporary EnvLookup that lives until the call returns, long
    // enough for the reader's reference to it.
    return read_dev_switches(process_env);
}

}  // namespace quorlix::presentation
