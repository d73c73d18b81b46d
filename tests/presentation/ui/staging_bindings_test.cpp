/*
 * Exercises the bindings that sit between the settings menu and the running game. Attaching seeds
 * a private copy of the options; after that a set or stage updates the copy, records the change in
 * the session and, for cheap keys, previews it at once on the sound mix, window, filter or aspect
 * callback. Compound menu entries such as preset, sound card and button layout are worked out from
 * plain keys when read and spread over them when written. The fixture records the results, and
 * some tests write the copy directly to set up a state without staging it.
 */
#include "presentation/ui/staging_bindings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enhance/upscale.h"
#include "presentation/render/sharp_filter.h"
#include "tests/presentation/ui/menu_harness.h"

namespace quorlix::presentation {
namespace {

using Strings = std::vector<std::string>;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// One call of the mix callback. Levels are fractions of the menu's percent, so a slider at 50
// arrives as 0.5.
struct Mix {
    bool enhanced;
    float music;
    float sfx;
};

// Staging bindings attached to options of a test's choosing, with the
// default controls and a recording mix balance.
struct Staging : ::testing::Test {
    // The options are moved into the fixture first, so the object given to the bindings lives on
    // after this call. The window stays null, which leaves fullscreen previews without a target.
    void attach(GameOptions o = {}, SoundCardAvail cards = {}) {
        options = std::move(o);
        b.attach(
            [this](bool e, float m, float s) {
                mixes.push_back({e, m, s});
            },
            nullptr, &session, options, cards, input);
    }
    // Reduces the session to key and new value in list order; tests that care about old values
    // look at the session itself.
    Pairs staged() const {
        Pairs out;
        for (const StagedChange& c : session.changes) out.emplace_back(c.key, c.new_value);
        return out;
    }
    // The screen must exist in the built-in model, as the lookup result is used directly. An
    // unknown id throws, which fails the test with that id as its message. The reference points
    // into the fixture's model.
    const MenuItem& item(const char* screen, const char* id) {
        for (const MenuItem& it : model.find(screen)->items) {
            if (it.id == id) return it;
        }
        throw std::logic_error(id);
    }

