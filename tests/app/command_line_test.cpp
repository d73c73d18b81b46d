/*
 * Feeds word lists to the argument parser and compares the outcome, the stored values and the
 * exact text on stderr. A table of command lines goes through one helper that builds argv,
 * captures stderr and hands everything back, and a row may add its own check of the results. Two
 * further tests skip that helper and look at the flag table itself and at the printed help, which
 * must equal a golden file. GoogleTest captures a stream for the whole process and allows one
 * capture of it at a time, so each capture is ended before the next begins.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/startup.h"
#include "tests/app/app_support.h"

namespace quorlix::app {
namespace {

// Everything one parse leaves behind. Each call fills a fresh one, so no row of the table sees
// values set by an earlier row.
struct Parsed {
    ParseOutcome outcome;
    CliArgs args;
    PlaySettings settings;
    std::string err;
};

// Taken by value because the program name is inserted as argv[0]. The pointers are collected only
// after that insertion, since it can move the strings, and they stay valid until the function
// returns.
Parsed parse(std::vector<std::string> words) {
    words.insert(words.begin(), "quorlix");
    std::vector<const char*> argv;
    for (const auto& w : words) argv.push_back(w.c_str());
    Parsed p;
    testing::internal::CaptureStderr();
    p.outcome = parse_args(static_cast<int>(argv.size()), argv.data(), p.args, p.settings);
    p.err = testing::internal::GetCapturedStderr();
    return p;
}

// The same text is expected for an unknown flag, for a flag whose value is missing, and for a word
// left over after a flag with an optional value, as in "--autofire Medium".
std::string unrecognized(const std::string& arg) {
    return "quorlix: unrecognized argument '" + arg + "'\nTry 'quorlix --help' for usage.\n";
}

struct ArgvCase {
    std::vector<std::string> argv;
    int status;  // -1: parsing goes on
    std::string err;
    // May be null when the status and message say enough. It also runs for rows that fail, to show
    // what was stored before the error: "16x" is refused, yet the width 16 is already kept.
    std::function<void(const Parsed&)> check;
};

TEST(CommandLine, ArgvTable) {
    // Left open after the quote; a row appends the refused value and the closing "')" with its
    // newline.
    const std::string level_msg =
        "quorlix: --level must be 0 (intro/title), 1-7 (play levels, display numbering) or 8 (win ending) "
        "(got '";
    // Words are handled from left to right, and --help and --version end the parse at once with
    // status 0. That is why the "99" and "--bogus" after them raise no error, though "--level 9"
    // alone gives status 2.
    const ArgvCase cases[] = {
        {{}, -1, "", [](const Parsed& p) { EXPECT_EQ(p.args.game_dir, "."); }},
        {{"--game-dir"}, 2, unrecognized("--game-dir"), nullptr},
        {{"--game-dir", "--play"},
         -1,
         "",
         [](const Parsed& p) {
             // A flag that needs a value takes the next word even when it looks like a flag, so
             // here "--play" is the folder and play stays off.
             EXPECT_EQ(p.args.game_dir, "--play");
             EXPECT_FALSE(p.args.play);
             EXPECT_TRUE(p.settings.cli_set[kMarkGameDir]);
         }},
        {{"--play", "--help", "--level", "99"}, 0, "", [](const Parsed& p) { EXPECT_TRUE(p.outcome.help); }},
        {{"-h"}, 0, "", [](const Parsed& p) { EXPECT_TRUE(p.outcome.help); }},
        {{"--version", "--bogus"}, 0, "", [](const Parsed& p) { EXPECT_TRUE(p.outcome.version); }},
        {{"--level", "8"}, -1, "", [](const Parsed& p) { EXPECT_EQ(p.args.level, 8); }},
        {{"--level", "5 "}, -1, "", [](const Parsed& p) { EXPECT_EQ(p.args.level, 5); }},
        {{"--level", "9"}, 2, level_msg + "9')\n", nullptr},
        {{"--level", "-1"}, 2, level_msg + "-1')\n", nullptr},
        {{"--level", "3x"}, 2, "quorlix: --level expects a whole number (got '3x')\n", nullptr},
        {{"--level=3"}, 2, unrecognized("--level=3"), nullptr},
        {{"--autofire", "--play"},
         -1,
         "",
         [](const Parsed& p) {
             // The value of --autofire is optional. "--play" is not one of its speeds, so it is
             // left to be parsed as a flag and the speed becomes "fast"; a following "medium" is
             // taken as the value.
             EXPECT_EQ(p.settings.autofire, "fast");
             EXPECT_TRUE(p.args.play);
             EXPECT_TRUE(p.settings.cli_set[kMarkAutofire]);
         }},
        {{"--autofire", "medium"}, -1, "", [](const Parsed& p) { EXPECT_EQ(p.settings.autofire, "medium"); }},
        {{"--autofire", "Medium"},
         2,
         unrecognized("Medium"),
         [](const Parsed& p) { EXPECT_EQ(p.settings.autofire, "fast"); }},
        {{"--autofire", "slow", "--no-autofire"},
         -1,
         "",
         [](const Parsed& p) { EXPECT_EQ(p.settings.autofire, "off"); }},
        {{"-f"}, -1, "", [](const Parsed& p) { EXPECT_TRUE(p.args.fullscreen); }},
        {{"-v"}, 2, unrecognized("-v"), nullptr},
        {{"--Play"}, 2, unrecognized("--Play"), nullptr},
        {{"--window", "1680X720"},
         -1,
         "",
         [](const Parsed& p) {
             // The separator may be a capital X as well as a small one.
             EXPECT_EQ(p.args.window_w, 1680);
             EXPECT_EQ(p.args.window_h, 720);
         }},
        {{"--window", "1680"}, 2, "quorlix: --window expects WxH, e.g. 896x400 (got '1680')\n", nullptr},
        {{"--window", "x720"}, 2, "quorlix: --window expects WxH, e.g. 896x400 (got 'x720')\n", nullptr},
        {{"--window", "16x"},
         2,
         "quorlix: --window expects WxH, e.g. 896x400 (got '16x')\n",
         [](const Parsed& p) { EXPECT_EQ(p.args.window_w, 16); }},  // the width is kept at once
        {{"--window", "-5x400"}, 2, "quorlix: --window expects WxH, e.g. 896x400 (got '-5x400')\n", nullptr},
        {{"--window", "896x-1"}, 2, "quorlix: --window expects WxH, e.g. 896x400 (got '896x-1')\n", nullptr},
        {{"--window", "0x0"},
         -1,
         "quorlix: --window '0x0' has a zero size \xE2\x80\x94 the window size is not forced\n",
         [](const Parsed& p) {
             // A zero is no error: parsing goes on with a warning, and two zeros give one message
             // about the size, not one for each side.
             EXPECT_EQ(p.args.window_w, 0);
             EXPECT_EQ(p.args.window_h, 0);
         }},
        {{"--window", "0x400"},
         -1,
         "quorlix: --window '0x400' has a zero width \xE2\x80\x94 the window width is not forced\n",
         [](const Parsed& p) { EXPECT_EQ(p.args.window_h, 400); }},
        {{"--window", "896x0"},
         -1,
         "quorlix: --window '896x0' has a zero height \xE2\x80\x94 the window height is not forced\n",
         nullptr},
        // A value is quoted with its control characters escaped and cut
        // after 64 bytes.
        {{"--level", std::string(70, '7')},
         2,
         "quorlix: --level expects a whole number (got '" + std::string(64, '7') + "...')\n",
         nullptr},
        {{"--window", "8\n9\x1b"},
         2,
         "quorlix: --window expects WxH, e.g. 896x400 (got '8\\n9\\x1b')\n",
         nullptr},
        {{"--profile", "hd-43"},
         -1,
         "",
         [](const Parsed& p) {
             // One word sets two things: "hd-43" becomes the profile "hd" and the aspect "4:3",
             // and the aspect is marked as set on the command line.
             EXPECT_EQ(p.args.profile, "hd");
             EXPECT_EQ(p.settings.aspect, "4:3");
             EXPECT_TRUE(p.settings.cli_set[kMarkAspect]);
         }},
        {{"--profile", "HD"},
         2,
         "quorlix: --profile must be one of dos, hd, dos-handheld, hd-handheld (got 'HD')\n",
         nullptr},
        {{"--sound-card", "sb", "--music-device", "opl"},
         -1,
         "",
         [](const Parsed& p) {
             // The sound effects come from the card here. The next row swaps the two flags and
             // must give the same result.
             EXPECT_EQ(p.settings.music_device, "opl");
             EXPECT_EQ(p.settings.sfx_backend, "sb-dac");
             EXPECT_TRUE(p.settings.cli_set[kMarkMusicDevice]);
             EXPECT_TRUE(p.settings.cli_set[kMarkSfxBackend]);
         }},
        {{"--music-device", "opl", "--sound-card", "sb"},
         -1,
         "",
         [](const Parsed& p) {
             EXPECT_EQ(p.settings.music_device, "opl");
             EXPECT_EQ(p.settings.sfx_backend, "sb-dac");
         }},
        {{"--sfx-backend", "opl", "--sound-card", "mt32", "--sound-card", "off"},
         -1,
         "",
         [](const Parsed& p) {
             // The single flag holds although two cards follow it, so sound effects stay "opl". Of
             // the cards the last one decides: "mt32" and then "off" leaves the music at "none".
             EXPECT_EQ(p.settings.music_device, "none");
             EXPECT_EQ(p.settings.sfx_backend, "opl");
         }},
        {{"--sound-card", "SB"},
         2,
         "quorlix: --sound-card must be one of auto|sb|adlib|mt32|gm|midi|off (got 'SB')\n",
         nullptr},
        {{"--render-scale", "3"},
         -1,
         "",
         [](const Parsed& p) {
             EXPECT_EQ(p.settings.render_scale, 3);
             EXPECT_TRUE(p.settings.cli_set[kMarkRenderScale]);
         }},
        {{"--audio-rate", "44100", "--rom-dir", "/roms"},
         -1,
         "",
         [](const Parsed& p) {
             // Both values are stored, but neither flag has a mark, so the whole array must still
             // be false.
             EXPECT_EQ(p.settings.audio_rate, 44100);
             EXPECT_EQ(p.settings.rom_dir, "/roms");
             for (bool mark : p.settings.cli_set) EXPECT_FALSE(mark);
         }},
        {{"--audio-buffer", "lots"},
         2,
         "quorlix: --audio-buffer expects a whole number (got 'lots')\n",
         nullptr},
        {{"--vga-scan", "--no-vga-scan"},
         -1,
         "",
         [](const Parsed& p) {
             // The later flag wins. The mark is set even though the result is off, since the
             // choice was still made on the command line.
             EXPECT_FALSE(p.settings.vga_scan);
             EXPECT_TRUE(p.settings.cli_set[kMarkVgaScan]);
         }},
        {{"--enhance", "hd-text"},
         -1,
         "",
         [](const Parsed& p) {
             // --enhance shares its mark with the enhanced setting.
             EXPECT_EQ(p.settings.enhance, "hd-text");
             EXPECT_TRUE(p.settings.cli_set[kMarkEnhanced]);
         }},
        {{"--render-audio-secs", "0.5"},
         -1,
         "",
         [](const Parsed& p) { EXPECT_EQ(p.args.render_audio_secs, 0.5); }},
        {{"--render-audio-secs", "abc"},
         2,
         "quorlix: --render-audio-secs expects a number (got 'abc')\n",
         nullptr},
        {{"--play-frames", "100", "--trace", "t.jsonl", "--default-profile", "nope"},
         -1,
         "",
         [](const Parsed& p) {
             // The parser accepts an unknown name for --default-profile, while --profile refuses
             // one at once.
             EXPECT_EQ(p.args.play_frames, 100);
             EXPECT_EQ(p.args.trace, "t.jsonl");
             EXPECT_EQ(p.args.default_profile, "nope");
         }},
    };
    for (const ArgvCase& c : cases) {
        std::string line;
        for (const auto& w : c.argv) line += w + " ";
        SCOPED_TRACE(line);
        const Parsed p = parse(c.argv);
        // The status is compared only when the parser asks to exit; -1 is the table's own value
        // for going on.
        EXPECT_EQ(p.outcome.exit_now, c.status >= 0);
        if (c.status >= 0) {
            EXPECT_EQ(p.outcome.status, c.status);
        }
        EXPECT_EQ(p.err, c.err);
        if (c.check) c.check(p);
    }
}

TEST(CommandLine, TableHas52FlagsInSixGroups) {
    CliArgs args;
    PlaySettings settings;
    std::string card;
    const std::vector<Flag> table = flag_table(args, settings, card);
    // Adding or removing a flag means changing this number, and the golden help text too if the
    // flag is shown there.
    ASSERT_EQ(table.size(), 52U);
    std::set<std::string> names;
    int aliases = 0;
    for (const Flag& f : table) {
        // insert reports false for a name already in the set, so this catches duplicates.
        EXPECT_TRUE(names.insert(f.name).second) << f.name;
        // Adds 1 for each flag with a second name. The table above uses "-h" and "-f", and "-v" is
        // refused.
        aliases += f.alias != nullptr;
        EXPECT_LT(f.group, kFlagGroupCount);
        const bool helpless =
            std::string(f.name) == "--no-vga-scan" || std::string(f.name) == "--no-autofire";
        // Comparing the two booleans checks both directions: these two flags must have no help
        // text, and the others must have one.
        EXPECT_EQ(f.help == nullptr, helpless) << f.name;
    }
    EXPECT_EQ(aliases, 2);
}

TEST(CommandLine, HelpMatchesTheGoldenText) {
    const std::string golden =
        test::read_text(std::string(QUORLIX_SOURCE_DIR) + "/tests/app/golden/help.txt");
    ASSERT_FALSE(golden.empty());
    testing::internal::CaptureStdout();
    print_usage();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), golden);
    const std::string usage = flag_usage();
    // Keeps the unsigned subtraction below from wrapping, which would make substr throw.
    ASSERT_GE(golden.size(), usage.size());
    // The flag list must be the very end of the help, so nothing may be printed after it.
    EXPECT_EQ(golden.substr(golden.size() - usage.size()), usage);
}

}  // namespace
}  // namespace quorlix::app
