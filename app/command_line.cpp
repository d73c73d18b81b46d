/*
 * Turns argv into run options and settings through one table, in which a flag's row holds its help
 * text and a handler that writes straight into the caller's objects. parse_args looks flags up
 * there, and the handler's return value tells it how many following arguments to skip or that it
 * must stop. Handlers for file-backed settings can also raise a mark in cli_set. The sound card
 * word is held back and expanded into two settings after the loop. flag_usage builds the same
 * table just to print it.
 */
#include "app/command_line.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "formats/whole_number.h"
#include "prepare/shown_text.h"
#include "presentation/audio/sound_cards.h"
#include "presentation/base/profiles.h"

namespace quorlix::app {

namespace {

using Handler = std::function<int(const char*, const char*)>;

// Handles a flag without a value: it consumes nothing, so the next argument is read as a flag of
// its own. --vga-scan and --no-vga-scan share one target and mark, so the later of them wins.
Handler toggle(bool& target, bool value, bool* mark = nullptr) {
    // Capturing target by reference binds to the caller's bool, not to this function's parameter,
    // so the handler stays valid after toggle returns for as long as that bool lives. mark is
    // captured by value because it is a pointer that may be null.
    return [&target, value, mark](const char*, const char*) {
        target = value;
        if (mark != nullptr) *mark = true;
        return 0;
    };
}

// Stores the word as given, without checking its spelling. Marks can be shared: --enhance and
// --enhanced both raise kMarkEnhanced.
Handler setting(std::string& target, bool& mark) {
    return [&target, &mark](const char*, const char* value) {
        // value is not null here, because parse_args refuses a flag with takes_value set when no
        // argument follows. A row that uses this handler must therefore set takes_value: assigning
        // a null pointer to a string is undefined.
        target = value;
        mark = true;
        return 1;
    };
}

// Like setting, but without a mark. That suits plain run options, and also rom_dir, mt32_model and
// soundfont, whose entries in kKeys carry kNoMark and the WhenEmpty rule.
Handler text(std::string& target) {
    return [&target](const char*, const char* value) {
        target = value;
        return 1;
    };
}

// The mark is optional: render_scale has one, while audio_rate and audio_buffer carry kNoMark and
// WhenZero in kKeys. A flag with a range needs a handler of its own, as --level has.
Handler number(int& target, bool* mark = nullptr) {
    return [&target, mark](const char* name, const char* value) {
        if (!num(name, value, target)) return -1;
        if (mark != nullptr) *mark = true;
        return 1;
    };
}

Handler level_flag(CliArgs& args) {
    return [&args](const char* name, const char* value) {
        // num stores the number before its range is known, so a refused level such as 9 stays in
        // args.level; the -1 below makes parse_args report an error.
        if (!num(name, value, args.level)) return -1;
        // The cast folds both bounds into one test: -1 turns into 4294967295 with a 32-bit
        // unsigned and fails as 9 does, while 0 to 8 pass.
        if (static_cast<unsigned>(args.level) > 8U) {
            std::fprintf(
                stderr,
                "quorlix: --level must be 0 (intro/title), 1-7 (play levels, display numbering) or 8 "
                "(win ending) (got '%s')\n",
                prepare::shown_value(value).c_str());
            return -1;
        }
        return 1;
    };
}

// A bare --autofire means fast; a speed word right after it is taken.
Handler autofire_flag(PlaySettings& settings) {
    return [&settings](const char*, const char* value) {
        settings.autofire = "fast";
        settings.cli_set[kMarkAutofire] = true;
        // --autofire has takes_value false, so it may stand last on the line and value can be
        // null.
        if (value != nullptr) {
            const std::string_view word = value;
            // In '--autofire slow --play' slow is consumed; in '--autofire --play' the handler
            // returns 0 and --play is read next. A word such as 'off' is not consumed either, so
            // parse_args looks it up as a flag and returns status 2.
            if (word == "slow" || word == "medium" || word == "fast") {
                settings.autofire = value;
                return 1;
            }
        }
        return 0;
    };
}

// Writes the same setting and mark as --autofire, so the later of the two decides. Off needs the
// mark as well: the autofire key merges under UnlessCli, and a saved speed could otherwise replace
// it.
Handler no_autofire_flag(PlaySettings& settings) {
    return [&settings](const char*, const char*) {
        settings.autofire = "off";
        settings.cli_set[kMarkAutofire] = true;
        return 0;
    };
}

// The card applies after the last argument, so that an explicit
// --music-device or --sfx-backend wins wherever it stands.
Handler sound_card_flag(std::string& sound_card_word) {
    return [&sound_card_word](const char*, const char* value) {
        sound_card_word = value;
        // Checked here although the card is applied later, so that an unknown word stops parsing
        // at its own place on the line. A second --sound-card overwrites the first, and only the
        // last word is expanded.
        if (presentation::find_sound_card(sound_card_word) == nullptr) {
            std::fprintf(stderr,
                         "quorlix: --sound-card must be one of auto|sb|adlib|mt32|gm|midi|off (got '%s')\n",
                         prepare::shown_value(value).c_str());
            return -1;
        }
        return 1;
    };
}

// Splits at the first x or X. For 896x400, x is 3, so substr(0, 3) gives 896 and substr(4) gives
// 400. In 1x2x3 the second half is 2x3, which is no whole number, so the value is refused.
Handler window_flag(CliArgs& args) {
    return [&args](const char*, const char* value) {
        const std::string whole = value;
        const std::size_t x = whole.find_first_of("xX");
        // Each half is stored as soon as it reads, like --level's number; an
        // empty half is no whole number.
        bool ok = x != std::string::npos &&
                  formats::parse_whole_number(whole.substr(0, x), args.window_w, formats::TrailingSpace::Any);
        // The && keeps substr(x + 1) from running when there is no separator: npos + 1 wraps to 0
        // and would offer the whole text as a height.
        ok = ok &&
             formats::parse_whole_number(whole.substr(x + 1), args.window_h, formats::TrailingSpace::Any);
        // A negative size is no size at all; 0 leaves that side to the game.
        if (!ok || args.window_w < 0 || args.window_h < 0) {
            std::fprintf(stderr, "quorlix: --window expects WxH, e.g. 896x400 (got '%s')\n",
                         prepare::shown_value(value).c_str());
            return -1;
        }
        if (args.window_w == 0 || args.window_h == 0) {
            // Names the side that is zero: 0x400 gives width, 896x0 gives height, and 0x0 gives
            // size, as neither test finds a nonzero side.
            const char* side = args.window_w != 0 ? "height" : args.window_h != 0 ? "width" : "size";
            std::fprintf(stderr,
                         "quorlix: --window '%s' has a zero %s \xE2\x80\x94 the window %s is not forced\n",
                         prepare::shown_value(value).c_str(), side, side);
        }
        return 1;
    };
}

// For hd-43 this stores an aspect along with the profile, as '--profile hd --aspect 4:3' would at
// the same spot on the line: a later --aspect still replaces the 4:3, while an earlier one is
// overwritten.
Handler profile_flag(CliArgs& args, PlaySettings& settings) {
    return [&args, &settings](const char*, const char* value) {
        args.profile = value;
        if (args.profile == "hd-43") {
            // The alias is rewritten before the lookup below, so find_profile is asked for hd, and
            // hd is the name callers find in args.profile.
            args.profile = "hd";
            settings.aspect = "4:3";
            settings.cli_set[kMarkAspect] = true;
        }
        if (presentation::find_profile(args.profile) == nullptr) {
            std::fprintf(stderr, "quorlix: --profile must be one of %s (got '%s')\n",
                         presentation::profile_names().c_str(), prepare::shown_value(value).c_str());
            return -1;
        }
        return 1;
    };
}

// One hour. At 48000 frames a second that makes 172800000 frames, well within a 32-bit int.
constexpr int kMaxRenderSecs = 3600;

Handler render_secs_flag(CliArgs& args) {
    return [&args](const char*, const char* value) {
        char* end = nullptr;
        // strtod sets errno on a range error but does not clear it on success, so a value left by
        // an earlier call could otherwise look like a failure.
        errno = 0;
        const double secs = std::strtod(value, &end);
        // end equals value when nothing was converted, as with 'abc' or an empty argument. ERANGE
        // catches numbers outside what a double can hold, such as 1e999.
        bool ok = end != value && errno != ERANGE;
        // White space may follow the number, so '2.5 ' passes, while '2.5s' stops at the s. The
        // cast to unsigned char matters because isspace is undefined for negative values other
        // than EOF.
        for (const char* p = end; ok && *p != '\0'; ++p)
            ok = std::isspace(static_cast<unsigned char>(*p)) != 0;
        if (!ok) {
            std::fprintf(stderr, "quorlix: --render-audio-secs expects a number (got '%s')\n",
                         prepare::shown_value(value).c_str());
            return -1;
        }
        // Frames are counted in an int and the render is held in memory.
        if (!std::isfinite(secs) || secs <= 0 || secs > kMaxRenderSecs) {
            // Reached by 'inf' and 'nan' too, which strtod accepts. A NaN makes both comparisons
            // false, so only the isfinite test turns it away.
            std::fprintf(
                stderr,
                "quorlix: --render-audio-secs must be more than 0 and at most %d seconds (got '%s')\n",
                kMaxRenderSecs, prepare::shown_value(value).c_str());
            return -1;
        }
        args.render_audio_secs = secs;
        return 1;
    };
}

// Indexed by FlagGroup value, so the order here must follow the enum. A group added without a
// title would leave a null pointer, which flag_usage would then append to a string.
constexpr const char* kGroupTitles[kFlagGroupCount] = {"General",       "Display", "Audio",
                                                       "Enhanced / HD", "Config",  "Dev / Headless"};

}  // namespace

bool num(const char* flag, const char* text, int& out) {
    if (formats::parse_whole_number(text, out, formats::TrailingSpace::Any)) return true;
    std::fprintf(stderr, "quorlix: %s expects a whole number (got '%s')\n", flag,
                 prepare::shown_value(text).c_str());
    return false;
}

// Parsing and help share this table. The handlers hold references to the three arguments, so the
// table must not outlive them. Rows of one group are printed in the order they stand here. A null
// help text means another row describes the flag, as --vga-scan does for --no-vga-scan. --help and
// --version have no handler, since parse_args answers them before it searches.
std::vector<Flag> flag_table(CliArgs& args, PlaySettings& settings, std::string& sound_card_word) {
    // clang-format off
    return {
        {"--help", "-h", kGeneral,
         "  -h, --help              Show this help and exit.\n",
         false, nullptr},
        {"--version", nullptr, kGeneral,
         "      --version           Print version and exit.\n",
         false, nullptr},
        {"--game-dir", nullptr, kGeneral,
         "      --game-dir <dir>    Directory with the game files (default: \".\",\n"
         "                          then the machine's GOG install if present).\n",
         true, setting(args.game_dir, settings.cli_set[kMarkGameDir])},
        {"--play", nullptr, kGeneral,
         "      --play              Launch the game.\n",
         false, toggle(args.play, true)},
        {"--level", nullptr, kGeneral,
         "      --level <n>         Sequence position to start at: 0 = intro/\n"
         "                          title, 1-7 = play levels (display numbering),\n"
         "                          8 = win ending.  Default: the intro/title;\n"
         "                          an explicit level jumps straight in.\n",
         true, level_flag(args)},
        {"--fullscreen", "-f", kDisplay,
         "  -f, --fullscreen        Start in desktop-fullscreen (Alt+Enter toggles).\n",
         false, toggle(args.fullscreen, true)},
        {"--vsync", nullptr, kDisplay,
         "      --vsync             Request display vsync (off by default; the\n"
         "                          driver may silently ignore it).\n",
         false, toggle(args.vsync, true)},
        {"--vga-scan", nullptr, kDisplay,
         "      --vga-scan          Classic-mode VGA scanout: re-present the\n"
         "                          held frame every display refresh between\n"
         "                          18.2 Hz ticks (like real VGA scanning VRAM\n"
         "                          at 70 Hz).  DEFAULT ON for classic runs\n"
         "                          (implies vsync there); --no-vga-scan opts\n"
         "                          out.  No effect under enhanced/HD\n"
         "                          (smooth-motion covers it).\n",
         false, toggle(settings.vga_scan, true, &settings.cli_set[kMarkVgaScan])},
        {"--no-vga-scan", nullptr, kDisplay,
         nullptr,
         false, toggle(settings.vga_scan, false, &settings.cli_set[kMarkVgaScan])},
        {"--display-mode", nullptr, kDisplay,
         "      --display-mode <m>  Window scaling path: gpu|cpu (default: gpu).\n"
         "                          gpu = GPU (accelerated) scaling; cpu = software\n"
         "                          renderer (escape hatch on some setups).\n",
         true, setting(settings.display_mode, settings.cli_set[kMarkDisplayMode])},
        {"--transitions", nullptr, kDisplay,
         "      --transitions <m>   Screen-transition mode: smooth|classic\n"
         "                          (default: smooth).  classic forces smooth-\n"
         "                          motion off; smooth keeps it.  Auto-classic\n"
         "                          under --trace; --replay keeps smooth.\n",
         true, setting(settings.transitions, settings.cli_set[kMarkTransitions])},
        {"--aspect", nullptr, kDisplay,
         "      --aspect <m>        Pixel aspect mode: keep|4:3|stretch|widescreen\n"
         "                          (default: keep).  keep = square pixels +\n"
         "                          black bars; 4:3 = CRT-like vertical stretch;\n"
         "                          stretch = fill window, no bars; widescreen\n"
         "                          (enhanced only) peeks adjacent screens into\n"
         "                          the side margins — its default window takes\n"
         "                          the desktop's shape, since a 16:10 one has\n"
         "                          no margins to show.\n",
         true, setting(settings.aspect, settings.cli_set[kMarkAspect])},
        {"--output-filter", nullptr, kDisplay,
         "      --output-filter <m> nearest|sharp (default: nearest).  sharp:\n"
         "                          a window that is not a whole multiple of\n"
         "                          the picture keeps every pixel one size.\n",
         true, setting(settings.output_filter, settings.cli_set[kMarkOutputFilter])},
        {"--autofire", nullptr, kDisplay,
         "      --autofire [speed]  Hold the attack key to keep swinging (no\n"
         "                          mashing): slow|medium|fast (bare = fast;\n"
         "                          fast matches the boss-fight feel).  Saved\n"
         "                          to config; --no-autofire turns it off.\n",
         false, autofire_flag(settings)},
        {"--no-autofire", nullptr, kDisplay,
         nullptr,
         false, no_autofire_flag(settings)},
        {"--sound-card", nullptr, kAudio,
         "      --sound-card <c>    The sound setup, by the card a 1991 player\n"
         "                          knew: auto|sb (Sound Blaster: FM music,\n"
         "                          digital effects)|adlib (FM music and\n"
         "                          effects)|mt32|gm|midi (external)|off.  Sets\n"
         "                          --music-device and --sfx-backend; either\n"
         "                          one given as well wins.\n",
         true, sound_card_flag(sound_card_word)},
        {"--music-device", nullptr, kAudio,
         "      --music-device <d>  Music backend: auto|mt32-builtin|gm-builtin|opl|\n"
         "                          none|host-midi|gm-host (default: auto).  host-midi\n"
         "                          (alias mt32) streams raw MT-32 MIDI to a real MIDI\n"
         "                          OUT port; gm-host streams GM-translated MIDI (for\n"
         "                          the Windows GS Wavetable synth).  On Windows, auto\n"
         "                          falls back to gm-host before OPL when no MT-32\n"
         "                          ROMs or SoundFont are found.\n",
         true, setting(settings.music_device, settings.cli_set[kMarkMusicDevice])},
        {"--midi-port", nullptr, kAudio,
         "      --midi-port <name>  Host MIDI OUT port for host-midi / gm-host\n"
         "                          (default: first port, preferring MT-32/MUNT).\n",
         true, text(args.midi_port)},
        {"--list-midi-ports", nullptr, kAudio,
         "      --list-midi-ports   List available MIDI OUT ports and exit.\n",
         false, toggle(args.list_midi_ports, true)},
        {"--sfx-backend", nullptr, kAudio,
         "      --sfx-backend <b>   SFX backend: auto|opl|sb-dac|mt32-sfx|gm-sfx|midi|\n"
         "                          none\n"
         "                          (default: auto — pairs to the music device).\n",
         true, setting(settings.sfx_backend, settings.cli_set[kMarkSfxBackend])},
        {"--rom-dir", nullptr, kAudio,
         "      --rom-dir <dir>     MT-32/CM-32L ROM directory (mt32-builtin).\n",
         true, text(settings.rom_dir)},
        {"--mt32-model", nullptr, kAudio,
         "      --mt32-model M      MT-32 ROM set: auto|cm32l|mt32 (default auto:\n"
         "                          CM-32L when its ROMs are present).\n",
         true, text(settings.mt32_model)},
        {"--soundfont", nullptr, kAudio,
         "      --soundfont <file>  SoundFont (.sf2) for gm-builtin.\n",
         true, text(settings.soundfont)},
        {"--audio-rate", nullptr, kAudio,
         "      --audio-rate <hz>   Mixer/synth sample rate (default: device\n"
         "                          preference, else 48000).\n",
         true, number(settings.audio_rate)},
        {"--audio-buffer", nullptr, kAudio,
         "      --audio-buffer <n>  Mixer buffer in sample frames, power of two\n"
         "                          (default: 2048).\n",
         true, number(settings.audio_buffer)},
        {"--enhanced", nullptr, kEnhanced,
         "      --enhanced          Enable enhanced mode (all effects).\n",
         false, toggle(settings.enhanced, true, &settings.cli_set[kMarkEnhanced])},
        {"--enhance", nullptr, kEnhanced,
         "      --enhance <list>    Deprecated: the per-feature names no longer\n"
         "                          select a subset.  Any listed name simply\n"
         "                          turns enhanced mode on.\n",
         true, setting(settings.enhance, settings.cli_set[kMarkEnhanced])},
        {"--hd-profile", nullptr, kEnhanced,
         "      --hd-profile <p>    HD upscaler profile: native|retro|smooth|\n"
         "                          eagle|xbrz|mmpx|omniscale (default: omniscale).\n"
         "                          At x3, smooth, eagle and mmpx all run Scale3x;\n"
         "                          at x4 they run twice.  xbr is now xbrz.\n",
         true, setting(settings.hd_profile, settings.cli_set[kMarkHdProfile])},
        {"--render-scale", nullptr, kEnhanced,
         "      --render-scale <n>  Integer render scale: 2 or 4 (default: 4).\n",
         true, number(settings.render_scale, &settings.cli_set[kMarkRenderScale])},
        {"--hd-font", nullptr, kEnhanced,
         "      --hd-font <f>       HD vector text face: freckle|noto\n"
         "                          (default: freckle).  Needs enhanced mode.\n",
         true, setting(settings.hd_font, settings.cli_set[kMarkHdFont])},
        {"--banner-fx", nullptr, kEnhanced,
         "      --banner-fx <e>     Enhanced banner colour effect: caveman|fire|\n"
         "                          rainbow|gold|pulse (default: caveman).\n",
         true, setting(settings.banner_fx, settings.cli_set[kMarkBannerFx])},
        {"--window", nullptr, kEnhanced,
         "      --window <WxH>      Force window pixel size, e.g. 1680x720 (~21:9)\n"
         "                          to simulate an ultrawide widescreen viewport\n"
         "                          on a narrower display.\n",
         true, window_flag(args)},
        {"--start-screen", nullptr, kEnhanced,
         "      --start-screen <n>  DEBUG: enter a surface level at screen n (e.g.\n"
         "                          the last screen) instead of 0.  Clamped to the\n"
         "                          level's screen count.\n",
         true, number(args.start_screen)},
        {"--profile", nullptr, kConfig,
         "      --profile <name>    Built-in profile: dos|hd, or on a handheld\n"
         "                          dos-handheld|hd-handheld (scale and aspect\n"
         "                          follow the panel).  Overrides the\n"
         "                          saved config (CLI flags still win): dos =\n"
         "                          byte-faithful; hd = full enhanced +\n"
         "                          widescreen peeks (add --aspect 4:3 for the\n"
         "                          classic CRT look).\n",
         true, profile_flag(args, settings)},
        {"--default-profile", nullptr, kConfig,
         "      --default-profile <name>\n"
         "                          A launcher's device defaults: applied BELOW\n"
         "                          the saved config, so the player's own\n"
         "                          choices win.  Also decides what Classic and\n"
         "                          Enhanced mean in the menu.\n",
         true, text(args.default_profile)},
        {"--no-config", nullptr, kConfig,
         "      --no-config         Ignore the saved config file for this run.\n",
         false, toggle(args.no_config, true)},
        {"--save-config", nullptr, kConfig,
         "      --save-config       Persist the effective CLI settings to the config\n"
         "                          file, then continue.\n",
         false, toggle(args.save_config, true)},
        {"--replay", nullptr, kDev,
         "      --replay <file>     Replay recorded inputs (with --play).\n",
         true, text(args.replay)},
        {"--trace", nullptr, kDev,
         "      --trace <file>      Write a per-frame trace (with --play).\n",
         true, text(args.trace)},
        {"--record-inputs", nullptr, kDev,
         "      --record-inputs <file>  Write live inputs as replay-schema JSONL\n"
         "                              (with --play; re-playable via --replay).\n",
         true, text(args.record_inputs)},
        {"--cheats", nullptr, kDev,
         "      --cheats            Enable test cheats: number keys 1-6 grant a\n"
         "                          power-up (1=Spring..6=Axe). Off during replay.\n",
         false, toggle(args.cheats, true)},
        {"--god", nullptr, kDev,
         "      --god               999 energy + never out of lives; normal\n"
         "                          ghost/respawn on a fall (debug).\n"
         "                          Off during replay.\n",
         false, toggle(args.god, true)},
        {"--debug-collision", nullptr, kDev,
         "      --debug-collision   Tint solid collision cells (dev overlay).\n",
         false, toggle(args.debug_collision, true)},
        {"--debug-entities", nullptr, kDev,
         "      --debug-entities    Box every active entity (dev overlay).\n",
         false, toggle(args.debug_entities, true)},
        {"--debug-perf", nullptr, kDev,
         "      --debug-perf        Show FPS + frame time (dev overlay).\n",
         false, toggle(args.debug_perf, true)},
        {"--play-frames", nullptr, kDev,
         "      --play-frames <n>   Run the game for n frames then exit (default: -1,\n"
         "                          unlimited).\n",
         true, number(args.play_frames)},
        {"--play-shot", nullptr, kDev,
         "      --play-shot <file>  Save a screenshot of the game to <file>.\n",
         true, text(args.play_shot)},
        {"--play-shot-frame", nullptr, kDev,
         "      --play-shot-frame <n>   Frame at which to capture --play-shot\n"
         "                              (default: 1).\n",
         true, number(args.play_shot_frame)},
        {"--render-audio", nullptr, kDev,
         "      --render-audio <smf>    Render a MIDI file through the synth and\n"
         "                              print a digest, or write --render-audio-out.\n",
         true, text(args.render_audio)},
        {"--render-audio-out", nullptr, kDev,
         "      --render-audio-out <wav>    WAV destination for the two render\n"
         "                                  commands (default: print a digest).\n",
         true, text(args.render_audio_out)},
        {"--render-audio-secs", nullptr, kDev,
         "      --render-audio-secs <s>     Render duration (default: 2).\n",
         true, render_secs_flag(args)},
        {"--render-sfx", nullptr, kDev,
         "      --render-sfx <id|all>   Render an AdLib sound effect the way the\n"
         "                              engine plays it; needs --game-dir.\n",
         true, text(args.render_sfx)},
    };
    // clang-format on
}

// Reads from left to right and stops at the first error, help or version request. What earlier
// flags stored stays in args and settings, so a caller must look at exit_now before using them.
ParseOutcome parse_args(int argc, const char* const* argv, CliArgs& args, PlaySettings& settings) {
    std::string sound_card_word;
    const std::vector<Flag> table = flag_table(args, settings, sound_card_word);
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Tested before the table, so help wins over whatever follows it, but not over an error
        // before it. A --help right after a value-taking flag is consumed as that flag's value.
        if (arg == "-h" || arg == "--help") return {true, 0, true, false};
        if (arg == "--version") return {true, 0, false, true};
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        const Flag* flag = nullptr;
        for (const Flag& f : table) {
            // The whole argument must match: '--level=3' and '--lev' find nothing. The alias is
            // tested for null first because comparing a string_view with a null pointer is
            // undefined.
            if (arg == f.name || (f.alias != nullptr && arg == f.alias)) {
                flag = &f;
                break;
            }
        }
        // Also covers a flag that needs a value but stands last on the line. The handler test
        // matters because calling an empty std::function throws bad_function_call.
        if (flag == nullptr || !flag->handler || (flag->takes_value && value == nullptr)) {
            std::fprintf(stderr, "quorlix: unrecognized argument '%s'\nTry 'quorlix --help' for usage.\n",
                         prepare::shown_value(argv[i]).c_str());
            return {true, 2, false, false};
        }
        // The handler gets the long name even when the alias was typed, so messages use one
        // spelling. A required value is taken whatever it looks like: '--trace --play' stores
        // --play as the trace file.
        const int used = flag->handler(flag->name, value);
        if (used < 0) return {true, 2, false, false};
        // Steps over consumed values; the loop's ++i then moves past the flag. For '--level 3
        // --play', i is 1 and used is 1, so the next round reads argv[3], --play.
        i += used;
    }
    // By now the marks show which of the two settings were given explicitly. With '--sound-card sb
    // --music-device opl' the music stays opl and only sfx_backend comes from the card, in either
    // order of the flags.
    if (const presentation::SoundCard* card = presentation::find_sound_card(sound_card_word)) {
        if (!settings.cli_set[kMarkMusicDevice]) {
            settings.music_device = card->music_device;
            // Marked as if --music-device itself had been given, so that a saved music_device,
            // which merges under UnlessCli, does not replace the card's choice. sfx_backend below
            // follows the same rule.
            settings.cli_set[kMarkMusicDevice] = true;
        }
        if (!settings.cli_set[kMarkSfxBackend]) {
            settings.sfx_backend = card->sfx_backend;
            settings.cli_set[kMarkSfxBackend] = true;
        }
    }
    return {};
}

// Collects the help texts from a table built over throwaway objects: flag_table needs something to
// bind to, but no handler is called here, so their contents do not matter.
std::string flag_usage() {
    CliArgs args;
    PlaySettings settings;
    std::string sound_card_word;
    const std::vector<Flag> table = flag_table(args, settings, sound_card_word);
    std::string out;
    // One pass over the table per group, so rows need not be sorted by group.
    for (int group = 0; group < kFlagGroupCount; ++group) {
        out += kGroupTitles[group];
        out += ":\n";
        for (const Flag& f : table) {
            if (f.group == group && f.help != nullptr) out += f.help;
        }
        if (group + 1 < kFlagGroupCount) out += "\n";
    }
    return out;
}

}  // namespace quorlix::app