    InputDevices input;  // the built-in keys and pad buttons
    MenuModel model = built_in_menu_model();
    GameOptions options;
    // Each test gets a fresh fixture from the framework, so staged changes do not leak from one
    // test into the next.
    SettingsSession session;
    StagingBindings b;
    std::vector<Mix> mixes;
};

// Empty texts are replaced while seeding: the profile becomes "native", the aspect "keep" and the
// filter "nearest". The committed settings get the replaced profile too, so later comparisons
// start from the same value as the menu. Fullscreen reads "0" as there is no window.
TEST_F(Staging, AttachSeedsTheCopy) {
    GameOptions o;
    o.enhanced = true;
    o.hd_profile = "";
    o.render_scale = 4;
    o.aspect = "";
    o.output_filter = "";
    attach(o);
    EXPECT_EQ(b.get("hd_profile"), "native");
    EXPECT_EQ(b.get("aspect"), "keep");
    EXPECT_EQ(b.seeded_aspect, "keep");
    EXPECT_EQ(b.get("output_filter"), "nearest");
    EXPECT_EQ(b.get("preset"), "hd");
    EXPECT_EQ(b.get("enhanced"), "true");
    EXPECT_EQ(b.get("render_scale"), "4");
    EXPECT_EQ(b.get("fullscreen"), "0");
    EXPECT_EQ(b.get("music_volume"), "100");
    EXPECT_EQ(b.get("sfx_volume"), "100");
    EXPECT_EQ(b.get("profile_family"), "desktop");
    EXPECT_EQ(b.get("pad_jump"), "a");
    EXPECT_EQ(b.get("pad_back"), "b");
    EXPECT_EQ(b.get("key_left"), "Left,A");
    EXPECT_EQ(b.get("key_quit"), "F10");
    EXPECT_EQ(b.reset_layout, "xbox");
    EXPECT_FALSE(b.handheld);
    EXPECT_TRUE(b.committed.enhanced);
    EXPECT_EQ(b.committed.hd_profile, "native");
    EXPECT_EQ(b.persist, nullptr);  // the owner says where settings are saved
    EXPECT_TRUE(session.changes.empty());
}

// Zero is a real stored volume and must not be mistaken for an unset one, which shows as 100.
TEST_F(Staging, StoredVolumesSeedTheSliders) {
    GameOptions o;
    o.music_volume = 35;
    o.sfx_volume = 0;
    attach(o);
    EXPECT_EQ(b.get("music_volume"), "35");
    EXPECT_EQ(b.get("sfx_volume"), "0");
}

// The two family checks differ: "handheld-plus" also resets its pad to the nintendo layout, but
// only the exact name "handheld" sets the flag. With that flag xbrz offers scales up to 4, where
// the desktop offers 6.
TEST_F(Staging, HandheldFamilies) {
    GameOptions o;
    o.family = "handheld";
    attach(o);
    EXPECT_EQ(b.reset_layout, "nintendo");
    EXPECT_TRUE(b.handheld);
    b.stage("hd_profile", "xbrz");
    EXPECT_EQ(b.allowed_values(item("video", "render_scale")), (Strings{"2", "3", "4"}));

    StagingBindings other;
    GameOptions longer;
    longer.family = "handheld-plus";
    other.attach(nullptr, nullptr, nullptr, longer, {}, input);
    EXPECT_EQ(other.reset_layout, "nintendo");
    EXPECT_FALSE(other.handheld);
}

// 1024 by 768 is a 4:3 panel and gets pinned to 4:3, while 1280 by 800 is wider and keeps the
// aspect. Both passes share one session, so only the current value is checked.
TEST_F(Staging, ThePresetsAutoPinsFollowTheOptionsPanel) {
    for (const auto& [panel, aspect] :
         {std::pair{PanelSize{1024, 768}, "4:3"}, {PanelSize{1280, 800}, "keep"}}) {
        GameOptions o;
        o.family = "handheld";
        o.panel = panel;
        attach(o);
        b.set("preset", "dos");
        EXPECT_EQ(b.get("aspect"), aspect) << panel.width << "x" << panel.height;
    }
}

// These keys are computed on each read, so writing the plain keys underneath is enough to change
// them. Two opl backends read as adlib, and a mix that fits no card reads as custom. The HD
// description is "none" until enhanced is on, then matches xbrz at the default scale of 4. An
// unknown key reads as empty text.
TEST_F(Staging, DerivedKeys) {
    attach();
    b.values["music_device"] = "opl";
    b.values["sfx_backend"] = "opl";
    EXPECT_EQ(b.get("sound_card"), "adlib");
    b.values["sfx_backend"] = "midi";
    EXPECT_EQ(b.get("sound_card"), "custom");
    EXPECT_EQ(b.get("button_layout"), "xbox");
    EXPECT_EQ(b.get("hd_runs"), "none");
    b.values["enhanced"] = "true";
    b.values["hd_profile"] = "xbrz";
    EXPECT_EQ(b.get("hd_runs"), enhance::describe_hd_scaler("xbrz", 4));
    EXPECT_EQ(b.get("nothing"), "");
}

TEST_F(Staging, SoundCardStagesItsTwoBackends) {
    attach();
    b.set("sound_card", "mt32");
    EXPECT_EQ(staged(), (Pairs{{"music_device", "mt32-builtin"}, {"sfx_backend", "mt32-sfx"}}));
    // Neither name stands for a card that can be chosen: "custom" only describes a mix, and the
    // menu's own id is "sb". No third entry appears, and the compound key is not stored either.
    b.set("sound_card", "custom");
    b.set("sound_card", "soundblaster");
    EXPECT_EQ(session.changes.size(), 2U);
    EXPECT_EQ(b.values.count("sound_card"), 0U);
}

// Pause is start in both layouts, so four of the five pad keys are staged. Choosing "custom" does
// nothing, and the layout used for resets stays the one picked on attach.
TEST_F(Staging, ButtonLayoutStagesTheDifferingPadKeys) {
    attach();
    b.set("button_layout", "nintendo");
    EXPECT_EQ(staged(),
              (Pairs{{"pad_jump", "b"}, {"pad_attack", "a"}, {"pad_confirm", "b"}, {"pad_back", "a"}}));
    EXPECT_EQ(b.get("button_layout"), "nintendo");
    b.set("button_layout", "custom");
    EXPECT_EQ(b.get("button_layout"), "nintendo");
    EXPECT_EQ(b.reset_layout, "xbox");
}

TEST_F(Staging, PresetStagesTheKeysItChanges) {
    GameOptions o;
    // Seeded away from the preset's 4 on purpose, as a scale already at 4 would not show up among
    // the staged changes.
    o.render_scale = 2;
    attach(o);
    b.set("preset", "hd");
    EXPECT_EQ(staged(), (Pairs{{"enhanced", "true"},
                               {"hd_profile", "omniscale"},
                               {"render_scale", "4"},
                               {"aspect", "widescreen"}}));
    EXPECT_EQ(b.get("preset"), "hd");
    b.set("preset", "dos");
    // The classic member pins only the look and the aspect: both return to
    // their seeded values, the profile and scale the hd preset chose stay.
    EXPECT_EQ(staged(), (Pairs{{"hd_profile", "omniscale"}, {"render_scale", "4"}}));
    EXPECT_EQ(b.get("preset"), "dos");
}

// The aspect is already keep, so of the two keys this preset pins only enhanced differs from its
// seed.
TEST_F(Staging, DosPresetLeavesProfileAndScaleAlone) {
    GameOptions o;
    o.enhanced = true;
    o.hd_profile = "xbrz";
    o.render_scale = 3;
    attach(o);
    b.set("preset", "dos");
    EXPECT_EQ(staged(), (Pairs{{"enhanced", "false"}}));
    EXPECT_EQ(b.get("hd_profile"), "xbrz");
    EXPECT_EQ(b.get("render_scale"), "3");
}

// Keys under "cheat." live in the copy for the menu to read but stay out of the session, so they
// do not count as pending settings.
TEST_F(Staging, CheatKeysAreNotStagedMenuKeysAre) {
    attach();
    b.set("cheat.start_level", "5");
    EXPECT_EQ(b.get("cheat.start_level"), "5");
    EXPECT_TRUE(session.changes.empty());
    b.set("menu.start_level", "3");
    EXPECT_EQ(staged(), (Pairs{{"menu.start_level", "3"}}));
}

// The callback takes both levels at once, so each preview has to fill in the other from the copy:
// staging sfx at 70 must still send music at 0.5. Exactly two mixes also shows that attaching
// sends none.
TEST_F(Staging, VolumePreviewsKeepTheOtherChannel) {
    GameOptions o;
    o.enhanced = true;
    attach(o);
    b.stage("music_volume", "50");
    b.stage("sfx_volume", "70");
    ASSERT_EQ(mixes.size(), 2U);
    EXPECT_TRUE(mixes[0].enhanced);
    EXPECT_FLOAT_EQ(mixes[0].music, 0.5F);
    EXPECT_FLOAT_EQ(mixes[0].sfx, 1.0F);
    EXPECT_FLOAT_EQ(mixes[1].music, 0.5F);
    EXPECT_FLOAT_EQ(mixes[1].sfx, 0.7F);
    b.stage("music_volume", "-5");
    EXPECT_LT(mixes.back().music, 0.0F);  // negative: the mix keeps its default
    EXPECT_FLOAT_EQ(mixes.back().sfx, 0.7F);
    // Text that is no number, is not finite or overflows a float falls back to full volume instead
    // of reaching the mixer.
    for (const char* text : {"loud", "", "nan", "inf", "1e99"}) {
        b.stage("music_volume", text);
        EXPECT_FLOAT_EQ(mixes.back().music, 1.0F) << text;
    }
    // There is no upper clamp in the preview: 250 percent goes through as 2.5.
    b.stage("music_volume", "250");
    EXPECT_FLOAT_EQ(mixes.back().music, 2.5F);
}

// A missing target skips only the preview; the change is still staged. The direct calls at the end
// return false because there is nothing to switch.
TEST_F(Staging, PreviewsWithoutTheirTargetAreSkipped) {
    attach();
    b.audio = nullptr;
    b.stage("music_volume", "50");
    EXPECT_TRUE(mixes.empty());
    EXPECT_EQ(staged(), (Pairs{{"music_volume", "50"}}));
    SharpFilterState sharp;
    b.sharp = &sharp;
    b.stage("output_filter", "sharp");
    EXPECT_TRUE(sharp.enabled);
    // Reverting previews the old value again, here the seeded "nearest", which switches the filter
    // back off.
    b.revert(session.changes.back());
    EXPECT_FALSE(sharp.enabled);
    EXPECT_FALSE(preview_cheap_key("output_filter", "sharp", nullptr, nullptr, nullptr, false, "100"));
    EXPECT_FALSE(preview_cheap_key("fullscreen", "1", nullptr, nullptr, nullptr, false, "100"));
    EXPECT_FALSE(preview_cheap_key("aspect", "4:3", nullptr, nullptr, nullptr, false, "100"));
}

// The live profile is written only when the change is live. From xbrz at 4, "omniscale" keeps the
// scale and is written through, but "native" would drop it to 1 and need a rebuild, so the running
// profile stays on omniscale.
TEST_F(Staging, LiveProfileAndAspectCallbacks) {
    GameOptions o;
    o.enhanced = true;
    o.hd_profile = "xbrz";
    o.render_scale = 4;
    attach(o);
    std::string live = "xbrz";
    Strings aspects;
    b.live_hd_profile = &live;
    b.on_aspect = [&](const std::string& a) { aspects.push_back(a); };
    b.stage("hd_profile", "omniscale");
    EXPECT_EQ(live, "omniscale");
    b.stage("hd_profile", "native");
    EXPECT_EQ(live, "omniscale");
    b.stage("aspect", "4:3");
    b.revert(session.changes.back());
    EXPECT_EQ(aspects, (Strings{"4:3", "keep"}));
    b.revert(session.changes.front());
    EXPECT_EQ(live, "xbrz");
    EXPECT_EQ(b.get("hd_profile"), "xbrz");
}

TEST_F(Staging, StagingBackToTheSeedDropsTheChange) {
    attach();
    b.stage("aspect", "4:3");
    b.stage("aspect", "keep");
    EXPECT_TRUE(session.changes.empty());
    EXPECT_EQ(b.get("aspect"), "keep");
}

// Sound cards depend on what the machine has. Widescreen is offered for any of three reasons: it
// is the current value, it was the seeded value, or the look runs in HD. The aspect is set back to
// keep between the checks so that each reason is tested alone.
TEST_F(Staging, AllowedValuesNarrowToTheMachineAndTheLook) {
    attach();
    EXPECT_EQ(b.allowed_values(item("audio", "sound_card")), (Strings{"auto", "sb", "adlib", "off"}));
    StagingBindings all;
    GameOptions o;
    all.attach(nullptr, nullptr, nullptr, o, {true, true, true}, input);
    EXPECT_EQ(all.allowed_values(item("audio", "sound_card")),
              (Strings{"auto", "sb", "adlib", "mt32", "gm", "midi", "off"}));

    EXPECT_EQ(b.allowed_values(item("video", "aspect")), (Strings{"keep", "4:3", "stretch"}));
    b.values["aspect"] = "widescreen";
    EXPECT_EQ(b.allowed_values(item("video", "aspect")).size(), 4U);
    b.values["aspect"] = "keep";
    b.seeded_aspect = "widescreen";
    EXPECT_EQ(b.allowed_values(item("video", "aspect")).size(), 4U);
    b.seeded_aspect = "keep";
    b.values["enhanced"] = "true";
    b.values["hd_profile"] = "xbrz";
    EXPECT_EQ(b.allowed_values(item("video", "aspect")).size(), 4U);
    b.values["hd_profile"] = "native";  // enhanced but drawn at scale 1: not HD, so not wide
    EXPECT_EQ(b.allowed_values(item("video", "aspect")), (Strings{"keep", "4:3", "stretch"}));

    // The scale list follows the profile's limit, so smooth ends at 4 and xbrz at 6.
    b.values["hd_profile"] = "smooth";
    EXPECT_EQ(b.allowed_values(item("video", "render_scale")), (Strings{"2", "3", "4"}));
    b.values["hd_profile"] = "xbrz";
    EXPECT_EQ(b.allowed_values(item("video", "render_scale")), (Strings{"2", "3", "4", "5", "6"}));
    EXPECT_EQ(b.allowed_values(item("controls", "button_layout")), (Strings{"xbox", "nintendo"}));
    EXPECT_EQ(b.allowed_values(item("options", "preset")), (Strings{"dos", "hd"}));
}

// Taking a key from another action swaps it: A moves to the right action and the D it replaces
// goes to the left one.
TEST_F(Staging, KeyboardRebindStagesBothKeys) {
    attach();
    b.values["key_right"] = "Right,D";
    EXPECT_TRUE(b.set_binding("key_right", 1, "A"));
    EXPECT_EQ(staged(), (Pairs{{"key_left", "Left,D"}, {"key_right", "Right,A"}}));
    session.changes.clear();
    b.values["key_left"] = "Left";
    b.values["key_right"] = "Right";
    // Slot 1 is empty, so there is nothing to hand back, and the left action would lose its only
    // key. The rebind is refused and neither the copy nor the session changes.
    EXPECT_FALSE(b.set_binding("key_right", 1, "Left"));
    EXPECT_TRUE(session.changes.empty());
    EXPECT_EQ(b.get("key_right"), "Right");
}

// Jump and confirm start on a, back on b. Moving jump to b takes confirm along and gives a to
// back, which is why three keys are staged by one rebind.
TEST_F(Staging, PadRebindAndClearAlternate) {
    attach();
    EXPECT_TRUE(b.set_binding("pad_jump", 0, "b"));
    EXPECT_EQ(staged(), (Pairs{{"pad_jump", "b"}, {"pad_confirm", "b"}, {"pad_back", "a"}}));
    EXPECT_FALSE(b.set_binding("pad_pause", 1, "b"));
    EXPECT_EQ(session.changes.size(), 3U);
    EXPECT_TRUE(b.set_binding("pad_jump", 1, "y"));
    // Clearing keeps the first button and drops the rest, so y goes and confirm is left alone.
    b.clear_alternate("pad_jump");
    EXPECT_EQ(b.get("pad_jump"), "b");
    EXPECT_EQ(b.get("pad_confirm"), "b");
    b.values["key_left"] = "Left,A";
    b.clear_alternate("key_left");
    EXPECT_EQ(b.get("key_left"), "Left");
    // A plain set of a pad key goes through the rules (slot 0)...
    b.set("pad_attack", "y");
    EXPECT_EQ(b.get("pad_attack"), "y");
    // ...and a refused one is staged as the plain value.
    b.set("pad_confirm", "x");
    EXPECT_EQ(b.get("pad_confirm"), "x");
}

// Resetting returns keys to their defaults through staging, so where the seeds were the defaults
// no change remains.
TEST_F(Staging, ResetActions) {
    attach();
    EXPECT_TRUE(b.run_action("reset_keys"));
    EXPECT_TRUE(session.changes.empty());
    b.stage("key_left", "J");
    b.stage("pad_jump", "y");
    EXPECT_TRUE(b.run_action("reset_controls"));
    EXPECT_TRUE(session.changes.empty());
    b.reset_layout = "nintendo";
    EXPECT_TRUE(b.run_action("reset_pad"));
    EXPECT_EQ(b.get("button_layout"), "nintendo");
    // An unknown layout name leaves the pad as it was, yet the action still counts as handled;
    // only an unknown action returns false.
    b.reset_layout = "arcade";
    EXPECT_TRUE(b.run_action("reset_pad"));
    EXPECT_EQ(b.get("button_layout"), "nintendo");
    EXPECT_FALSE(b.run_action("warp"));
}

TEST_F(Staging, ClassifyStagedSeesTheSession) {
    attach();
    b.set("preset", "hd");
    // The scale text equals the seeded 4, but the staged preset also turns enhanced on, so the
    // effective scale goes from 1 to 4.
    EXPECT_EQ(classify_staged(b, session, "render_scale", "4"), ApplyTier::rebuild);
    EXPECT_EQ(classify_staged(b, session, "aspect", "widescreen"), ApplyTier::live);
    // The lambda is called on the spot to build the running options inline. Refreshing replaces
    // the committed settings, with the empty profile again read as "native", and updates the look
    // used for previews.
    b.refresh(nullptr, nullptr, [] {
        GameOptions running;
        running.enhanced = true;
        running.hd_profile = "";
        return running;
    }());
    EXPECT_EQ(b.committed.hd_profile, "native");
    EXPECT_TRUE(b.preview_enhanced);
    EXPECT_EQ(b.get("preset"), "hd");
}

// A pair of backends needs an exact match: "off" requires both to be none. Pad lists run jump,
// attack, confirm, back, pause, and one extra alternate or even a trailing space makes them
// differ.
TEST(StagingTables, SoundCardsAndLayouts) {
    EXPECT_EQ(sound_card_for("auto", "auto"), "auto");
    EXPECT_EQ(sound_card_for("opl", "sb-dac"), "sb");
    EXPECT_EQ(sound_card_for("gm-host", "midi"), "midi");
    EXPECT_EQ(sound_card_for("none", "none"), "off");
    EXPECT_EQ(sound_card_for("none", "opl"), "custom");
    EXPECT_EQ(available_sound_cards({false, true, false}), (Strings{"auto", "sb", "adlib", "gm", "off"}));
    EXPECT_EQ(button_layout_for({"b", "a", "b", "a", "start"}), "nintendo");
    EXPECT_EQ(button_layout_for({"a", "x", "a", "b", "start"}), "xbox");
    EXPECT_EQ(button_layout_for({"a", "x", "a", "b", "back"}), "custom");
    EXPECT_EQ(button_layout_for({"a,y", "x", "a,y", "b", "start"}), "custom");
    EXPECT_TRUE(same_bindings({"a", "b", "c", "d", "e"}, {"a", "b", "c", "d", "e"}));
    EXPECT_FALSE(same_bindings({"a", "b", "c", "d", "e"}, {"a", "b", "c", "d", "e "}));
}

// Needs a real window, as the result is read from its flags. Attaching takes fullscreen from the
// window and not from the options, so it reads "1" after the switch. Only "1" means on for this
// key: "true" switches back to windowed, and the call still returns true because the preview was
// applied.
TEST(StagingTables, FullscreenPreviewSwitchesTheWindow) {
    test::start_sdl_events();
    SDL_Window* window = SDL_CreateWindow("t", 0, 0, 64, 40, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    EXPECT_TRUE(preview_cheap_key("fullscreen", "1", nullptr, window, nullptr, false, "100"));
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0U);
    StagingBindings b;
    GameOptions o;
    const InputDevices input;
    b.attach(nullptr, window, nullptr, o, {}, input);
    EXPECT_EQ(b.get("fullscreen"), "1");
    EXPECT_TRUE(preview_cheap_key("fullscreen", "true", nullptr, window, nullptr, false, "100"));
    EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0U);
    SDL_DestroyWindow(window);
}

}  // namespace
}  // namespace quorlix::presentation
