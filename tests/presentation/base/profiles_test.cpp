/*
 * Checks the lookup tables behind the settings: profiles, sound cards and button layouts, and the
 * copying of the audio settings out of a PlayConfig. Lookups by name return a pointer into the
 * table, or null when nothing matches exactly. The profile tests name entries by their index in
 * kProfiles, so reordering that table breaks them even when the contents stay the same.
 */
#include "presentation/base/profiles.h"

#include <gtest/gtest.h>

#include <string>

#include "presentation/audio/audio_setup.h"
#include "presentation/audio/sound_cards.h"
#include "presentation/input/button_layouts.h"

namespace quorlix::presentation {
namespace {

// Comparing addresses proves that the table's own entry comes back. The number given to
// family_member counts within the family, not within the table: member 1 of "handheld" is
// kProfiles[3]. Past the last member, or for an unknown family, the answer is null.
TEST(Profiles, LookUps) {
    EXPECT_EQ(find_profile("hd"), &kProfiles[1]);
    EXPECT_EQ(find_profile("hd-43"), nullptr);
    EXPECT_EQ(find_profile("HD"), nullptr);
    EXPECT_EQ(find_profile(""), nullptr);
    EXPECT_EQ(family_member("desktop", 0), &kProfiles[0]);
    EXPECT_EQ(family_member("handheld", 1), &kProfiles[3]);
    EXPECT_EQ(family_member("console", 1), nullptr);
    EXPECT_EQ(family_member("desktop", 2), nullptr);
    EXPECT_EQ(profile_names(), "dos, hd, dos-handheld, hd-handheld");
}

TEST(Profiles, AutoPinsFollowThePanel) {
    struct Case {
        PanelSize panel;
        const char* scale;
        const char* enhanced_aspect;
        const char* classic_aspect;
    };
    // The scales equal the number of whole 320x200 pictures that fit, at most 4: 1024x768 gives
    // 3.2 across and 3.84 down, so 3, and 1920x1080 would give 5 but stops at 4. A panel with a
    // side of zero or less falls back to scale 3 and the wide aspect.
    const Case cases[] = {
        {{0, 0}, "3", "widescreen", "keep"},       {{1280, 800}, "4", "widescreen", "keep"},
        {{1920, 1080}, "4", "widescreen", "keep"}, {{1024, 768}, "3", "4:3", "4:3"},
        {{800, 480}, "2", "widescreen", "keep"},   {{640, 480}, "2", "4:3", "4:3"},
        {{3840, 2160}, "4", "widescreen", "keep"}, {{-1, 900}, "3", "widescreen", "keep"},
    };
    const ProfileDef& hd = kProfiles[3];
    const ProfileDef& dos = kProfiles[2];
    for (const Case& c : cases) {
        EXPECT_EQ(pin_value(hd, 2, c.panel), c.scale) << c.panel.width << "x" << c.panel.height;
        EXPECT_EQ(pin_value(hd, 3, c.panel), c.enhanced_aspect) << c.panel.width << "x" << c.panel.height;
        EXPECT_EQ(pin_value(dos, 3, c.panel), c.classic_aspect) << c.panel.width << "x" << c.panel.height;
    }
    EXPECT_EQ(pin_value(hd, 1, {}), "xbrz");
    // A pin number past the profile's pins reads as an empty text instead of failing.
    EXPECT_EQ(pin_value(hd, 99, {}), "");
}

TEST(SoundCards, ExactNamesOnly) {
    const SoundCard* sb = find_sound_card("sb");
    ASSERT_NE(sb, nullptr);
    EXPECT_STREQ(sb->music_device, "opl");
    EXPECT_STREQ(sb->sfx_backend, "sb-dac");
    EXPECT_STREQ(find_sound_card("midi")->music_device, "gm-host");
    for (const char* name : {"SB", "Auto", ""}) EXPECT_EQ(find_sound_card(name), nullptr) << name;
}

TEST(ButtonLayouts, BindingsAndTheNintendoUpgrade) {
    const PadBindings n = bindings_of(kButtonLayouts[1]);
    EXPECT_EQ(n.jump, "b");
    EXPECT_EQ(n.attack, "a");
    EXPECT_EQ(n.confirm, "b");
    EXPECT_EQ(n.back, "a");
    EXPECT_EQ(n.pause, "start");
    // This pad differs from the layout above just in `back`, and the upgrade moves it to "a". The
    // next pad also has another pause button, and that one difference is enough to leave it as it
    // is.
    PadBindings old{"b", "a", "b", "back", "start"};
    upgrade_round1_nintendo(old);
    EXPECT_EQ(old.back, "a");
    PadBindings other{"b", "a", "b", "back", "select"};
    upgrade_round1_nintendo(other);
    EXPECT_EQ(other.back, "back");
}

TEST(AudioSetup, TakesTheAudioSettings) {
    PlayConfig c;
    c.music_device = "mt32-builtin";
    c.music_auto_gm = false;
    c.rom_dir = "/roms";
    c.soundfont = "gm.sf2";
    c.sfx_backend = "opl";
    c.audio_rate = 22050;
    AudioSetup s = audio_setup_of(c);
    EXPECT_EQ(s.music_device, "mt32-builtin");
    EXPECT_FALSE(s.music_auto_gm);
    EXPECT_EQ(s.rom_dir, "/roms");
    EXPECT_EQ(s.soundfont, "gm.sf2");
    EXPECT_EQ(s.sfx_backend, "opl");
    // The rate is not taken over: the config holds 22050 and the setup still reads 0.
    EXPECT_EQ(s.audio_rate, 0);
    EXPECT_EQ(s.mt32_model, "auto");
    c.mt32_model = "cm32l";
    EXPECT_EQ(audio_setup_of(c).mt32_model, "cm32l");
}

}  // namespace
}  // namespace quorlix::presentation
