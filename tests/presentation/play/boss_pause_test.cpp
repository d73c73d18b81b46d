// The boss pause's own rules: what every display key's change costs, the
// arena's logical size for the display callback, and the sub-frame count a
// new view takes.
#include "presentation/play/boss_pause.h"

#include <gtest/gtest.h>

#include "presentation/boss/boss_view.h"
#include "presentation/play/level_view.h"
// After the views: the key actions' names would hide the report type.
#include "presentation/input/input_devices.h"
#include "tests/presentation/play/fake_session.h"

namespace quorlix::presentation {
namespace {

// The fight's four actions: the two questions end the fight only on Yes,
// and the quit key asks the same "Exit game?" as the menu's item.
TEST(BossPauseActions, EachEndsTheFightWithItsFlagsAndTheQuestionsOnlyOnYes) {
    struct Case {
        const char* action;  // empty: the quit key
        const char* question;
        BossRunResult want;  // advance, stop, restart, quit
        bool ends;
    };
    const Case cases[] = {
        {"resume", "", {0, 0, 0, 0}, false},
        {"restart_level", "", {0, 0, 1, 0}, true},
        {"quit_title", "Quit to title?", {0, 1, 0, 0}, true},
        {"quit_desktop", "Exit game?", {0, 1, 0, 1}, true},
        {"", "Exit game?", {0, 1, 0, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.action != '\0' ? c.action : "quit key");
        GameOptions options;
        BossRunResult result;
        bool running = true;
        InputDevices input;
        BossPause pause(options, input, result, running);
        pause.menu_open = true;
        if (*c.action != '\0') {
            pause.menu.actions.at(c.action)();
        } else {
            pause.ask_exit();
        }
        const bool asks = *c.question != '\0';
        ASSERT_EQ(pause.dialog.open, asks);
        if (asks) {
            EXPECT_EQ(pause.dialog.title, c.question);
            EXPECT_TRUE(running);
            pause.dialog.cursor = 0;  // Yes
            EXPECT_TRUE(pause.dialog.answer_yes());
        }
        EXPECT_EQ(running, !c.ends);
        EXPECT_EQ(pause.menu_open, c.ends);  // only Resume closes the menu
        EXPECT_EQ(result.stop, c.want.stop);
        EXPECT_EQ(result.restart, c.want.restart);
        EXPECT_EQ(result.quit, c.want.quit);
        EXPECT_EQ(result.advance, 0);
    }
}

// A Style change that play.json refuses in a boss fight is said in the
// fight's pause menu, as in a level's.
TEST(BossPauseActions, AStyleThatCannotBeSavedIsSaidInTheMenu) {
    GameOptions options;
    ScaledWindow window;              // none: the menu draws nowhere
    std::unique_ptr<SdlAudio> audio;  // none: silent
    RenderServices services;
    FakeSession session{window, audio, services};
    session.on_persist = [](const std::string& key, const std::string&) -> Result<> {
        return Failure{"config: could not save setting " + key};
    };
    BossRunResult result;
    bool running = true;
    InputDevices input;
    BossPause pause(options, input, result, running);
    pause.attach(session);
    pause.menu_open = pause.routing.open_screen("pause_boss");
    ASSERT_TRUE(pause.menu_open);
    pause.staging.set("preset", "hd");
    ASSERT_FALSE(pause.staged.changes.empty());
    ::testing::internal::CaptureStderr();
    pause.flow.apply_();
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("config: could not save setting enhanced\n"),
              std::string::npos);
    EXPECT_TRUE(pause.rebuild_requested);
    EXPECT_EQ(pause.menu.notice.text, "Settings not saved");
    EXPECT_TRUE(pause.menu.notice.failed);
}

TEST(BossPauseRules, TheSixDisplayKeysAlwaysRebuildAndTheRestAsElsewhere) {
    GameOptions options;
    options.enhanced = true;
    options.hd_profile = "xbrz";
    options.render_scale = 3;
    options.aspect = "keep";
    StagingBindings staging;
    SettingsSession staged;
    const InputDevices input;
    staging.attach({}, nullptr, &staged, options, {}, input);
    // Values that change nothing elsewhere still rebuild here.
    for (const char* key :
         {"aspect", "enhanced", "hd_profile", "sfx_backend", "render_scale", "music_device"}) {
        const std::string same = staging.get(key);
        EXPECT_EQ(boss_classify(staging, staged, key, same), ApplyTier::rebuild) << key;
    }
    for (const char* key : {"music_volume", "key_left", "fullscreen", "output_filter"}) {
        EXPECT_EQ(boss_classify(staging, staged, key, "1"), classify_staged(staging, staged, key, "1"))
            << key;
    }
}

TEST(BossPauseRules, LogicalSizeFollowsTheHdScaleAndTheAspect) {
    struct Case {
        bool enhanced;
        const char* profile;
        int render_scale;
        const char* aspect;
        LogicalDims dims;
    };
    const Case cases[] = {
        {false, "xbrz", 4, "keep", {320, 200}},       {true, "native", 4, "keep", {320, 200}},
        {true, "xbrz", 1, "keep", {640, 400}},        {true, "xbrz", 4, "4:3", {1280, 960}},
        {true, "xbrz", 4, "widescreen", {1280, 800}}, {true, "xbrz", 4, "stretch", {0, 0}},
        {true, "xbrz", 9, "keep", {1920, 1200}},
    };
    for (const Case& c : cases) {
        GameOptions options;
        options.enhanced = c.enhanced;
        options.hd_profile = c.profile;
        options.render_scale = c.render_scale;
        options.aspect = c.aspect;
        const LogicalDims dims = boss_logical_size(options);
        EXPECT_EQ(dims.width, c.dims.width) << c.profile << " " << c.render_scale << " " << c.aspect;
        EXPECT_EQ(dims.height, c.dims.height) << c.profile << " " << c.render_scale << " " << c.aspect;
    }
}

// The count asked for by the environment when it is a whole number in range;
// otherwise the configured one; otherwise 5 at refresh rates of 81 Hz and up, else 4.
TEST(BossPauseRules, SubframeCountFallsBackOnTheRefreshRate) {
    struct Case {
        const char* env;
        int configured;
        int refresh;
        int count;
    };
    const Case cases[] = {
        {"7", 0, 60, 7},     {"12", 3, 60, 12},   {"13", 0, 60, 4},    {"0", 0, 144, 5},
        {"7x", 0, 60, 4},    {"seven", 6, 60, 6}, {nullptr, 3, 60, 3}, {nullptr, 0, 60, 4},
        {nullptr, 0, 81, 5}, {nullptr, 0, 80, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(subframe_setup(c.env, c.configured, c.refresh).count, c.count)
            << (c.env != nullptr ? c.env : "(unset)") << " " << c.configured << " " << c.refresh;
    }
}

}  // namespace
}  // namespace quorlix::presentation
