/*
 * Checks how settings, command-line arguments and environment switches are turned into the options
 * the game runs on, along with the notes, refusals and fallbacks produced on the way. A typical
 * test fills a PlaySettings, sends it through the build helper and compares the outcome, the
 * options and the settings that come back. The environment is read during that call, so an
 * override has to be in place before it. The fixture supplies a config home and clears three
 * switches, which keeps the surrounding shell out of the results. The later tests call the save
 * callback that a successful build leaves in the options, then read the settings file back from
 * disk.
 */
#include "app/game_options_builder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/config_file.h"
#include "app/layering.h"
#include "prepare/shown_text.h"
#include "tests/app/app_support.h"

namespace quorlix::app {
namespace {

using presentation::GameOptions;
using test::ScopedEnv;

class BuildOptions : public testing::Test {
protected:
    // The settings file and the quicksave are both expected below this folder: file() lies in
    // root()/quorlix, and the quicksave in the saves folder beside it.
    test::ConfigHome home_;
    // std::nullopt removes the variable, which is not the same as setting it to an empty string:
    // an empty QUORLIX_MENU_SCRIPT already counts as a scripted run. Tests that need one of these
    // three set it again with a ScopedEnv of their own.
    ScopedEnv force_smooth_{"QUORLIX_FORCE_SMOOTH", std::nullopt};
    ScopedEnv unthrottled_{"QUORLIX_UNTHROTTLED", std::nullopt};
    ScopedEnv menu_script_{"QUORLIX_MENU_SCRIPT", std::nullopt};
};

// Holds what one build produced, so that a test can tell a change made to the options from one
// made to the settings. An unthrottled run, for example, silences the options while the settings
// keep their music device.
struct Built {
    BuildOutcome outcome;
    GameOptions options;
    PlaySettings settings;
};

// Takes the settings by value, so a test can change one field and build again without carrying
// over anything the previous build did to the record.
Built build(PlaySettings settings, const CliArgs& args = {}) {
    Built b;
    // A marker for refused builds: they must leave the caller's options alone, so the tests look
    // for this word after an error.
    b.options.game_dir = "untouched";
    // The switches are read afresh on each call, so a ScopedEnv declared just before a build takes
    // effect in it.
    b.outcome = build_game_options(args, settings, presentation::read_dev_switches(), b.options);
    b.settings = settings;
    return b;
}

// Looks at both records before any build has touched them. The subframe count is text in the
// settings and becomes a number only in the build, which lets a note quote a bad value as it was
// written.
TEST(SettingsRecords, Defaults) {
    const GameOptions o;
    EXPECT_EQ(o.start_level, 1);
    EXPECT_EQ(o.play_frames, -1);
    EXPECT_EQ(o.play_shot_frame, 1);
    EXPECT_EQ(o.font_file, "FreckleFace-Regular.ttf");
    const PlaySettings s;
    EXPECT_TRUE(s.vga_scan);
    EXPECT_EQ(s.hd_font, "freckle");
    EXPECT_EQ(s.smooth_subframes, "0");
    EXPECT_EQ(s.smooth_vsync, "auto");
    EXPECT_EQ(s.family, "desktop");
}

// An unknown feature is treated by where it came from: a word from the config file is dropped with
// a note, while the same word from the command line refuses the whole build with status 2.
TEST_F(BuildOptions, EnhanceList) {
    PlaySettings s;
    // Spaces, a tab and an empty entry surround the two names. Splitting at the commas, trimming
    // and skipping the empty entry leaves smooth-motion and hd-text, and naming features is enough
    // to turn the enhanced look on.
    s.enhance = "  smooth-motion \t,, hd-text";
    Built b = build(s);
    EXPECT_TRUE(b.outcome.ok);
    EXPECT_TRUE(b.outcome.notes.empty());
    EXPECT_TRUE(b.options.enhanced);

    s.enhance = "bogus";
    s.enhance_from_config = true;
    b = build(s);
    EXPECT_TRUE(b.outcome.ok);
    EXPECT_EQ(
        b.outcome.notes,
        std::vector<std::string>{"quorlix: ignoring unknown enhance feature 'bogus' from the config file\n"});
    // Dropping the only name leaves an empty list, and that does not turn the enhanced look on.
    EXPECT_FALSE(b.options.enhanced);

    s.enhance_from_config = false;
    b = build(s);
    EXPECT_FALSE(b.outcome.ok);
    EXPECT_EQ(b.outcome.exit_status, 2);
    EXPECT_EQ(
        b.outcome.error,
        "quorlix: unknown --enhance feature 'bogus'.  Known: smooth-motion, cinematic-cue, hud-overlay, "
        "fluid-bubbles, secret-slide, descent-pan, hd-text\n");
    EXPECT_EQ(b.options.game_dir, "untouched");
}

// A refused value names the flag that gave it, or else the play.json key
// ("@" stands for the file's path).
TEST_F(BuildOptions, WordChecksNameTheFlagOrThePlayJsonKey) {
    // Both messages are written out because they differ by more than the name: hd_profile puts the
    // file's path after the value, the other keys put it before.
    struct Case {
        std::function<void(PlaySettings&)> set;
        std::string flag_error;
        std::string file_error;
    };
    const std::string profiles = "Supported profiles: native, retro, smooth, eagle, xbrz, mmpx, omniscale.\n";
    // Words must match exactly, so 'GPU' and 'XBRZ' fail on their case alone. A long value is
    // shown by its first 64 characters and "...", which also cuts off the line break after the 100
    // x's; a tab within the limit is shown as \t.
    const Case cases[] = {
        {[](PlaySettings& s) { s.display_mode = "GPU"; },
         "quorlix: --display-mode must be 'gpu' or 'cpu' (got 'GPU')\n",
         "quorlix: display_mode in @ must be 'gpu' or 'cpu' (got 'GPU')\n"},
        {[](PlaySettings& s) { s.transitions = "fade"; },
         "quorlix: --transitions must be 'smooth' or 'classic' (got 'fade')\n",
         "quorlix: transitions in @ must be 'smooth' or 'classic' (got 'fade')\n"},
        {[](PlaySettings& s) { s.aspect = "16:9"; },
         "quorlix: --aspect must be 'keep', '4:3', 'stretch', or 'widescreen' (got '16:9')\n",
         "quorlix: aspect in @ must be 'keep', '4:3', 'stretch', or 'widescreen' (got '16:9')\n"},
        {[](PlaySettings& s) { s.output_filter = ""; },
         "quorlix: --output-filter must be 'nearest' or 'sharp' (got '')\n",
         "quorlix: output_filter in @ must be 'nearest' or 'sharp' (got '')\n"},
        {[](PlaySettings& s) { s.hd_font = "arial"; },
         "quorlix: --hd-font must be 'freckle' or 'noto' (got 'arial')\n",
         "quorlix: hd_font in @ must be 'freckle' or 'noto' (got 'arial')\n"},
        {[](PlaySettings& s) { s.banner_fx = "neon"; },
         "quorlix: --banner-fx must be caveman|fire|rainbow|gold|pulse (got 'neon')\n",
         "quorlix: banner_fx in @ must be caveman|fire|rainbow|gold|pulse (got 'neon')\n"},
        {[](PlaySettings& s) { s.hd_profile = "XBRZ"; },
         "quorlix: --hd-profile 'XBRZ' is not supported.  " + profiles,
         "quorlix: hd_profile 'XBRZ' in @ is not supported.  " + profiles},
        {[](PlaySettings& s) { s.hd_profile = std::string(100, 'x') + "\n"; },
         "quorlix: --hd-profile '" + std::string(64, 'x') + "...' is not supported.  " + profiles,
         "quorlix: hd_profile '" + std::string(64, 'x') + "...' in @ is not supported.  " + profiles},
        {[](PlaySettings& s) { s.banner_fx = "a\tb"; },
         "quorlix: --banner-fx must be caveman|fire|rainbow|gold|pulse (got 'a\\tb')\n",
         "quorlix: banner_fx in @ must be caveman|fire|rainbow|gold|pulse (got 'a\\tb')\n"},
        {[](PlaySettings& s) {
             // With two bad values only one error comes back, and the display mode is checked
             // before the banner effect.
             s.display_mode = "x";
             s.banner_fx = "y";
         },
         "quorlix: --display-mode must be 'gpu' or 'cpu' (got 'x')\n",
         "quorlix: display_mode in @ must be 'gpu' or 'cpu' (got 'x')\n"},
    };
    const std::string path = home_.file().string();
    for (const Case& c : cases) {
        for (const bool from_flags : {true, false}) {
            PlaySettings s;
            c.set(s);
            // Marks all settings as given by flags, or none of them. The build uses this mark to
            // choose between the flag's name and the file's key, so one record serves both halves
            // of a case.
            s.cli_set.fill(from_flags);
            std::string error = from_flags ? c.flag_error : c.file_error;
            // Flag messages hold no '@' and pass through unchanged. Each file message holds
            // exactly one, so a single replacement is enough, even if the path should contain an
            // '@' itself.
            if (const std::size_t at = error.find('@'); at != std::string::npos) error.replace(at, 1, path);
            const Built b = build(s);
            EXPECT_FALSE(b.outcome.ok);
            EXPECT_EQ(b.outcome.exit_status, 2);
            EXPECT_EQ(b.outcome.error, error);
            // The key the file's message names, for a desktop launch's box.
            const std::string named = c.file_error.substr(9, c.file_error.find(' ', 9) - 9);
            // "quorlix: " is 9 characters long, so the key starts at index 9 and runs to the next
            // space, giving display_mode in the first case. A value that came from a flag leaves
            // config_key empty, since no entry in the file is at fault.
            EXPECT_EQ(b.outcome.config_key, from_flags ? "" : named) << c.file_error;
            EXPECT_EQ(b.options.game_dir, "untouched");
        }
    }
}

// Values the game takes with a fallback say so once, and cost nothing: the
// options keep the value, the game applies the fallback.
TEST_F(BuildOptions, FallbacksAreNotedInOneLineEach) {
    struct Case {
        std::function<void(PlaySettings&)> set;
        std::vector<std::string> notes;
    };
    const char* dash = "\xE2\x80\x94";
    // The largest render scale depends on the upscaler, 6 for omniscale and 4 for mmpx, while the
    // smallest is 2 in the cases here. The audio limits are tried on both sides of each edge: 8000
    // and 192000 pass, 7999 and 192001 are noted.
    const Case cases[] = {
        {[](PlaySettings& s) { s.render_scale = 2147483647; },
         {std::string("quorlix: render scale 2147483647 is above the omniscale profile's largest ") + dash +
          " using 6\n"}},
        {[](PlaySettings& s) {
             // 5 would pass under omniscale, so this case shows that the limit is taken from the
             // chosen profile.
             s.render_scale = 5;
             s.hd_profile = "mmpx";
         },
         {std::string("quorlix: render scale 5 is above the mmpx profile's largest ") + dash + " using 4\n"}},
        {[](PlaySettings& s) { s.render_scale = -3; },
         {std::string("quorlix: render scale -3 is below 2 ") + dash + " using 2\n"}},
        {[](PlaySettings& s) { s.render_scale = 6; }, {}},
        {[](PlaySettings& s) { s.render_scale = 2; }, {}},
        // Without the HD look the render scale is not used at all.
        {[](PlaySettings& s) {
             s.render_scale = 99;
             s.enhanced = false;
         },
         {}},
        {[](PlaySettings& s) {
             // The native upscaler gives the classic picture even with enhanced set, so the scale
             // of 99 goes unused and unmentioned here too.
             s.render_scale = 99;
             s.hd_profile = "native";
         },
         {}},
        {[](PlaySettings& s) {
             // Two bad values give two notes, the rate before the buffer; the comparison depends
             // on that order.
             s.audio_rate = 7999;
             s.audio_buffer = 16385;
         },
         {std::string("quorlix: audio rate 7999 is outside 8000-192000 Hz ") + dash + " using 48000\n",
          std::string("quorlix: audio buffer 16385 is outside 64-16384 frames ") + dash + " using 2048\n"}},
        {[](PlaySettings& s) {
             s.audio_rate = 192001;
             s.audio_buffer = -64;
         },
         {std::string("quorlix: audio rate 192001 is outside 8000-192000 Hz ") + dash + " using 48000\n",
          std::string("quorlix: audio buffer -64 is outside 64-16384 frames ") + dash + " using 2048\n"}},
        {[](PlaySettings& s) {
             s.audio_rate = 8000;
             s.audio_buffer = 64;
         },
         {}},
        {[](PlaySettings& s) {
             s.audio_rate = 192000;
             s.audio_buffer = 16384;
         },
         {}},
    };
    for (const Case& c : cases) {
        PlaySettings s;
        // Set before the case's own changes, so that a case can switch it off again.
        s.enhanced = true;
        c.set(s);
        const Built b = build(s);
        EXPECT_TRUE(b.outcome.ok);
        EXPECT_EQ(b.outcome.notes, c.notes);
        EXPECT_EQ(b.options.render_scale, s.render_scale);
    }
}

// The audio words the game would take silently otherwise: each unknown one
// says its fallback, named as the other settings name themselves, and the
// options carry the word in use.
TEST_F(BuildOptions, UnknownAudioWordsAreNotedWithTheWordInUse) {
    // The last three fields are the words the options must carry after the build, whether or not a
    // note was made.
    struct Case {
        std::function<void(PlaySettings&)> set;
        std::string note;  // "@" for the flag or the play.json key, as marked
        std::string music;
        std::string sfx;
        std::string model;
    };
    const std::string dash = " \xE2\x80\x94 using ";
    const std::string devices = " must be auto|mt32-builtin|gm-builtin|opl|none|host-midi|gm-host (got '";
    const std::string backends = " must be auto|opl|sb-dac|mt32-sfx|gm-sfx|midi|none (got '";
    // The fallback is not always the default: an unknown music device becomes opl and an unknown
    // effects backend sb-dac, though both start as auto. An empty effects backend is noted, while
    // an untouched model stays empty without a note. The 64-character cut counts the value before
    // escaping: the x, the line break and 62 y's make 64, although the break is shown as two
    // characters.
    const Case cases[] = {
        {[](PlaySettings&) {}, "", "auto", "auto", ""},
        {[](PlaySettings& s) { s.music_device = "adlib"; },
         "quorlix: @music_device" + devices + "adlib')" + dash + "opl\n", "opl", "auto", ""},
        {[](PlaySettings& s) { s.music_device = "MT32"; },
         "quorlix: @music_device" + devices + "MT32')" + dash + "opl\n", "opl", "auto", ""},
        {[](PlaySettings& s) { s.music_device = "x\n" + std::string(100000, 'y'); },
         "quorlix: @music_device" + devices + "x\\n" + std::string(62, 'y') + "...')" + dash + "opl\n", "opl",
         "auto", ""},
        {[](PlaySettings& s) { s.sfx_backend = "dac"; },
         "quorlix: @sfx_backend" + backends + "dac')" + dash + "sb-dac\n", "auto", "sb-dac", ""},
        {[](PlaySettings& s) { s.sfx_backend = ""; },
         "quorlix: @sfx_backend" + backends + "')" + dash + "sb-dac\n", "auto", "sb-dac", ""},
        {[](PlaySettings& s) { s.mt32_model = "cm-32l"; },
         "quorlix: --mt32-model (mt32_model) must be auto|cm32l|mt32 (got 'cm-32l')" + dash + "auto\n",
         "auto", "auto", "auto"},
        // The aliases and the other words of each list pass without a note.
        {[](PlaySettings& s) {
             // Aliases reach the options as typed: "gm" and "off" are not rewritten, unlike the
             // upscaler alias "xbr", which becomes "xbrz".
             s.music_device = "gm";
             s.sfx_backend = "off";
             s.mt32_model = "mt32";
         },
         "", "gm", "off", "mt32"},
        {[](PlaySettings& s) {
             s.music_device = "off";
             s.sfx_backend = "midi";
             s.mt32_model = "cm32l";
         },
         "", "off", "midi", "cm32l"},
        {[](PlaySettings& s) {
             s.music_device = "mt32";
             s.sfx_backend = "gm-sfx";
             s.mt32_model = "auto";
         },
         "", "mt32", "gm-sfx", "auto"},
    };
    const std::string path = home_.file().string();
    for (const Case& c : cases) {
        for (const bool from_flags : {true, false}) {
            PlaySettings s;
            c.set(s);
            s.cli_set.fill(from_flags);
            std::string note = c.note;
            // "@music_device" is 13 characters and "@sfx_backend" 12, so the marker and the name
            // are replaced together. The model's note has no marker because it names the flag and
            // the key at once, whatever the source.
            if (const std::size_t at = note.find("@music_device"); at != std::string::npos) {
                note.replace(at, 13, from_flags ? "--music-device" : "music_device in " + path);
            }
            if (const std::size_t at = note.find("@sfx_backend"); at != std::string::npos) {
                note.replace(at, 12, from_flags ? "--sfx-backend" : "sfx_backend in " + path);
            }
            const Built b = build(s);
            EXPECT_TRUE(b.outcome.ok);
            // An empty note in the table means an empty list of notes, not a list holding one
            // empty line.
            EXPECT_EQ(b.outcome.notes,
                      note.empty() ? std::vector<std::string>{} : std::vector<std::string>{note});
            EXPECT_EQ(b.options.music_device, c.music);
            EXPECT_EQ(b.options.sfx_backend, c.sfx);
            EXPECT_EQ(b.options.mt32_model, c.model);
        }
    }
}

// The options carry the upscaler's full name, so "xbr" arrives as "xbrz". An empty name stands for
// omniscale and is not refused, although an empty output filter is.
TEST_F(BuildOptions, HdProfileIsCanonicalised) {
    PlaySettings s;
    s.hd_profile = "xbr";
    EXPECT_EQ(build(s).options.hd_profile, "xbrz");
    s.hd_profile = "";
    EXPECT_EQ(build(s).options.hd_profile, "omniscale");
}

TEST_F(BuildOptions, TraceForcesClassicTransitions) {
    const std::string note =
        "quorlix: --trace set \xE2\x86\x92 forcing transitions classic (smooth-motion off) for deterministic "
        "frames\n";
    CliArgs traced;
    traced.trace = "trace.jsonl";
    PlaySettings enhanced;
    enhanced.enhanced = true;
    enhanced.hd_profile = "omniscale";

    // The control: without a trace the same settings do give smooth motion, so its absence below
    // is the trace's doing.
    EXPECT_TRUE(build(enhanced).options.smooth_motion);
    Built b = build(enhanced, traced);
    EXPECT_EQ(b.outcome.notes, std::vector<std::string>{note});
    EXPECT_EQ(b.options.transitions, "classic");
    EXPECT_FALSE(b.options.smooth_motion);

    struct Force {
        const char* value;
        bool smooth;
    };
    // QUORLIX_FORCE_SMOOTH overrides the trace rule only when its value is 1 once trailing blanks
    // are trimmed: "1 \t" counts, "2" and an empty value do not.
    for (const Force f : {Force{"1", true}, Force{"1 \t", true}, Force{"2", false}, Force{"", false}}) {
        ScopedEnv force("QUORLIX_FORCE_SMOOTH", f.value);
        b = build(enhanced, traced);
        EXPECT_EQ(b.options.smooth_motion, f.smooth) << f.value;
        EXPECT_EQ(b.options.transitions, f.smooth ? "smooth" : "classic") << f.value;
    }

    // Without the enhanced look there is no smooth motion to switch off, so the trace has nothing
    // to announce and no note appears.
    b = build(PlaySettings{}, traced);
    EXPECT_TRUE(b.outcome.notes.empty());
    EXPECT_EQ(b.options.transitions, "classic");

    // Classic transitions switch smooth motion off by themselves, with no trace involved.
    PlaySettings classic = enhanced;
    classic.transitions = "classic";
    EXPECT_FALSE(build(classic).options.smooth_motion);
}

TEST_F(BuildOptions, WidescreenWithoutTheHdLookIsNotedButKept) {
    PlaySettings s;
    s.aspect = "widescreen";
    const Built b = build(s);
    ASSERT_EQ(b.outcome.notes.size(), 1U);
    // rfind with position 0 can match only at the start, so this tests a prefix and leaves the
    // rest of the sentence free to change.
    EXPECT_EQ(b.outcome.notes[0].rfind("quorlix: --aspect widescreen needs the enhanced HD substrate", 0),
              0U);
    EXPECT_EQ(b.options.aspect, "widescreen");
    s.enhanced = true;
    EXPECT_TRUE(build(s).outcome.notes.empty());
}

// Choosing Classic once saves the "native" upscaler, and the look is classic
// whenever the upscaler is native: a bare --enhanced then says so.
TEST_F(BuildOptions, EnhancedOverASavedNativeUpscalerIsNoted) {
    const std::string note =
        "quorlix: --enhanced with the upscaler 'native' from play.json shows the classic picture; add "
        "--hd-profile NAME or --profile hd\n";
    // saved_classic tells whether a play.json written after choosing Classic lies beneath the
    // flags. The last two cases each leave out one half of the combination, and neither is noted.
    struct Case {
        std::vector<const char*> flags;
        bool saved_classic;
        bool noted;
    };
    const Case cases[] = {
        {{"--enhanced"}, true, true},
        {{"--enhanced", "--hd-profile", "native"}, true, false},  // asked for on purpose
        {{"--enhanced", "--hd-profile", "xbrz"}, true, false},
        {{"--enhanced", "--profile", "hd"}, true, false},
        {{"--enhanced"}, false, false},
        {{}, true, false},
    };
    for (const Case& c : cases) {
        // Starts with a program name, as a real argv does, so that the flags sit at the positions
        // where parse_args expects them.
        std::vector<const char*> argv = {"quorlix"};
        argv.insert(argv.end(), c.flags.begin(), c.flags.end());
        CliArgs args;
        PlaySettings settings;
        ASSERT_FALSE(parse_args(static_cast<int>(argv.size()), argv.data(), args, settings).exit_now);
        const ConfigMap file = c.saved_classic ? builtin_profile("dos", {}) : ConfigMap{};
        // Follows the order of a real start: flags are parsed first, then the file and the chosen
        // profile are layered and merged in. The merge must not overwrite what a flag set, or the
        // saved "native" would replace the "xbrz" of the third case.
        merge_config(settings, layer_config(file, args.profile, args.default_profile, {}).values);
        const Built b = build(settings, args);
        EXPECT_EQ(b.outcome.notes, c.noted ? std::vector<std::string>{note} : std::vector<std::string>{})
            << testing::PrintToString(c.flags);
    }
}

TEST_F(BuildOptions, SubframesAndSmoothVsync) {
    struct Case {
        const char* text;
        int subframes;
        bool noted;
    };
    // The range is 0 to 12, and blanks or line breaks around the number are accepted, but not a
    // vertical tab. A bad value gives 0, the same number as a valid "0", so only the note tells
    // them apart. Empty text is refused here, whereas an empty volume simply means that none was
    // saved.
    for (const Case c :
         {Case{"12", 12, false}, Case{"0", 0, false}, Case{" 5\r\n", 5, false}, Case{"13", 0, true},
          Case{"-1", 0, true}, Case{"3x", 0, true}, Case{"", 0, true}, Case{"5\v", 0, true}}) {
        PlaySettings s;
        s.smooth_subframes = c.text;
        const Built b = build(s);
        EXPECT_EQ(b.options.smooth_subframes, c.subframes) << c.text;
        EXPECT_EQ(b.outcome.notes.size(), c.noted ? 1U : 0U) << c.text;
        if (c.noted) {
            // Control characters are shown escaped (the vertical tab as \x0b).
            EXPECT_EQ(b.outcome.notes[0], "quorlix: smooth_subframes must be 0-12 (got '" +
                                              prepare::shown_value(c.text) + "') \xE2\x80\x94 using auto\n");
        }
    }
    PlaySettings s;
    s.smooth_vsync = "off";
    EXPECT_TRUE(build(s).options.smooth_vsync_off);
    // Matching is exact here as well: "OFF" falls back to auto, so vsync is not switched off.
    s.smooth_vsync = "OFF";
    const Built b = build(s);
    EXPECT_FALSE(b.options.smooth_vsync_off);
    EXPECT_EQ(b.outcome.notes,
              std::vector<std::string>{
                  "quorlix: smooth_vsync must be 'auto' or 'off' (got 'OFF') \xE2\x80\x94 using auto\n"});
}

TEST_F(BuildOptions, TheMenusSavedVolumesAndFullscreenHoldAtTheNextStart) {
    struct Case {
        const char* text;
        int volume;
        bool noted;
    };
    // -1 in the options means that no usable volume was saved. Empty text gives it silently, while
    // 101, -5, a word or a fraction such as 87.5 gives it with a note.
    for (const Case c : {Case{"", -1, false}, Case{"35", 35, false}, Case{"0", 0, false},
                         Case{"100", 100, false}, Case{" 5\n", 5, false}, Case{"101", -1, true},
                         Case{"-5", -1, true}, Case{"loud", -1, true}, Case{"87.5", -1, true}}) {
        PlaySettings s;
        s.music_volume = c.text;
        s.sfx_volume = c.text;
        const Built b = build(s);
        EXPECT_EQ(b.options.music_volume, c.volume) << c.text;
        EXPECT_EQ(b.options.sfx_volume, c.volume) << c.text;
        // Both volumes get the same text, so a bad one makes two notes, music first. This has to
        // be an ASSERT because the check below indexes the list and would read past the end of an
        // empty one.
        ASSERT_EQ(b.outcome.notes.size(), c.noted ? 2U : 0U) << c.text;
        if (c.noted) {
            EXPECT_EQ(b.outcome.notes[0], "quorlix: music_volume must be 0-100 (got '" + std::string(c.text) +
                                              "') \xE2\x80\x94 using the default\n");
        }
    }
    struct Screen {
        const char* saved;
        bool flag;
        bool fullscreen;
    };
    // Only the saved word "true" turns fullscreen on; "1" does not. The flag can add fullscreen to
    // a saved "false", but its absence does not cancel a saved "true".
    for (const Screen c :
         {Screen{"", false, false}, Screen{"true", false, true}, Screen{"false", false, false},
          Screen{"1", false, false}, Screen{"false", true, true}}) {
        PlaySettings s;
        s.fullscreen = c.saved;
        CliArgs args;
        args.fullscreen = c.flag;
        EXPECT_EQ(build(s, args).options.fullscreen, c.fullscreen) << c.saved << " " << c.flag;
    }
}

// The switch takes effect only when a script drives the run, either through a frame count or
// through a menu script. It then turns off music, effects and vsync.
TEST_F(BuildOptions, UnthrottledNeedsAScriptedRun) {
    CliArgs frames;
    frames.play_frames = 100;
    PlaySettings s;
    s.music_device = "opl";
    {
        ScopedEnv on("QUORLIX_UNTHROTTLED", "1");
        Built b = build(s, frames);
        EXPECT_TRUE(b.options.unthrottled);
        EXPECT_EQ(b.options.music_device, "none");
        EXPECT_EQ(b.options.sfx_backend, "none");
        EXPECT_FALSE(b.options.vsync);
        // The silence is confined to this run's options; the settings record still names the
        // device the player chose.
        EXPECT_EQ(b.settings.music_device, "opl");

        // The switch is still on, but without a frame count the run is not scripted, so it is
        // ignored with a note and the sound stays.
        b = build(s);
        EXPECT_FALSE(b.options.unthrottled);
        EXPECT_EQ(b.options.music_device, "opl");
        ASSERT_EQ(b.outcome.notes.size(), 1U);
        EXPECT_EQ(b.outcome.notes[0].rfind("quorlix: QUORLIX_UNTHROTTLED needs a scripted run", 0), 0U);

        // Being present is enough: an empty menu script also makes the run scripted.
        ScopedEnv script("QUORLIX_MENU_SCRIPT", "");
        EXPECT_TRUE(build(s).options.unthrottled);
    }
    // Only the exact text "1" turns the switch on. Trailing blanks are not trimmed as they are for
    // QUORLIX_FORCE_SMOOTH, and other values are ignored without a note.
    for (const char* value : {"true", "1 "}) {
        ScopedEnv on("QUORLIX_UNTHROTTLED", value);
        const Built b = build(s, frames);
        EXPECT_FALSE(b.options.unthrottled) << value;
        EXPECT_TRUE(b.outcome.notes.empty()) << value;
    }
}

TEST_F(BuildOptions, SimulationSwitchesAreReadOnceByPresence) {
    {
        ScopedEnv descent("QUORLIX_FORCE_L3_DESCENT", std::nullopt);
        ScopedEnv spawn("QUORLIX_LOG_L2_SPAWN", std::nullopt);
        const Built b = build(PlaySettings{});
        EXPECT_FALSE(b.options.sim_switches.force_l3_descent);
        EXPECT_FALSE(b.options.sim_switches.log_l2_spawn);
    }
    // Neither an empty value nor "0" means off for these two switches; only removing the variable
    // does.
    ScopedEnv descent("QUORLIX_FORCE_L3_DESCENT", "");
    ScopedEnv spawn("QUORLIX_LOG_L2_SPAWN", "0");
    const Built b = build(PlaySettings{});
    EXPECT_TRUE(b.options.sim_switches.force_l3_descent);
    EXPECT_TRUE(b.options.sim_switches.log_l2_spawn);
}

TEST_F(BuildOptions, RunOptionsVsyncFontAndPaths) {
    CliArgs args;
    args.game_dir = "/games/tusk";
    args.play_shot = "shot.png";
    args.window_w = 1680;
    args.window_h = 720;
    args.god = true;
    PlaySettings classic;
    Built b = build(classic, args);
    EXPECT_EQ(b.options.game_dir, "/games/tusk");
    // With no level on the command line the options carry 0, not the 1 that a fresh GameOptions
    // starts with.
    EXPECT_EQ(b.options.start_level, 0);
    EXPECT_EQ(b.options.play_shot, "shot.png");
    EXPECT_EQ(b.options.window_w, 1680);
    EXPECT_EQ(b.options.window_h, 720);
    EXPECT_TRUE(b.options.god);
    EXPECT_TRUE(b.options.vga_scan);
    EXPECT_TRUE(b.options.vsync);  // classic look with VGA scanout
    EXPECT_EQ(b.options.quicksave_path, (home_.root() / "quorlix/saves/quicksave.sav").string());

    args.level = 3;
    PlaySettings hd;
    hd.enhanced = true;
    hd.hd_font = "noto";
    b = build(hd, args);
    EXPECT_EQ(b.options.start_level, 3);
    // The enhanced look leaves vsync off unless the flag asks for it.
    EXPECT_FALSE(b.options.vsync);
    EXPECT_EQ(b.options.font_file, "NotoSans-Regular.ttf");
    args.vsync = true;
    EXPECT_TRUE(build(hd, args).options.vsync);
    hd.hd_profile = "native";
    // The flag is cleared again so that vsync can come only from the native upscaler, which counts
    // as the classic look even with enhanced set.
    args.vsync = false;
    EXPECT_TRUE(build(hd, args).options.vsync);
}

// The older layout is recognised by all five buttons together, and then back moves from "back" to
// "a". Changing pause alone to "select" makes it a layout of the player's own, which is left as it
// is.
TEST_F(BuildOptions, OlderNintendoPadsAreUpgraded) {
    PlaySettings s;
    s.pad_jump = "b";
    s.pad_attack = "a";
    s.pad_confirm = "b";
    s.pad_back = "back";
    s.pad_pause = "start";
    EXPECT_EQ(build(s).options.pad_back, "a");
    s.pad_pause = "select";
    EXPECT_EQ(build(s).options.pad_back, "back");
}

TEST_F(BuildOptions, SaveCallbackWritesOneKeyAtATime) {
    test::write_text(home_.file(), "{\"music_volume\": 80, \"aspect\": \"4:3\"}");
    GameOptions options;
    PlaySettings s;
    ASSERT_TRUE(build_game_options(CliArgs{}, s, presentation::read_dev_switches(), options).ok);
    // The callback has to keep working after the options are copied, and both copies must write to
    // the same file: the 7 saved through this copy is replaced by the 13 saved through the
    // original.
    const GameOptions copy = options;

    EXPECT_TRUE(copy.persist_setting("smooth_subframes", "7"));
    // The callback stores the value it is given; the 0 to 12 range is checked when options are
    // next built from the file.
    EXPECT_TRUE(options.persist_setting("smooth_subframes", "13"));
    EXPECT_TRUE(options.persist_setting("smooth_vsync", "off"));
    EXPECT_TRUE(options.persist_setting("smooth_vsync", "auto"));
    // Keys the callback was not asked about survive, and the file is written in key order. Numbers
    // stay bare while words are quoted.
    EXPECT_EQ(test::read_text(home_.file()),
              "{\n  \"aspect\": \"4:3\",\n  \"music_volume\": 80,\n  \"smooth_subframes\": 13,\n"
              "  \"smooth_vsync\": \"auto\"\n}\n");
}

// The places were read once, with the switches: a later change of the
// environment does not move where the settings go.
TEST_F(BuildOptions, SaveCallbackKeepsThePlacesStartUpRead) {
    GameOptions options;
    PlaySettings s;
    ASSERT_TRUE(build_game_options(CliArgs{}, s, presentation::read_dev_switches(), options).ok);
    const test::TempDir elsewhere;
    // Moved after the build but before the save, so a callback that looked up the environment
    // again would write to the other folder.
    const test::ScopedEnv moved("XDG_CONFIG_HOME", elsewhere.path().string());
    EXPECT_TRUE(options.persist_setting("music_volume", "50"));
    // No settings file was planted, so the save creates one that holds this key alone.
    EXPECT_EQ(test::read_text(home_.file()), "{\n  \"music_volume\": 50\n}\n");
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "quorlix"));
    EXPECT_EQ(options.quicksave_path, (home_.file().parent_path() / "saves" / "quicksave.sav").string());
}

