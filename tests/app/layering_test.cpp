/*
 * Checks how command-line flags, a named profile, the saved file and a default profile combine
 * into the play settings, and what is written back. Most tests go through start(), which parses
 * the words, layers the file with the profiles and merges the result into the settings. From
 * strongest to weakest the order is flag, --profile, saved file, --default-profile. Keys set by a
 * flag carry a mark in cli_set, which merging and preset adoption respect and saving uses to
 * choose what to write.
 */
#include "app/layering.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "presentation/base/profiles.h"

namespace quorlix::app {
namespace {

// Start-up's layering for a command line and a file, without the file system.
struct Started {
    CliArgs args;
    PlaySettings settings;
    LayeredConfig layered;
};

// The order matters: parsing comes first because it sets values and marks from the flags, layering
// needs the profile names it found, and merging comes last so that marked keys can hold out
// against the file. The argv pointers refer into words, so words must not change once they are
// collected.
Started start(std::vector<std::string> words, const ConfigMap& file, presentation::PanelSize panel = {}) {
    words.insert(words.begin(), "quorlix");
    std::vector<const char*> argv;
    for (const auto& w : words) argv.push_back(w.c_str());
    Started s;
    const ParseOutcome outcome = parse_args(static_cast<int>(argv.size()), argv.data(), s.args, s.settings);
    EXPECT_FALSE(outcome.exit_now);
    s.settings.panel = panel;
    s.layered = layer_config(file, s.args.profile, s.args.default_profile, panel);
    s.settings.family = s.layered.family;
    s.settings.game_dir = s.args.game_dir;
    merge_config(s.settings, s.layered.values);
    return s;
}

class Layering : public testing::Test {
protected:
};

TEST_F(Layering, TheMenusOwnKeysReachTheSettingsAsSaved) {
    const ConfigMap file = {{"music_volume", "40"}, {"sfx_volume", "x"}, {"fullscreen", "true"}};
    const Started s = start({"--profile", "hd"}, file);
    EXPECT_EQ(s.settings.music_volume, "40");
    // The volume text passes through unparsed, so even "x" arrives as saved, while an unreadable
    // render_scale falls back to its default.
    EXPECT_EQ(s.settings.sfx_volume, "x");
    EXPECT_EQ(s.settings.fullscreen, "true");
    const Started none = start({}, {});
    EXPECT_EQ(none.settings.music_volume, "");
    EXPECT_EQ(none.settings.fullscreen, "");
}

TEST_F(Layering, HandheldDefaultProfileUnderTheSavedFile) {
    const Started s = start({"--default-profile", "hd-handheld"}, {});
    // The whole map is compared, so an extra or missing key fails the test as surely as a wrong
    // value. With no file and no panel size, these are exactly the handheld profile's own entries.
    const ConfigMap expected = {
        {"aspect", "widescreen"},   {"enhanced", "true"},      {"hd_profile", "xbrz"},
        {"music_auto_gm", "false"}, {"pad_attack", "a"},       {"pad_back", "a"},
        {"pad_confirm", "b"},       {"pad_jump", "b"},         {"pad_pause", "start"},
        {"render_scale", "3"},      {"smooth_subframes", "2"}, {"smooth_vsync", "off"}};
    EXPECT_EQ(s.layered.values, expected);
    EXPECT_EQ(s.layered.family, "handheld");
    EXPECT_TRUE(s.layered.warnings.empty());
    EXPECT_EQ(s.settings.render_scale, 3);
    EXPECT_EQ(s.settings.pad_jump, "b");
    EXPECT_FALSE(s.settings.music_auto_gm);
    EXPECT_TRUE(s.settings.style_chosen);

    // The same keys in the file win over the default profile: render_scale goes from 3 to 2,
    // pad_jump from b to y, and music_auto_gm from false to true.
    const Started saved = start({"--default-profile", "hd-handheld"},
                                {{"render_scale", "2"}, {"pad_jump", "y"}, {"music_auto_gm", "true"}});
    EXPECT_EQ(saved.settings.render_scale, 2);
    EXPECT_EQ(saved.settings.pad_jump, "y");
    EXPECT_TRUE(saved.settings.music_auto_gm);
}

TEST_F(Layering, PanelDecidesTheAutoPins) {
    // 1024 by 768 reduces to 4:3, so the aspect changes from the widescreen used when no panel
    // size is given; the scale is 3 in both cases.
    const Started s = start({"--default-profile", "hd-handheld"}, {}, {1024, 768});
    EXPECT_EQ(s.layered.values.at("render_scale"), "3");
    EXPECT_EQ(s.layered.values.at("aspect"), "4:3");
}

TEST_F(Layering, UnknownDefaultProfileWarnsAndKeepsTheDesktop) {
    const Started s = start({"--default-profile", "steamdeck"}, {{"aspect", "stretch"}});
    // An unknown name is not fatal: it yields one warning, and the layered values hold just the
    // file's entries with no profile keys added.
    ASSERT_EQ(s.layered.warnings.size(), 1U);
    EXPECT_EQ(s.layered.warnings[0],
              "quorlix: unknown --default-profile 'steamdeck' \xE2\x80\x94 using the desktop defaults "
              "(known: dos, hd, "
              "dos-handheld, hd-handheld)\n");
    EXPECT_EQ(s.layered.family, "desktop");
    EXPECT_EQ(s.layered.values, (ConfigMap{{"aspect", "stretch"}}));
}

TEST_F(Layering, ProfileBeatsTheFileAndFlagsBeatTheProfile) {
    const ConfigMap file = {{"aspect", "widescreen"}, {"transitions", "classic"}};
    const Started s = start({"--profile", "dos"}, file);
    // The profile's "keep" replaces the file's "widescreen". The dos profile leaves transitions
    // alone, so the file's "classic" still gets through.
    EXPECT_EQ(s.layered.values.at("aspect"), "keep");
    EXPECT_EQ(s.settings.aspect, "keep");
    EXPECT_EQ(s.settings.transitions, "classic");
    EXPECT_EQ(s.settings.hd_profile, "native");

    const Started flagged = start({"--profile", "dos", "--aspect", "stretch"}, file);
    EXPECT_EQ(flagged.settings.aspect, "stretch");

    const Started handheld = start({"--profile", "hd-handheld"}, {});
    EXPECT_EQ(handheld.layered.family, "handheld");
    EXPECT_EQ(handheld.layered.values.count("pad_jump"), 0U);  // only a default profile switches the pads
    EXPECT_EQ(handheld.settings.pad_jump, "a");
}

TEST_F(Layering, StyleCountsAsChosenFromTheFileAProfileOrTheFlags) {
    EXPECT_FALSE(start({}, {{"aspect", "keep"}}).settings.style_chosen);
    // The presence of the key counts, not its value: "false" is a choice as well, while aspect
    // alone in the line above is not.
    EXPECT_TRUE(start({}, {{"enhanced", "false"}}).settings.style_chosen);
    EXPECT_TRUE(start({"--profile", "hd"}, {}).settings.style_chosen);
    EXPECT_TRUE(start({"--default-profile", "dos"}, {}).settings.style_chosen);
    EXPECT_TRUE(start({"--enhanced"}, {}).settings.style_chosen);
    EXPECT_TRUE(start({"--enhance", "hd-text"}, {}).settings.style_chosen);
}

TEST_F(Layering, MergeRulesPerKey) {
    const ConfigMap file = {{"enhance", "hd-text"},  {"rom_dir", "/file/roms"}, {"audio_rate", "22050"},
                            {"audio_buffer", "512"}, {"bug_report_dir", ""},    {"game_dir", "/games/tusk"},
                            {"pad_back", "y"},       {"vga_scan", "false"},     {"render_scale", "x"}};
    // Without flags nothing is marked, so the file's values reach the settings, with the numbers
    // and booleans converted from text.
    const Started plain = start({}, file);
    EXPECT_EQ(plain.settings.enhance, "hd-text");
    EXPECT_TRUE(plain.settings.enhance_from_config);
    EXPECT_EQ(plain.settings.rom_dir, "/file/roms");
    EXPECT_EQ(plain.settings.audio_rate, 22050);
    EXPECT_EQ(plain.settings.game_dir, "/games/tusk");
    EXPECT_TRUE(plain.settings.game_dir_from_config);
    EXPECT_EQ(plain.settings.pad_back, "y");
    EXPECT_FALSE(plain.settings.vga_scan);
    EXPECT_EQ(plain.settings.render_scale, 4);  // an unreadable number keeps the default
    EXPECT_TRUE(plain.settings.bug_report_dir.empty());

    // Each flag here blocks its own key in the file, while audio_buffer has no flag and still
    // takes 512 from it.
    const Started flags = start({"--enhanced", "--rom-dir", "/cli/roms", "--audio-rate", "48000",
                                 "--game-dir", "/g", "--no-vga-scan"},
                                file);
    EXPECT_TRUE(flags.settings.enhance.empty());  // the shared mark keeps "enhance" out
    EXPECT_FALSE(flags.settings.enhance_from_config);
    EXPECT_EQ(flags.settings.rom_dir, "/cli/roms");
    EXPECT_EQ(flags.settings.audio_rate, 48000);
    EXPECT_EQ(flags.settings.audio_buffer, 512);
    EXPECT_EQ(flags.settings.game_dir, "/g");
    EXPECT_FALSE(flags.settings.game_dir_from_config);
}

TEST_F(Layering, AdoptPresetKeepsCommandLineKeysAndYieldsToProfile) {
    PlaySettings s;
    adopt_preset(s, "", "hd");
    EXPECT_TRUE(s.enhanced);
    EXPECT_EQ(s.hd_profile, "omniscale");
    EXPECT_EQ(s.render_scale, 4);
    EXPECT_EQ(s.aspect, "widescreen");

    PlaySettings marked;
    marked.aspect = "stretch";
    // The mark is set by hand because parse_args is not run here. It protects a single key: aspect
    // stays "stretch" while the preset still turns enhanced on.
    marked.cli_set[kMarkAspect] = true;
    adopt_preset(marked, "", "hd");
    EXPECT_EQ(marked.aspect, "stretch");
    EXPECT_TRUE(marked.enhanced);

    PlaySettings profiled;
    // A named profile makes the call do nothing, so the "hd" preset leaves the defaults untouched.
    adopt_preset(profiled, "dos", "hd");
    EXPECT_FALSE(profiled.enhanced);
    EXPECT_TRUE(profiled.hd_profile.empty());

    PlaySettings none;
    adopt_preset(none, "", "");
    // An unknown preset name is ignored as well. The false result below shows that music_volume is
    // not a key a profile may set.
    adopt_preset(none, "", "hd-43");
    EXPECT_FALSE(none.enhanced);
    EXPECT_FALSE(adopt_profile_key(none, "music_volume", "3"));
}

TEST_F(Layering, SaveConfigWritesOnlyMarkedKeysOverTheFile) {
    const ConfigMap file = {{"music_volume", "80"}, {"aspect", "4:3"}, {"render_scale", "4"}};
    // Of these flags only --render-scale is saved, changing 4 to 2; the others apply to this run
    // alone and add no keys to the file.
    const Started scale = start({"--render-scale", "2", "--rom-dir", "/r", "--soundfont", "gm.sf2",
                                 "--audio-rate", "22050", "--vsync", "--fullscreen"},
                                file);
    EXPECT_EQ(config_to_save(file, scale.args.profile, scale.settings, scale.args.game_dir),
              (ConfigMap{{"aspect", "4:3"}, {"music_volume", "80"}, {"render_scale", "2"}}));
    // The map holds text throughout, but the writer emits 80 and 2 as bare numbers and quotes
    // "4:3". A game folder of "." adds no game_dir entry.
    EXPECT_EQ(format_config_text(config_to_save(file, "", scale.settings, ".")),
              "{\n  \"aspect\": \"4:3\",\n  \"music_volume\": 80,\n  \"render_scale\": 2\n}\n");

    const Started enhanced = start({"--enhanced", "--game-dir", "~/tusk", "--profile", "dos"}, file);
    // The profile's aspect and hd_profile are saved along with the flags, and the --enhanced flag
    // also writes an empty enhance, as the two share a mark. The folder is stored as typed, with
    // its tilde unexpanded.
    EXPECT_EQ(config_to_save(file, enhanced.args.profile, enhanced.settings, enhanced.args.game_dir),
              (ConfigMap{{"aspect", "keep"},
                         {"enhance", ""},
                         {"enhanced", "true"},
                         {"game_dir", "~/tusk"},
                         {"hd_profile", "native"},
                         {"music_volume", "80"},
                         {"render_scale", "4"}}));

    const Started no_config = start({"--no-config", "--autofire"}, {});
    // The bare --autofire switch is stored as the value "fast", and --no-config itself leaves no
    // key behind.
    EXPECT_EQ(config_to_save({}, "", no_config.settings, "."), (ConfigMap{{"autofire", "fast"}}));
}

}  // namespace
}  // namespace quorlix::app
