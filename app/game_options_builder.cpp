/*
 * Checks the layered settings and turns them, with the command line and the developer switches,
 * into one GameOptions. build_game_options first runs the checks that can refuse a start, then the
 * ones that merely add a note and fall back, and last copies and derives the option values.
 * Refusals and notes both travel in a BuildOutcome, which the caller prints. The order matters:
 * early checks may rewrite settings, and later steps read the rewritten values. persist_setting
 * works apart from this, as the callback through which a running game saves one key.
 */
#include "app/game_options_builder.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string_view>

#include "app/config_file.h"
#include "enhance/upscale.h"
#include "formats/whole_number.h"
#include "prepare/shown_text.h"
#include "presentation/diagnostics/bug_report.h"
#include "presentation/input/button_layouts.h"

namespace quorlix::app {

namespace {

// The device's rate and buffer take a request only within these ranges.
constexpr int kMinAudioRate = 8000;
constexpr int kMaxAudioRate = 192000;
// The two defaults serve the wording of the notes here; note_fallbacks does not write them into
// the settings.
constexpr int kDefaultAudioRate = 48000;
constexpr int kMinAudioBuffer = 64;
constexpr int kMaxAudioBuffer = 16384;
constexpr int kDefaultAudioBuffer = 2048;

// The refusal text in read_enhance_list spells out the same names, so a change here needs one
// there.
constexpr const char* kEnhanceFeatures[] = {"smooth-motion", "cinematic-cue", "hud-overlay", "fluid-bubbles",
                                            "secret-slide",  "descent-pan",   "hd-text"};

// Strips spaces and tabs at both ends and keeps those inside. Text made of blanks alone gives an
// empty string, which the list reader skips.
std::string trim_blanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// Records a refusal and returns false, so a check can end with "return fail(...)" and the chain of
// checks in build_game_options stops there.
bool fail(BuildOutcome& outcome, std::string error) {
    outcome.ok = false;
    outcome.exit_status = 2;
    outcome.error = std::move(error);
    return false;
}

// The deprecated per-feature list: any known name simply turns enhanced on.
bool read_enhance_list(PlaySettings& settings, BuildOutcome& outcome) {
    bool any_known = false;
    std::string_view rest = settings.enhance;
    while (true) {
        const std::size_t comma = rest.find(',');
        // Without a comma, substr(0, npos) takes the whole remainder. For "hd-text, ,foo" the
        // items are "hd-text", an empty one that is passed over, and "foo", which is unknown.
        const std::string item = trim_blanks(rest.substr(0, comma));
        if (!item.empty()) {
            bool known = false;
            for (const char* name : kEnhanceFeatures) known = known || item == name;
            if (known) {
                any_known = true;
            } else if (settings.enhance_from_config) {
                // An unknown name from the config file costs a note and the loop goes on; the same
                // name from elsewhere refuses the start.
                outcome.notes.push_back("quorlix: ignoring unknown enhance feature '" +
                                        prepare::shown_value(item) + "' from the config file\n");
            } else {
                return fail(outcome,
                            "quorlix: unknown --enhance feature '" + prepare::shown_value(item) +
                                "'.  Known: smooth-motion, cinematic-cue, hud-overlay, fluid-bubbles, "
                                "secret-slide, descent-pan, hd-text\n");
            }
        }
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    // This can turn enhanced on but not off: an empty list, or one with unknown names only, leaves
    // the setting as it was.
    if (any_known) settings.enhanced = true;
    return true;
}

// What a refused value is called: the flag when the command line gave it,
// otherwise the key of play.json, the only other place it can come from
// (the profiles pin only values start-up accepts).
std::string source_of(const PlaySettings& settings, const std::string& config_file, CliMark mark,
                      const char* flag, const char* key) {
    if (settings.cli_set[mark]) return flag;
    return std::string(key) + " in " + prepare::shown_path(config_file);
}

bool check_words(const PlaySettings& s, const std::string& config_file, BuildOutcome& outcome) {
    struct Check {
        // A reference into the settings, not a copy, so the table must not outlive them.
        const std::string& value;
        std::initializer_list<const char*> words;
        CliMark mark;
        const char* flag;
        const char* key;
        const char* expected;
    };
    // The rows are tried in order and the first bad value is the one reported. Each expected text
    // begins with a space and ends with an opening quote, because the message puts the source
    // before it and the value with the closing quote after it.
    const Check checks[] = {
        {s.display_mode,
         {"gpu", "cpu"},
         kMarkDisplayMode,
         "--display-mode",
         "display_mode",
         " must be 'gpu' or 'cpu' (got '"},
        {s.transitions,
         {"smooth", "classic"},
         kMarkTransitions,
         "--transitions",
         "transitions",
         " must be 'smooth' or 'classic' (got '"},
        {s.aspect,
         {"keep", "4:3", "stretch", "widescreen"},
         kMarkAspect,
         "--aspect",
         "aspect",
         " must be 'keep', '4:3', 'stretch', or 'widescreen' (got '"},
        {s.output_filter,
         {"nearest", "sharp"},
         kMarkOutputFilter,
         "--output-filter",
         "output_filter",
         " must be 'nearest' or 'sharp' (got '"},
        {s.hd_font,
         {"freckle", "noto"},
         kMarkHdFont,
         "--hd-font",
         "hd_font",
         " must be 'freckle' or 'noto' (got '"},
        {s.banner_fx,
         {"caveman", "fire", "rainbow", "gold", "pulse"},
         kMarkBannerFx,
         "--banner-fx",
         "banner_fx",
         " must be caveman|fire|rainbow|gold|pulse (got '"},
    };
    for (const Check& check : checks) {
        if (!one_of(check.value, check.words)) {
            // The key is handed on only when the value did not come from the command line, since
            // only then is there an entry in the config file to point at.
            if (!s.cli_set[check.mark]) outcome.config_key = check.key;
            return fail(outcome, "quorlix: " + source_of(s, config_file, check.mark, check.flag, check.key) +
                                     check.expected + prepare::shown_value(check.value) + "')\n");
        }
    }
    return true;
}

bool check_hd_profile(PlaySettings& settings, const std::string& config_file, BuildOutcome& outcome) {
    // The name is made canonical before the look-up, so the later comparisons with "native" also
    // see the canonical spelling.
    settings.hd_profile = enhance::canonical_hd_profile(settings.hd_profile);
    // An empty name is not an error; it gets the default at the end of this function.
    if (!settings.hd_profile.empty() && enhance::find_scaler(settings.hd_profile) == nullptr) {
        std::string names;
        for (const auto& name : enhance::supported_hd_profiles()) {
            if (!names.empty()) names += ", ";
            names += name;
        }
        // Appended rather than prefixed: GCC's optimiser misreads a literal
        // prefixed to a temporary string as an overlapping copy.
        std::string value(1, '\'');
        value += prepare::shown_value(settings.hd_profile);
        value += '\'';
        const std::string subject = settings.cli_set[kMarkHdProfile]
                                        ? "--hd-profile " + value
                                        : "hd_profile " + value + " in " + prepare::shown_path(config_file);
        // As in check_words, the key is recorded only for a value that the command line did not
        // give.
        if (!settings.cli_set[kMarkHdProfile]) outcome.config_key = "hd_profile";
        return fail(outcome,
                    "quorlix: " + subject + " is not supported.  Supported profiles: " + names + ".\n");
    }
    // From here on the profile is not empty, which the code that compares it or asks for its
    // largest scale can count on.
    if (settings.hd_profile.empty()) settings.hd_profile = "omniscale";
    return true;
}

// 0 to 12, digits required, only plain white space after them.
bool read_subframes(const std::string& text, int& out) {
    int value = 0;
    // The range is tested only after the parse succeeded, and out is written only for an accepted
    // number: "12" is taken, "13" and an empty text leave out alone.
    if (!formats::parse_whole_number(text, value) || value < 0 || value > 12) return false;
    out = value;
    return true;
}

// A volume the options menu saved, 0 to 100; -1 (the mix keeps the look's
// default gains) when none is saved or the saved text is no such number.
int read_volume(const char* key, const std::string& text, BuildOutcome& outcome) {
    // Nothing saved is the ordinary case and gets no note, unlike text that is present but is not
    // a number from 0 to 100.
    if (text.empty()) return -1;
    int value = 0;
    if (formats::parse_whole_number(text, value) && value >= 0 && value <= 100) return value;
    outcome.notes.push_back(std::string("quorlix: ") + key + " must be 0-100 (got '" +
                            prepare::shown_value(text) + "') \xE2\x80\x94 using the default\n");
    return -1;
}

// Values the game takes with a fallback rather than refuses: each says in
// one line what is used instead.
void note_fallbacks(const PlaySettings& settings, BuildOutcome& outcome) {
    // The format must hold exactly two %d, first the given value and then the one used. snprintf
    // cuts a line that would not fit, so a longer text needs a larger buffer.
    const auto note = [&outcome](const char* format, int value, int used) {
        char line[160];
        std::snprintf(line, sizeof line, format, value, used);
        outcome.notes.push_back(line);
    };
    // The scale is looked at only when the upscaler is in use; the classic picture gets no note
    // about it.
    if (settings.enhanced && settings.hd_profile != "native") {
        const int largest = enhance::max_hd_scale(settings.hd_profile);
        if (settings.render_scale < 2) {
            // A scale of 1 is reported as "using 2". The settings are const here, so the number
            // itself is not changed.
            note("quorlix: render scale %d is below 2 \xE2\x80\x94 using %d\n", settings.render_scale, 2);
        } else if (settings.render_scale > largest) {
            outcome.notes.push_back("quorlix: render scale " + std::to_string(settings.render_scale) +
                                    " is above the " + settings.hd_profile +
                                    " profile's largest \xE2\x80\x94 using " + std::to_string(largest) +
                                    "\n");
        }
    }
    // 0 leaves the choice to the game without a note.
    if (settings.audio_rate != 0 &&
        (settings.audio_rate < kMinAudioRate || settings.audio_rate > kMaxAudioRate)) {
        // The bounds themselves are accepted: 8000 passes silently, 7999 gets the note.
        note("quorlix: audio rate %d is outside 8000-192000 Hz \xE2\x80\x94 using %d\n", settings.audio_rate,
             kDefaultAudioRate);
    }
    if (settings.audio_buffer != 0 &&
        (settings.audio_buffer < kMinAudioBuffer || settings.audio_buffer > kMaxAudioBuffer)) {
        note("quorlix: audio buffer %d is outside 64-16384 frames \xE2\x80\x94 using %d\n",
             settings.audio_buffer, kDefaultAudioBuffer);
    }
}

// Audio words the game takes with a fallback rather than refuses: an unknown
// music device plays AdLib FM music, an unknown SFX backend the digitised
// effects, an unknown MT-32 model whichever ROM pair is found. The options
// carry the word in use, so the audio does not report the mistyped one again.
void settle_audio_words(const PlaySettings& s, const std::string& config_file, presentation::PlayConfig& o,
                        BuildOutcome& outcome) {
    // The value is a reference into the options, so a replaced word lands there while the settings
    // keep what the player wrote. The note is built before the assignment because it quotes the
    // old word.
    const auto settle = [&outcome](std::string& value, std::initializer_list<const char*> words,
                                   const std::string& subject, const char* listed, const char* fallback) {
        if (one_of(value, words)) return;
        outcome.notes.push_back("quorlix: " + subject + " must be " + listed + " (got '" +
                                prepare::shown_value(value) + "') \xE2\x80\x94 using " + fallback + "\n");
        value = fallback;
    };
    // The words accepted are more than the note lists: "gm", "mt32" and "off" pass without a note
    // too.
    settle(o.music_device,
           {"auto", "mt32-builtin", "gm-builtin", "gm", "opl", "host-midi", "mt32", "gm-host", "none", "off"},
           source_of(s, config_file, kMarkMusicDevice, "--music-device", "music_device"),
           "auto|mt32-builtin|gm-builtin|opl|none|host-midi|gm-host", "opl");
    // Here too "off" is accepted although the note names only "none".
    settle(o.sfx_backend, {"auto", "opl", "sb-dac", "mt32-sfx", "gm-sfx", "midi", "none", "off"},
           source_of(s, config_file, kMarkSfxBackend, "--sfx-backend", "sfx_backend"),
           "auto|opl|sb-dac|mt32-sfx|gm-sfx|midi|none", "sb-dac");
    // Empty is the default; the key carries no command-line mark to say
    // where a word came from.
    if (!o.mt32_model.empty()) {
        settle(o.mt32_model, {"auto", "cm32l", "mt32"}, "--mt32-model (mt32_model)", "auto|cm32l|mt32",
               "auto");
    }
}

// Places the quick save beside the config file: "/cfg/play.json" gives "/cfg/saves/quicksave.sav".
// A bare "play.json" has no parent folder and gives a relative "saves/quicksave.sav", and the
// slash test keeps a file in the root folder from getting two slashes.
std::string quicksave_path_for(const std::string& config_file) {
    std::string folder = std::filesystem::path(config_file).parent_path().string();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + "saves/quicksave.sav";
}

}  // namespace

// The match is exact, including case and blanks, so "GPU" does not match "gpu". An empty text
// matches only if the list holds an empty word.
bool one_of(const std::string& text, std::initializer_list<const char*> words) {
    for (const char* word : words) {
        if (text == word) return true;
    }
    return false;
}

BuildOutcome build_game_options(const CliArgs& args, PlaySettings& settings,
                                const presentation::DevSwitches& switches,
                                presentation::GameOptions& options) {
    BuildOutcome outcome;
    const std::string config_file = config_path(switches.host);
    // The first check that refuses ends the chain, so one start reports one refusal. Notes
    // gathered before it are still in the outcome, and enhanced may already have been switched on
    // in the settings.
    if (!read_enhance_list(settings, outcome) || !check_words(settings, config_file, outcome) ||
        !check_hd_profile(settings, config_file, outcome)) {
        return outcome;
    }

    // Smooth motion follows enhanced, unless the transitions are classic or a trace is being
    // written. With a trace, the force_smooth switch keeps it on.
    bool smooth = settings.enhanced;
    if (settings.transitions == "classic") {
        smooth = false;
    } else if (!args.trace.empty() && !switches.play.force_smooth) {
        // Traces are compared frame by frame; sub-tick motion would make them
        // depend on the display.
        if (smooth) {
            // The note appears only if smooth motion would have run; the transitions become
            // classic either way.
            outcome.notes.push_back(
                "quorlix: --trace set \xE2\x86\x92 forcing transitions classic (smooth-motion off) for "
                "deterministic frames\n");
        }
        settings.transitions = "classic";
        smooth = false;
    }

    // This only explains what the player will see; the aspect setting keeps "widescreen".
    if (settings.aspect == "widescreen" && (!settings.enhanced || settings.hd_profile == "native")) {
        outcome.notes.push_back(
            "quorlix: --aspect widescreen needs the enhanced HD substrate (--enhanced or an --enhance "
            "subset, plus "
            "a non-native --hd-profile) \xE2\x80\x94 falling back to a plain pillarbox\n");
    }

    note_fallbacks(settings, outcome);

    // The look is classic whenever the upscaler is "native", which choosing
    // Classic once saves; a bare --enhanced keeps that layering but says why.
    if (settings.enhanced && settings.cli_set[kMarkEnhanced] && !settings.cli_set[kMarkHdProfile] &&
        args.profile.empty() && settings.hd_profile == "native") {
        outcome.notes.push_back(
            std::string("quorlix: --enhanced with the upscaler 'native' from ") +
            (args.default_profile.empty() ? "play.json" : "play.json or --default-profile") +
            " shows the classic picture; add --hd-profile NAME or --profile hd\n");
    }

    // Zero means auto, and read_subframes leaves it in place when it refuses the text.
    int subframes = 0;
    if (!read_subframes(settings.smooth_subframes, subframes)) {
        outcome.notes.push_back("quorlix: smooth_subframes must be 0-12 (got '" +
                                prepare::shown_value(settings.smooth_subframes) +
                                "') \xE2\x80\x94 using auto\n");
    }
    bool vsync_off = false;
    if (settings.smooth_vsync == "off") {
        vsync_off = true;
    } else if (settings.smooth_vsync != "auto") {
        // The unknown word is treated as "auto": vsync_off is already false, so only the note is
        // needed.
        outcome.notes.push_back("quorlix: smooth_vsync must be 'auto' or 'off' (got '" +
                                prepare::shown_value(settings.smooth_vsync) + "') \xE2\x80\x94 using auto\n");
    }

    const int music_volume = read_volume("music_volume", settings.music_volume, outcome);
    const int sfx_volume = read_volume("sfx_volume", settings.sfx_volume, outcome);

    // Everything is gathered in a local object and moved out at the very end, so the caller never
    // sees half-filled options.
    presentation::GameOptions o;
    // Copies just the PlayConfig part that both types share. What lies outside it has to be
    // assigned by name below, and the copy must follow the checks above because they change the
    // settings.
    static_cast<presentation::PlayConfig&>(o) = static_cast<const presentation::PlayConfig&>(settings);
    settle_audio_words(settings, config_file, o, outcome);
    // The five buttons go in by position, so their order must match the struct. The upgrade may
    // change them in place, which is why each one is copied back afterwards.
    presentation::PadBindings pad{o.pad_jump, o.pad_attack, o.pad_confirm, o.pad_back, o.pad_pause};
    presentation::upgrade_round1_nintendo(pad);
    o.pad_jump = pad.jump;
    o.pad_attack = pad.attack;
    o.pad_confirm = pad.confirm;
    o.pad_back = pad.back;
    o.pad_pause = pad.pause;

    o.game_dir = args.game_dir;
    // Zero and negative levels both become 0.
    o.start_level = args.level > 0 ? args.level : 0;
    o.start_screen = args.start_screen;
    o.play_frames = args.play_frames;
    o.play_shot = args.play_shot;
    o.play_shot_frame = args.play_shot_frame;
    // Takes the value worked out above, not settings.enhanced, so that classic transitions and
    // traces hold.
    o.smooth_motion = smooth;
    o.midi_port = args.midi_port;
    o.replay = args.replay;
    o.trace = args.trace;
    o.record_inputs = args.record_inputs;
    o.cheats = args.cheats;
    o.god = args.god;
    o.debug_collision = args.debug_collision;
    o.debug_entities = args.debug_entities;
    o.debug_perf = args.debug_perf;
    o.vga_scan = settings.vga_scan;
    // The flag forces fullscreen; otherwise the choice saved in the menu holds.
    o.fullscreen = args.fullscreen || settings.fullscreen == "true";
    // Either volume may be -1 here, meaning that no usable value was saved.
    o.music_volume = music_volume;
    o.sfx_volume = sfx_volume;
    o.window_w = args.window_w;
    o.window_h = args.window_h;

    if (switches.startup.unthrottled) {
        // Any one of a replay, a menu script, a frame limit or a screenshot makes the run
        // scripted. Without one the switch is ignored, so a player cannot end up in a game running
        // at full speed.
        const bool scripted = !args.replay.empty() || switches.play.menu_script.has_value() ||
                              args.play_frames > 0 || !args.play_shot.empty();
        if (scripted) {
            o.unthrottled = true;
            // Sound is switched off after settle_audio_words has run, so these words replace
            // whatever device was settled there.
            o.music_device = "none";
            o.sfx_backend = "none";
        } else {
            outcome.notes.push_back(
                "quorlix: QUORLIX_UNTHROTTLED needs a scripted run (--replay, a menu script, --play-frames "
                "or "
                "--play-shot); ignored\n");
        }
    }
    const bool classic_look = !settings.enhanced || settings.hd_profile == "native";
    // Must come after the unthrottled block, because an unthrottled run has vsync off whatever
    // else is asked. Otherwise --vsync turns it on, and so does vga_scan, but the latter only with
    // the classic look.
    o.vsync = !o.unthrottled && (args.vsync || (classic_look && settings.vga_scan));
    o.font_file = settings.hd_font == "noto" ? "NotoSans-Regular.ttf" : "FreckleFace-Regular.ttf";
    o.smooth_subframes = subframes;
    o.smooth_vsync_off = vsync_off;
    // The callback holds its own copy of the host places, as it is called from the running game,
    // long after this function has returned.
    o.persist_setting = [host = switches.host](const std::string& key, const std::string& value) {
        return persist_setting(host, key, value);
    };
    o.quicksave_path = quicksave_path_for(config_file);
    // An empty setting is not expanded; the option then keeps the value it already has.
    if (!settings.bug_report_dir.empty())
        o.bug_report_dir = presentation::expand_tilde(settings.bug_report_dir, switches.host);
    o.panel = settings.panel;
    o.sim_switches.force_l3_descent = switches.startup.force_l3_descent;
    o.sim_switches.log_l2_spawn = switches.startup.log_l2_spawn;
    o.dev = switches;

    options = std::move(o);
    return outcome;
}

presentation::Result<> persist_setting(const presentation::HostPlaces& host, const std::string& key,
                                       const std::string& value) {
    // Called from menus inside the game loop: a config folder that cannot be
    // made must not end the game.
    std::string error;
    // The file is read afresh for each save and written back with one key changed, so the other
    // entries it holds are carried over.
    try {
        ConfigMap map = load_config_file(host);
        map[key] = value;
        if (save_config_file(host, map, &error)) return {};
    } catch (const std::exception& e) {
        // Both ways of failing end in the same message: save_config_file fills error itself, and
        // an exception's text is put there instead.
        error = prepare::shown_text(e.what());
    }
    return presentation::Failure{"config: could not save setting " + key + " (" + error + ")"};
}

}  // namespace quorlix::app