TEST_F(BuildOptions, SaveCallbackNeverThrowsOutOfAMenu) {
    // A plain file in the folder's place makes every path below it fail with "Not a directory".
    // Unlike a permission bit, this also stops a run as root.
    std::filesystem::remove_all(home_.root() / "quorlix");
    test::write_text(home_.root() / "quorlix", "a file where the folder should be");
    GameOptions options;
    PlaySettings s;
    ASSERT_TRUE(build_game_options(CliArgs{}, s, presentation::read_dev_switches(), options).ok);
    // The failure comes back as one line for the menu to print and show;
    // the callback itself prints nothing.
    testing::internal::CaptureStderr();
    // The result is kept outside the macro because the statement inside EXPECT_NO_THROW has a
    // scope of its own, and the checks below still need the value.
    std::optional<presentation::Result<>> saved;
    EXPECT_NO_THROW(saved.emplace(options.persist_setting("music_volume", "50")));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(saved.has_value());
    ASSERT_FALSE(*saved);
    const std::string line = saved->failure().line();
    EXPECT_EQ(line.rfind("config: could not save setting music_volume (", 0), 0U) << line;
    EXPECT_NE(line.find("Not a directory"), std::string::npos) << line;
    EXPECT_EQ(line.back(), ')') << line;
    // The text must contain no line break of its own, since the menu both prints it and shows it
    // as a single line.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 0);
}

