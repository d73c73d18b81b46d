/*
 * Checks the rules that decide what a changed setting means: how text becomes a number, which HD
 * scale really runs, how soon a change takes effect, and which keys a preset writes. Most cases
 * are tables of input and expected result, walked by one loop that prints the failing row. The
 * scale rule underlies the tier tests, since a display change is judged by the scale it yields and
 * not by its text. The session tests cover how successive edits fold into one entry per key, and
 * the preset tests record writes in order through a small bindings double.
 */
#include "presentation/ui/settings_rules.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "presentation/base/profiles.h"
#include "tests/presentation/ui/menu_harness.h"

namespace quorlix::presentation {
namespace {

using test::MapBindings;

// The requested scale counts only when enhanced is on and the profile is not "native"; otherwise
// the result is 1. Anything under 2 is raised to 2, and the upper limit depends on the profile:
// "smooth" and "mmpx" turn 6 into 4, while "xbrz" and "omniscale" keep 6. INT_MIN and INT_MAX pin
// both ends of the clamp.
TEST(SettingsRules, HdScaleFor) {
    struct Row {
        bool enhanced;
        const char* profile;
        int scale;
        int expected;
    };
    const Row rows[] = {
        {false, "xbrz", 4, 1},      {true, "native", 6, 1},     {true, "xbrz", 1, 2},  {true, "xbrz", 0, 2},
        {true, "omniscale", 6, 6},  {true, "smooth", 6, 4},     {true, "eagle", 3, 3}, {true, "", 5, 4},
        {true, "unknown", 3, 3},    {true, "xbrz", 6, 6},       {true, "retro", 5, 4}, {true, "mmpx", 6, 4},
        {true, "xbrz", INT_MIN, 2}, {true, "xbrz", INT_MAX, 6},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(hd_scale_for(r.enhanced, r.profile, r.scale), r.expected) << r.profile << " " << r.scale;
    }
}

// The whole text must be a number that fits an int. Blanks around it and a leading plus are
// accepted, but a vertical tab after it is not. The limits are inclusive: 2147483647 parses and
// 2147483648 fails.
TEST(SettingsRules, ParseInt) {
    struct Row {
        std::string text;
        bool ok;
        int value;
    };
    // The row with an embedded NUL passes its length, 3, because a string built from the bare
    // literal would end at the NUL and hold a valid "5". With the length given, the text is 5,
    // NUL, 9 and has to be refused.
    const std::vector<Row> rows = {
        {"42", true, 42},
        {"-7", true, -7},
        {" 5", true, 5},
        {"5 \t\r\n", true, 5},
        {"+3", true, 3},
        {"5a", false, 0},
        {"a5", false, 0},
        {"", false, 0},
        {" ", false, 0},
        {"99999999999", false, 0},
        {"2147483647", true, INT_MAX},
        {"2147483648", false, 0},
        {"-2147483648", true, INT_MIN},
        {"-2147483649", false, 0},
        {std::string("5\0"
                     "9",
                     3),
         false, 0},
        {"5\v", false, 0},
    };
    for (const Row& r : rows) {
        // A sentinel that no row expects. A failed parse must leave the output as it was, so the 0
        // in the failing rows is only a filler and is not compared.
        int out = 1234;
        EXPECT_EQ(parse_int(r.text, out), r.ok) << r.text;
        EXPECT_EQ(out, r.ok ? r.value : 1234) << r.text;
    }
}

// For the display keys the tier follows the effective scale before and after. From xbrz at 4,
// "smooth" still runs at 4 and is live, while "native" drops to 1 and needs a rebuild. From xbrz
// at 6, "smooth" caps at 4, so the same edit becomes a rebuild. A value that changes nothing falls
// to next_launch, as does a scale edit while the classic look stays at 1.
TEST(SettingsRules, ClassifyChangeAlone) {
    const DisplaySettings hd_xbrz4{true, "xbrz", 4, "auto", "auto"};
    const DisplaySettings hd_xbrz6{true, "xbrz", 6, "auto", "auto"};
    const DisplaySettings classic{false, "xbrz", 4, "auto", "auto"};
    const DisplaySettings native{true, "native", 2, "auto", "auto"};
    const DisplaySettings smooth4{true, "smooth", 4, "auto", "auto"};
    struct Row {
        const DisplaySettings* committed;
        const char* key;
        std::string value;
        ApplyTier tier;
    };
    using T = ApplyTier;
    // Only "true" and "1" switch enhanced on here, so "TRUE" leaves the classic look unchanged.
    // For smooth at 4, a request for 6 is capped back to 4 and " 3" parses as 3, whereas "3a" and
    // the empty text do not parse and change nothing.
    const std::vector<Row> rows = {
        {&hd_xbrz4, "hd_profile", "omniscale", T::live},
        {&hd_xbrz4, "hd_profile", "smooth", T::live},
        {&hd_xbrz4, "hd_profile", "native", T::rebuild},
        {&hd_xbrz4, "hd_profile", "xbrz", T::next_launch},
        {&hd_xbrz6, "hd_profile", "smooth", T::rebuild},
        {&classic, "hd_profile", "omniscale", T::next_launch},
        {&classic, "render_scale", "3", T::next_launch},
        {&classic, "enhanced", "true", T::rebuild},
        {&classic, "enhanced", "1", T::rebuild},
        {&classic, "enhanced", "0", T::next_launch},
        {&classic, "enhanced", "TRUE", T::next_launch},
        {&native, "enhanced", "false", T::next_launch},
        {&smooth4, "render_scale", "6", T::next_launch},
        {&smooth4, "render_scale", "3", T::rebuild},
        {&smooth4, "render_scale", " 3", T::rebuild},
        {&smooth4, "render_scale", "3a", T::next_launch},
        {&smooth4, "render_scale", "", T::next_launch},
        {&smooth4, "render_scale", "4", T::next_launch},
        {&hd_xbrz4, "pad_deadzone", "100", T::live},
        {&hd_xbrz4, "key_anything", "x", T::live},
        {&hd_xbrz4, "music_volume", "5", T::live},
        {&hd_xbrz4, "fullscreen", "1", T::live},
        {&hd_xbrz4, "aspect", "4:3", T::live},
        {&hd_xbrz4, "output_filter", "sharp", T::live},
        {&hd_xbrz4, "smooth_vsync", "off", T::live},
        {&hd_xbrz4, "smooth_subframes", "2", T::live},
        {&hd_xbrz4, "music_auto_gm", "false", T::next_launch},
        {&hd_xbrz4, "transitions", "classic", T::next_launch},
        {&hd_xbrz4, "autofire", "fast", T::next_launch},
        {&hd_xbrz4, "music_device", "auto", T::next_launch},
        {&hd_xbrz4, "music_device", "opl", T::rebuild},
        {&hd_xbrz4, "sfx_backend", "auto", T::next_launch},
        {&hd_xbrz4, "sfx_backend", "none", T::rebuild},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(classify_change(r.key, r.value, *r.committed), r.tier) << r.key << "=" << r.value;
    }
}

// The other staged changes are applied to the result, but the comparison is still made against the
// committed settings. That is why scale 3 counts as a rebuild once enhanced is staged.
TEST(SettingsRules, ClassifyInSetSeesTheOtherStagedChanges) {
    const DisplaySettings classic{false, "xbrz", 4, "auto", "auto"};
    EXPECT_EQ(classify_change_in_set("render_scale", "3", classic, {{"enhanced", "true"}}),
              ApplyTier::rebuild);
    // Without the staged look the scale is 1 before and after, so the same edit has nothing to
    // rebuild.
    EXPECT_EQ(classify_change("render_scale", "3", classic), ApplyTier::next_launch);
    const DisplaySettings hd{true, "xbrz", 4, "auto", "auto"};
    // The profile alone keeps the scale (live); with a staged scale it moves.
    EXPECT_EQ(classify_change_in_set("hd_profile", "omniscale", hd, {}), ApplyTier::live);
    // Committed runs at 4 and the set yields 6. Had the staged scale been applied to both sides,
    // they would match and the change would look live.
    EXPECT_EQ(classify_change_in_set("hd_profile", "omniscale", hd, {{"render_scale", "6"}}),
              ApplyTier::rebuild);
    // The change under test wins over a staged value for the same key.
    EXPECT_EQ(classify_change_in_set("render_scale", "4", hd, {{"render_scale", "2"}}),
              ApplyTier::next_launch);
    // Other keys ignore the set.
    EXPECT_EQ(classify_change_in_set("music_volume", "5", classic, {{"enhanced", "true"}}), ApplyTier::live);
}

// The return value tells whether the key belongs to the display settings, not whether the text was
// good: "abc" still gives true, and the scale of a fresh struct reads 2 afterwards. For enhanced,
// "yes" is not an accepted spelling and turns it off.
TEST(SettingsRules, SetDisplayKey) {
    DisplaySettings s;
    EXPECT_TRUE(set_display_key(s, "render_scale", "abc"));
    EXPECT_EQ(s.render_scale, 2);
    EXPECT_TRUE(set_display_key(s, "render_scale", "5"));
    EXPECT_EQ(s.render_scale, 5);
    EXPECT_TRUE(set_display_key(s, "enhanced", "true"));
    EXPECT_TRUE(s.enhanced);
    EXPECT_TRUE(set_display_key(s, "enhanced", "yes"));
    EXPECT_FALSE(s.enhanced);
    EXPECT_TRUE(set_display_key(s, "hd_profile", ""));
    EXPECT_EQ(s.hd_profile, "");
    EXPECT_TRUE(set_display_key(s, "music_device", "opl"));
    EXPECT_TRUE(set_display_key(s, "sfx_backend", "none"));
    // Snapshot taken before the foreign key, to show that a refused key leaves the backends alone.
    const DisplaySettings before = s;
    EXPECT_FALSE(set_display_key(s, "aspect", "4:3"));
    EXPECT_EQ(s.music_device, before.music_device);
    EXPECT_EQ(s.sfx_backend, "none");
}

TEST(SettingsRules, DisplaySettingsOfCopiesTheOptions) {
    GameOptions o;
    o.enhanced = true;
    o.render_scale = 5;
    o.music_device = "opl";
    const DisplaySettings s = display_settings_of(o);
    EXPECT_TRUE(s.enhanced);
    // The copy is literal: an empty profile stays empty here, whereas attaching the staging
    // bindings turns it into "native".
    EXPECT_EQ(s.hd_profile, "");
    EXPECT_EQ(s.render_scale, 5);
    EXPECT_EQ(s.music_device, "opl");
    EXPECT_EQ(s.sfx_backend, "auto");
}

// An entry keeps the label and old value of its first staging. Going keep, 4:3, stretch therefore
// leaves one entry from keep to stretch, and a return to keep removes it.
TEST(SettingsRules, StageKeepsOneEntryPerKeyAndDropsReturns) {
    SettingsSession s;
    s.stage("aspect", "aspect", "keep", "4:3");
    s.stage("aspect", "aspect", "4:3", "keep");
    EXPECT_TRUE(s.changes.empty());
    s.stage("aspect", "aspect", "keep", "4:3");
    s.stage("aspect", "other label", "4:3", "stretch");
    ASSERT_EQ(s.changes.size(), 1U);
    EXPECT_EQ(s.changes[0].label, "aspect");
    EXPECT_EQ(s.changes[0].old_value, "keep");
    EXPECT_EQ(s.changes[0].new_value, "stretch");
    s.stage("x", "x", "same", "same");
    EXPECT_EQ(s.changes.size(), 1U);

    SettingsSession abc;
    abc.stage("a", "a", "0", "1");
    abc.stage("b", "b", "0", "1");
    abc.stage("c", "c", "0", "1");
    // Returning the middle key to its old value erases just that entry, and the rest keep their
    // order.
    abc.stage("b", "b", "1", "0");
    ASSERT_EQ(abc.changes.size(), 2U);
    EXPECT_EQ(abc.changes[0].key, "a");
    EXPECT_EQ(abc.changes[1].key, "c");
}

// Records every set in order, as the staging bindings would stage them.
struct PresetBindings : MapBindings {
    // A list rather than a map, so that the order of writes and any repeated key show up in the
    // comparison.
    std::vector<std::pair<std::string, std::string>> sets;
    void set(const std::string& key, const std::string& value) override {
        sets.emplace_back(key, value);
        MapBindings::set(key, value);
    }
};

using Sets = std::vector<std::pair<std::string, std::string>>;

// The starting family and aspect go straight into the values, so the returned list holds only what
// the preset itself wrote.
Sets preset(const std::string& family, const std::string& aspect, const std::string& which,
            PanelSize panel = {}) {
    PresetBindings b;
    b.values["profile_family"] = family;
    b.values["aspect"] = aspect;
    apply_preset(b, which, panel);
    return b.sets;
}

// The aspect is the conditional part. On the desktop, "hd" moves keep or an empty aspect to
// widescreen but respects a chosen 4:3, so its last write is then the scale. The "dos" preset
// writes keep even over 4:3.
TEST(SettingsRules, ApplyPresetSetsTheFamilyMembersPins) {
    EXPECT_EQ(preset("desktop", "keep", "dos"), (Sets{{"enhanced", "false"}, {"aspect", "keep"}}));
    EXPECT_EQ(preset("desktop", "keep", "hd"), (Sets{{"enhanced", "true"},
                                                     {"hd_profile", "omniscale"},
                                                     {"render_scale", "4"},
                                                     {"aspect", "widescreen"}}));
    EXPECT_EQ(preset("desktop", "", "hd").back(),
              (std::pair<std::string, std::string>{"aspect", "widescreen"}));
    EXPECT_EQ(preset("desktop", "4:3", "hd").back(),
              (std::pair<std::string, std::string>{"render_scale", "4"}));
    EXPECT_EQ(preset("desktop", "4:3", "dos").back(),
              (std::pair<std::string, std::string>{"aspect", "keep"}));
    // A family without profiles behaves as the desktop, any other preset as "dos".
    EXPECT_EQ(preset("console", "keep", "hd"), preset("desktop", "keep", "hd"));
    EXPECT_EQ(preset("desktop", "keep", "Enhanced"), preset("desktop", "keep", "dos"));

    EXPECT_EQ(preset("handheld", "keep", "hd"), (Sets{{"enhanced", "true"},
                                                      {"hd_profile", "xbrz"},
                                                      {"render_scale", "3"},
                                                      {"aspect", "widescreen"},
                                                      {"smooth_subframes", "2"},
                                                      {"smooth_vsync", "off"},
                                                      {"music_auto_gm", "false"}}));
    // 1024 by 768 is exactly 4:3, so a handheld with this panel gets 4:3 from both presets instead
    // of a wide picture.
    const PanelSize narrow{1024, 768};
    EXPECT_EQ(preset("handheld", "keep", "dos", narrow), (Sets{{"enhanced", "false"}, {"aspect", "4:3"}}));
    // Index 3 is the aspect entry, written after enhanced, profile and scale.
    EXPECT_EQ(preset("handheld", "keep", "hd", narrow)[3],
              (std::pair<std::string, std::string>{"aspect", "4:3"}));
}

}  // namespace
}  // namespace quorlix::presentation