// A play.json the menu's save cannot read, or whose reading stops at a typo,
// holds keys the menu never saw: the save fails with the reason (the menu
// shows it as not saved) and the file stays as it was.
TEST_F(BuildOptions, SaveCallbackNeverReplacesAFileItCouldNotRead) {
    namespace fs = std::filesystem;
    GameOptions options;
    PlaySettings s;
    ASSERT_TRUE(build_game_options(CliArgs{}, s, presentation::read_dev_switches(), options).ok);
    const fs::path file = home_.file();
    for (const test::UnreadableConfig& c : test::unreadable_configs()) {
        SCOPED_TRACE(c.name);
        // Root reads files whatever their permission bits say, so the kinds that rely on those
        // bits cannot fail for root and are skipped.
        if (c.root_reads && ::geteuid() == 0) continue;
        // Each kind starts in a fresh folder, since the one before may have left something other
        // than a plain file under this name.
        fs::remove_all(file.parent_path());
        fs::create_directories(file.parent_path());
        const std::string planted = c.plant(file);
        // symlink_status describes the entry itself rather than its target, so a save that
        // replaced a link with a regular file would be noticed.
        const fs::file_type type = fs::symlink_status(file).type();
        testing::internal::CaptureStderr();
        const presentation::Result<> saved = options.persist_setting("aspect", "4:3");
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.failure().line(),
                  "config: could not save setting aspect (" + file.string() + ": " + c.refusal + ")");
        EXPECT_EQ(err.find("is not valid JSON"), std::string::npos) << "said by start-up alone: " << err;
        EXPECT_EQ(fs::symlink_status(file).type(), type);
        // Only a regular file has text to compare; for the other kinds the unchanged type is the
        // check.
        if (type != fs::file_type::regular) continue;
        // A planted file may be unreadable by its permissions, so they are opened up before the
        // test reads it back. This comes after the save, which had to meet the file as planted.
        ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
        const std::string text = test::read_text(file);
        // Compared inside EXPECT_TRUE so that a failure prints the two sizes instead of both whole
        // texts.
        EXPECT_TRUE(text == planted) << text.size() << " bytes, planted " << planted.size();
    }
}

}  // namespace
}  // namespace quorlix::app
