// The level's pause service: its actions, cheats, quicksave and quickload,
// the two settings it answers from the running game, and its Apply flow,
// driven through its routing the way the level loop drives it.
#include "presentation/play/pause_service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presentation/level/quicksave.h"
#include "presentation/render/level_surface.h"
#include "tests/presentation/level/level_fixture.h"
#include "tests/presentation/play/fake_session.h"
#include "tests/presentation/ui/menu_harness.h"
#include "tests/support/temp_dir.h"

namespace quorlix::presentation {
namespace {

// A level of the synthetic folder with its pause service, as the level loop
// builds them.
struct PauseRig {
    // An empty `save_name` leaves `quicksave_path` empty, the "no save path" case; other names
    // become a file in the rig's own temporary folder. `start` is moved into the options first, so
    // its own quicksave path is always replaced here.
    explicit PauseRig(const std::string& save_name = "quicksave.sav", GameOptions start = {})
        : options(std::move(start)) {
        // The event queue is shared by the whole process and `keys` polls it, so it is emptied
        // first: a key left there by an earlier test would otherwise be routed to this rig's menu.
        test::start_sdl_events();
        test::drain_events();
        EXPECT_TRUE(load_level(testing::fixture_folder(), loaded, 1, 0));
        options.quicksave_path = save_name.empty() ? std::string() : (dir / save_name).string();
        // The attempt is noted before it is refused, so `persisted` also holds the settings that
        // were not saved. With `refused` set, the failure's text is that head followed by the key,
        // for example "config: could not save setting autofire".
        pipe.on_persist = [this](const std::string& key, const std::string& value) -> Result<> {
            persisted.emplace_back(key, value);
            if (refused.empty()) return {};
            return Failure{refused + key};
        };
        pipe.on_rebuild = [](const DisplaySettings&, const std::string*) { return true; };
        // Built last, once the level is loaded and the quicksave path is set. The service works on
        // the rig's own level, options and flags, so the tests change or read them directly in the
        // rig between calls.
        pause = std::make_unique<PauseService>(&model, loaded, capture, options, pipe, input, 1, god,
                                               quit_to_title, rebuild_requested, staged);
    }

    // One frame of script tokens routed to the open menu.
    void keys(const char* script) {
        // Each token's events are handled before the next token is run, so a key acts on the
        // screen or dialog that the key before it left. Events that are not key presses, and keys
        // arriving while the menu is closed, are taken off the queue and dropped.
        for (const std::string& token : parse_menu_script(script)) {
            run_input_token(token, input.pad);
            SDL_Event event;
            while (SDL_PollEvent(&event) == 1) {
                if (event.type == SDL_KEYDOWN && pause->menu_open)
                    pause->routing.keydown(event.key.keysym.sym);
            }
            // The Apply flow is told the current screen after every token, not once per script, so
            // it sees each screen that a long script passes through. An empty stack has no current
            // screen to give, and an open dialog holds the report back until it is answered.
            if (pause->menu_open && !pause->menu.stack.empty() && !pause->dialog.open) {
                pause->flow.track_screen(pause->menu.current_screen());
            }
        }
    }

    // Calls a menu action by its name without moving the cursor or sending keys. `at` throws on an
    // unknown name, so a misspelt action fails the test instead of doing nothing.
    void run(const std::string& action) { pause->menu.actions.at(action)(); }

    InputDevices input;  // the built-in keys and pad buttons
    quorlix::test::TempDir dir;
    MenuModel model = built_in_menu_model();
    Loaded loaded;
    RunCapture capture;
    GameOptions options;
    ScaledWindow window;              // none: the menus draw nowhere
    std::unique_ptr<SdlAudio> audio;  // none: silent
    RenderServices services;
    // Uses `window`, `audio` and `services`, so it must stay declared after them: members are
    // initialised in the order of their declaration.
    FakeSession pipe{window, audio, services};
    bool god = false;
    bool quit_to_title = false;
    bool rebuild_requested = false;
    DisplaySettings staged;
    // Every key and value handed to the settings file, in order, whether accepted or refused.
    std::vector<std::pair<std::string, std::string>> persisted;
    std::string refused;  // set: play.json refuses every setting, its line this head and the key
    // Declared last so that it is destroyed first, while the level, options, session and flags it
    // was built with still exist.
    std::unique_ptr<PauseService> pause;
};

// Walks through all three answers to one question: No, Back and Yes. The cursor stays on "Quit to
// Title" after No and Back, so a single enter asks again each time.
TEST(PauseActions, QuitToTitleAsksAndOnlyYesSetsTheLevelsFlag) {
    PauseRig rig;
    ASSERT_TRUE(rig.pause->routing.open_screen("pause"));
    // One step up from the first row wraps round to the last, which is "Quit".
    rig.keys("up enter enter");  // "Quit", then "Quit to Title": the question opens on No
    ASSERT_TRUE(rig.pause->dialog.open);
    EXPECT_EQ(rig.pause->dialog.title, "Quit to title?");
    rig.keys("enter");  // No
    EXPECT_FALSE(rig.pause->dialog.open);
    EXPECT_FALSE(rig.quit_to_title);
    rig.keys("enter esc");  // asked again, Back
    EXPECT_FALSE(rig.quit_to_title);
    // The question opens on No again, so left is needed to reach Yes.
    rig.keys("enter left enter");  // Yes
    EXPECT_TRUE(rig.quit_to_title);
    // Quitting to the title is passed on by the flag alone and raises no request, unlike leaving
    // the program, which is a request and leaves the flag alone.
    EXPECT_EQ(rig.pause->request().kind, PauseRequestKind::none);
}

TEST(PauseActions, TheQuitKeyAsksExitGameOverThePauseMenu) {
    PauseRig rig;
    // No screen has been opened yet: the shortcut has to open the pause menu itself before it puts
    // the question over it.
    rig.pause->quit_shortcut();
    EXPECT_TRUE(rig.pause->menu_open);
    EXPECT_EQ(rig.pause->menu.current_screen(), "pause");
    ASSERT_TRUE(rig.pause->dialog.open);
    EXPECT_EQ(rig.pause->dialog.title, "Exit game?");
    rig.keys("left enter");
    EXPECT_EQ(rig.pause->request().kind, PauseRequestKind::quit_desktop);
    EXPECT_FALSE(rig.quit_to_title);

    // Without a model nothing happens.
    PauseService none(nullptr, rig.loaded, rig.capture, rig.options, rig.pipe, rig.input, 1, rig.god,
                      rig.quit_to_title, rig.rebuild_requested, rig.staged);
    none.quit_shortcut();
    EXPECT_FALSE(none.menu_open);
    EXPECT_FALSE(none.dialog.open);
}

// Neither action asks a question. Restart only raises a request and leaves the menu open, while
// Resume closes the menu itself.
TEST(PauseActions, RestartAndResumeActAtOnce) {
    PauseRig rig;
    rig.pause->routing.open_screen("pause");
    rig.run("restart_level");
    EXPECT_EQ(rig.pause->request().kind, PauseRequestKind::restart);
    EXPECT_FALSE(rig.pause->dialog.open);
    EXPECT_TRUE(rig.pause->menu_open);
    // `run` moved no cursor, so enter still falls on the first row.
    rig.keys("enter");  // Resume
    EXPECT_FALSE(rig.pause->menu_open);
}

// Several requests in one pass end as the loop heeds them: quitting before
// restarting before loading before warping; a later warp replaces an earlier one.
TEST(PauseActions, RequestsRaisedInOnePassKeepTheLoopsOrder) {
    PauseRig rig;
    rig.pause->routing.open_screen("cheats");
    // The target level is written straight into the bindings, which is where the warp action reads
    // it, so the test needs no cursor moves.
    rig.pause->bindings.values["cheat.start_level"] = "3";
    rig.run("cheat_warp");
    rig.pause->bindings.values["cheat.start_level"] = "6";
    rig.run("cheat_warp");
    EXPECT_EQ(rig.pause->request().warp_level, 6);
    rig.run("restart_level");
    // A warp asked for after the restart must not replace it: the rank of the request decides, not
    // which came last. The quit below outranks the restart in the same way, and the restart raised
    // after it changes nothing.
    rig.pause->bindings.values["cheat.start_level"] = "2";
    rig.run("cheat_warp");
    EXPECT_EQ(rig.pause->request().kind, PauseRequestKind::restart);
    rig.pause->quit_shortcut();
    rig.keys("left enter");
    rig.run("restart_level");
    EXPECT_EQ(rig.pause->request().kind, PauseRequestKind::quit_desktop);
}

TEST(PauseCheats, RefillSpawnAndWarp) {
    PauseRig rig;
    rig.pause->routing.open_screen("pause");
    // Starts below both refill values, so each result can only come from the cheat: 3 becomes 10
    // in normal play, and with god mode on the next refill gives 999.
    rig.loaded.state().energy = 3;
    rig.run("cheat_refill");
    EXPECT_EQ(rig.loaded.state().energy, 10);
    EXPECT_FALSE(rig.pause->menu_open);
    rig.god = true;
    rig.run("cheat_refill");
    EXPECT_EQ(rig.loaded.state().energy, 999);

    rig.pause->routing.open_screen("pause");
    core::SystemsState& s = rig.loaded.state();
    // The count is taken before the cheat so that exactly one new entity can be proved. The
    // reference to the new box is taken only after the cheat has run, because adding an entity may
    // move the others in memory.
    const std::size_t before = s.entities.size();
    rig.run("cheat_bonus_3");
    ASSERT_EQ(s.entities.size(), before + 1);
    const core::Entity& bonus = s.entities.back();
    EXPECT_EQ(bonus.type, core::ObjectType::bonus_box);
    EXPECT_EQ(bonus.flags, 0x83);
    // The box appears at the state's x and 10 below its y. Its previous and pop positions get the
    // same height, so with y at 100 all three would be 110.
    EXPECT_EQ(bonus.x, s.x);
    EXPECT_EQ(bonus.y, s.y + 10);
    EXPECT_EQ(bonus.prev_y, s.y + 10);
    EXPECT_EQ(bonus.pop_y, s.y + 10);
    EXPECT_EQ(bonus.pop_speed, -20);
    EXPECT_EQ(bonus.counter, 65);
    EXPECT_FALSE(rig.pause->menu_open);

    rig.pause->routing.open_screen("cheats");
    EXPECT_EQ(rig.pause->bindings.get("cheat.start_level"), "1");
    // These values raise no request at all. They are tried before the good warp because a request
    // once raised stays, and would hide whether a bad value had been refused.
    for (const char* bad : {"0", "8", "x"}) {
        rig.pause->bindings.values["cheat.start_level"] = bad;
        rig.run("cheat_warp");
        EXPECT_EQ(rig.pause->request().kind, PauseRequestKind::none) << bad;
    }
    // The loop above left "x" in the binding, so the selector gets a number to step from: four
    // steps right then give 1 + 4 = 5.
    rig.pause->bindings.values["cheat.start_level"] = "1";
    rig.keys("down down down down right right right right");  // "Warp to level" 1 -> 5
    EXPECT_EQ(rig.pause->bindings.get("cheat.start_level"), "5");
    rig.keys("down enter");
    EXPECT_EQ(rig.pause->request().kind, PauseRequestKind::warp);
    EXPECT_EQ(rig.pause->request().warp_level, 5);
    // A warp leaves the menu open with its request pending, whereas the refill and the bonus box
    // above closed it. Stepping the level selector has staged no setting change either.
    EXPECT_TRUE(rig.pause->menu_open);
    EXPECT_TRUE(rig.pause->changes.changes.empty());
}

// Runs the same cheats twice, once with a replay loaded and once with a recorder open. Either one
// alone must block them all.
TEST(PauseCheats, NothingWhileInputsReplayOrAreRecorded) {
    for (const bool recording : {false, true}) {
        PauseRig rig;
        quorlix::test::TempDir files;
        if (recording) {
            // Only the third path is given, so this opens the recorder and nothing else.
            rig.capture.open("", "", (files / "rec.jsonl").string());
            ASSERT_TRUE(rig.capture.recorder.file);
        } else {
            // A single recorded key press is enough to make the replay count as loaded.
            ASSERT_TRUE(
                rig.capture.replay.load_text("{\"time_ms\":55,\"key\":\"left\",\"action\":\"press\"}\n"));
        }
        rig.pause->routing.open_screen("cheats");
        rig.loaded.state().energy = 3;
        const std::size_t before = rig.loaded.state().entities.size();
        rig.run("cheat_refill");
        rig.run("cheat_bonus_0");
        // 4 is a level the warp would otherwise accept, so the missing request shows the block at
        // work and not the range check.
        rig.pause->bindings.values["cheat.start_level"] = "4";
        rig.run("cheat_warp");
        // The cursor has not moved since the screen opened, so enter falls on the first row.
        rig.keys("enter");  // God mode
        EXPECT_EQ(rig.loaded.state().energy, 3);
        EXPECT_EQ(rig.loaded.state().entities.size(), before);
        EXPECT_EQ(rig.pause->request().kind, PauseRequestKind::none);
        EXPECT_FALSE(rig.god);
        // A blocked cheat does not close the menu, though a refill that works does.
        EXPECT_TRUE(rig.pause->menu_open) << recording;
    }
}

TEST(PauseSettings, GodModeAndAutofireTakeEffectAtOnceAndAreNeverStaged) {
    PauseRig rig;
    rig.pause->routing.open_screen("pause");
    rig.keys("down down down down enter");  // Cheats
    ASSERT_EQ(rig.pause->menu.current_screen(), "cheats");
    rig.keys("enter");
    // God mode shows in three places at once: the running game's flag, the options and the value
    // the menu displays.
    EXPECT_TRUE(rig.god);
    EXPECT_TRUE(rig.options.god);
    EXPECT_EQ(rig.pause->bindings.get("cheat.god"), "1");
    rig.keys("down right");
    EXPECT_EQ(rig.options.autofire, "slow");
    // Exactly one entry, although god mode was switched on first: god mode is not written to the
    // settings file, autofire is.
    ASSERT_EQ(rig.persisted.size(), 1U);
    EXPECT_EQ(rig.persisted[0], (std::pair<std::string, std::string>{"autofire", "slow"}));
    EXPECT_TRUE(rig.pause->changes.changes.empty());
    // Leaving the cheats after changing both settings brings up no Apply question, since nothing
    // was staged.
    rig.keys("esc esc");  // back to "pause", then closed
    EXPECT_FALSE(rig.pause->dialog.open);
    EXPECT_FALSE(rig.pause->menu_open);
}

TEST(PauseSettings, ASettingPlayJsonRefusesIsPrintedAndShownInTheSaveToast) {
    struct Case {
        const char* name;
        const char* script;  // from the pause menu
        const char* key;
    };
    // The first script goes to Cheats and steps autofire, which is saved on the spot. The second
    // goes through Options to Audio, lowers the music volume and leaves both screens, so its last
    // enter answers the Apply question. Both must end in the same error line and toast.
    const Case cases[] = {
        {"autofire, saved at once", "down down down down enter down right", "autofire"},
        {"a staged change, saved on Apply", "down down down enter down enter down left esc esc enter",
         "music_volume"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PauseRig rig;
        // Set before any key is sent, because the autofire case saves while the script is still
        // running.
        rig.refused = "config: could not save setting ";
        rig.pause->routing.open_screen("pause");
        const std::uint32_t before = SDL_GetTicks();
        ::testing::internal::CaptureStderr();
        rig.keys(c.script);
        const std::string err = ::testing::internal::GetCapturedStderr();
        // The refused setting was tried once and not again.
        ASSERT_EQ(rig.persisted.size(), 1U) << err;
        EXPECT_EQ(rig.persisted[0].first, c.key);
        EXPECT_EQ(err, std::string("config: could not save setting ") + c.key + "\n");
        EXPECT_TRUE(rig.loaded.toast_shown);
        EXPECT_FALSE(rig.loaded.toast_ok);
        EXPECT_GE(rig.loaded.toast_until, before + 1500U);
        // This view points at the level's toast fields and copies nothing, so the same object also
        // shows the later quicksave's message.
        const SaveToastRef toast{&rig.loaded.toast_shown, &rig.loaded.toast_ok, &rig.loaded.toast_until,
                                 &rig.loaded.toast_load, &rig.loaded.toast_settings};
        ASSERT_TRUE(toast.active(SDL_GetTicks()));
        EXPECT_STREQ(toast.message(), "Settings not saved");
        // A later quicksave says its own result again.
        rig.run("save_game");
        EXPECT_STREQ(toast.message(), "Saved");
    }
}

TEST(PauseQuicksave, WithoutAPathTheToastSaysSoAndTheMenuCloses) {
    PauseRig rig("");
    rig.pause->routing.open_screen("pause");
    ::testing::internal::CaptureStderr();
    // Without a path the quicksave still closes the menu and still shows a toast, marked as
    // failed.
    rig.pause->quicksave();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "save: no save path configured\n");
    EXPECT_TRUE(rig.loaded.toast_shown);
    EXPECT_FALSE(rig.loaded.toast_ok);
    // SDL's clock counts up from zero, so the end of a 1500 ms toast cannot lie below 1500.
    EXPECT_GE(rig.loaded.toast_until, 1500U);
    EXPECT_FALSE(rig.pause->menu_open);
    rig.pause->quickload();
    EXPECT_EQ(rig.pause->request().kind, PauseRequestKind::none);
}

TEST(PauseQuicksave, SaveThenLoadGivesBackTheSameState) {
    PauseRig rig;
    // Moves the state away from the level's start, so a load that merely gave back a fresh level
    // would not match.
    rig.loaded.state().x += 17;
    rig.loaded.state().score = 4321;
    ::testing::internal::CaptureStderr();
    rig.pause->quicksave();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "save: game written to " + rig.options.quicksave_path + "\n");
    EXPECT_TRUE(rig.loaded.toast_ok);
    // The expected save is captured from the same state the file was written from. It has to come
    // before x is changed below.
    const SaveState saved = capture_save(rig.loaded, 1);

    // Changed after saving, so the comparison passes only if the quickload reads the file and not
    // the running state.
    rig.loaded.state().x = 5;
    rig.pause->quickload();
    ASSERT_TRUE(rig.pause->loaded_save().has_value());
    // Quickload does not put the state into the level itself: it keeps the decoded save and raises
    // a request. `menu_open` is true afterwards although this test opened no screen; a failed load
    // leaves it false.
    EXPECT_EQ(rig.pause->request().kind, PauseRequestKind::load_save);
    EXPECT_TRUE(rig.pause->menu_open);
    // Headers and snapshots are compared in their encoded form, so every field that is written to
    // a save counts.
    EXPECT_EQ(encode_header(rig.pause->loaded_save()->header), encode_header(saved.header));
    ASSERT_EQ(rig.pause->loaded_save()->current.size(), saved.current.size());
    for (std::size_t i = 0; i < saved.current.size(); ++i) {
        formats::Bytes got;
        formats::Bytes want;
        encode_snapshot(rig.pause->loaded_save()->current[i], got);
        encode_snapshot(saved.current[i], want);
        EXPECT_EQ(got, want) << i;
    }
    EXPECT_EQ(rig.pause->loaded_save()->stored.size(), saved.stored.size());
}

TEST(PauseQuicksave, AFailedQuickloadChangesNothingButShowsLoadFailed) {
    struct Case {
        const char* name;
        const char* save;      // the quicksave file's name; empty: no path configured
        const char* contents;  // written unless null
        const char* reason;    // the start of what standard error says
    };
    // The reason is matched as the start of the error text. "missing" has an empty reason, which
    // means that nothing may be printed at all, while the other two cases must print something.
    for (const Case& c : {Case{"no path", "", nullptr, "save: no save path configured\n"},
                          Case{"missing", "missing.sav", nullptr, ""},
                          Case{"damaged", "quicksave.sav", "not a save", "save: cannot load "}}) {
        SCOPED_TRACE(c.name);
        PauseRig rig(c.save);
        if (c.contents != nullptr) {
            const std::string text = c.contents;
            quorlix::test::write_file(rig.options.quicksave_path,
                                      std::vector<std::uint8_t>(text.begin(), text.end()));
        }
        const int x = rig.loaded.state().x;
        const std::uint32_t before = SDL_GetTicks();
        ::testing::internal::CaptureStderr();
        rig.pause->quickload();
        const std::string err = ::testing::internal::GetCapturedStderr();
        // `rfind` with position 0 only tests whether the text starts with the reason. An empty
        // reason matches any text, so the next check is the one that holds the "missing" case to
        // silence.
        EXPECT_EQ(err.rfind(c.reason, 0), 0U) << err;
        EXPECT_EQ(err.empty(), *c.reason == '\0') << err;
        EXPECT_FALSE(rig.pause->loaded_save().has_value());
        EXPECT_EQ(rig.pause->request().kind, PauseRequestKind::none);
        EXPECT_FALSE(rig.pause->menu_open);
        EXPECT_EQ(rig.loaded.state().x, x);
        EXPECT_TRUE(rig.loaded.toast_shown);
        EXPECT_FALSE(rig.loaded.toast_ok);
        EXPECT_TRUE(rig.loaded.toast_load);
        EXPECT_GE(rig.loaded.toast_until, before + 1500U);
        // Together with the line above this brackets the toast's end: if the clock read 100 before
        // the load and 120 now, the end must lie between 1600 and 1620.
        EXPECT_LE(rig.loaded.toast_until, SDL_GetTicks() + 1500U);
    }

    // A save afterwards reports itself again, not the load.
    PauseRig rig("missing.sav");
    // Fails because the file does not exist yet, which marks the toast as a load's. The quicksave
    // below then writes that same file and must clear the mark.
    rig.pause->quickload();
    ::testing::internal::CaptureStderr();
    rig.pause->quicksave();
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(rig.loaded.toast_ok);
    EXPECT_FALSE(rig.loaded.toast_load);
}

TEST(PauseFlow, ARenderScaleApplyRequestsARebuildAndTheNextVisitClassifiesAgainstIt) {
    // The options go in through the constructor so that the service is built with scale 2 as the
    // running one; the steps below depend on that.
    GameOptions start;
    start.enhanced = true;
    start.hd_profile = "xbrz";
    start.render_scale = 2;
    PauseRig rig("quicksave.sav", start);
    rig.pause->routing.open_screen("pause");
    rig.keys("down down down enter");  // Options
    rig.keys("down down enter");       // Video
    ASSERT_EQ(rig.pause->menu.current_screen(), "video");
    rig.keys("down down right");  // Render scale 2 -> 3
    rig.keys("esc esc");          // leave the options: "Apply changes?"
    ASSERT_TRUE(rig.pause->dialog.open);
    EXPECT_EQ(rig.pause->dialog.footer, "Apply settings now.");
    rig.keys("enter");  // Apply
    // Apply does not rebuild anything itself: it raises the flag and leaves the wanted settings in
    // `staged` for the loop to pick up.
    EXPECT_TRUE(rig.rebuild_requested);
    EXPECT_EQ(rig.staged.render_scale, 3);

    // The loop rebuilt: the options now run at scale 3.
    rig.options.render_scale = 3;
    rig.rebuild_requested = false;
    // Makes the service take the options as they now run for its committed settings. Without it,
    // later changes would still be measured against scale 2.
    rig.pause->pipeline_changed();
    EXPECT_EQ(rig.pause->bindings.committed.render_scale, 3);
    // The two values have changed places: 3 is what now runs, so choosing it needs no rebuild,
    // while going back to 2 does.
    EXPECT_EQ(classify_staged(rig.pause->bindings, rig.pause->changes, "render_scale", "3"),
              ApplyTier::next_launch);
    EXPECT_EQ(classify_staged(rig.pause->bindings, rig.pause->changes, "render_scale", "2"),
              ApplyTier::rebuild);
}

TEST(PauseFlow, ANextLaunchOnlyApplySaysSoAndRequestsNothing) {
    PauseRig rig;
    rig.pause->routing.open_screen("pause");
    rig.keys("down down down enter down enter");  // Options, Audio
    const std::string screen = rig.pause->menu.current_screen();
    ASSERT_EQ(screen, "audio");
    // The sound card row changes the music device and SFX backend, which
    // the pause applies by rebuilding; the advanced screen's MIDI port waits
    // for the next launch.
    SettingsSession& changes = rig.pause->changes;
    // The port is staged through the bindings, not by keys, because its row is on another screen
    // than the one open here. Leaving the options still finds the change.
    rig.pause->bindings.stage("midi_port", "7");
    ASSERT_EQ(changes.changes.size(), 1U);
    rig.keys("esc esc");
    ASSERT_TRUE(rig.pause->dialog.open);
    // Nothing is saved yet: the footer says only when it takes effect.
    EXPECT_EQ(rig.pause->dialog.footer, "Takes effect on next launch.");
    EXPECT_TRUE(rig.persisted.empty());
    rig.keys("enter");
    EXPECT_FALSE(rig.rebuild_requested);
    // Once saved, the menu says so where the player is looking.
    EXPECT_EQ(rig.persisted, (std::vector<std::pair<std::string, std::string>>{{"midi_port", "7"}}));
    // Applying leads back to the pause menu and leaves it open, so the notice has a screen to
    // appear on.
    EXPECT_EQ(rig.pause->menu.current_screen(), "pause");
    EXPECT_EQ(rig.pause->menu.notice.text, "Saved - takes effect on next launch.");
    EXPECT_FALSE(rig.pause->menu.notice.failed);
}

// A setting play.json refuses, the Style among them, is said in the pause
// menu itself and stays there however long the player looks, through the
// rebuild a Style change asks for; the menu opened anew starts without it.
TEST(PauseFlow, ASettingNotSavedIsSaidInTheMenuUntilItIsOpenedAnew) {
    struct Case {
        const char* name;
        const char* script;  // from the pause menu
        bool rebuild;
    };
    // Each script ends by leaving the settings screens. The style and music volume changes are
    // staged and wait for the Apply question; autofire has already been tried by then. Only the
    // style asks for a rebuild.
    const Case cases[] = {
        {"style", "down down down enter right esc", true},
        {"autofire, saved at once", "down down down down enter down right esc", false},
        {"music volume", "down down down enter down enter down left esc esc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PauseRig rig;
        rig.refused = "config: could not save setting ";
        rig.pause->routing.open_screen("pause");
        ::testing::internal::CaptureStderr();
        rig.keys(c.script);
        // Autofire raises no question, and an enter sent without one would press a row of the
        // pause menu instead.
        if (rig.pause->dialog.open) rig.keys("enter");
        ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(rig.persisted.empty());
        EXPECT_EQ(rig.rebuild_requested, c.rebuild);
        // The level loop's rebuild starts the level's data anew; the menu stays.
        rig.loaded.toast_shown = false;
        EXPECT_TRUE(rig.pause->menu_open);
        EXPECT_EQ(rig.pause->menu.current_screen(), "pause");
        EXPECT_EQ(rig.pause->menu.notice.text, "Settings not saved");
        EXPECT_TRUE(rig.pause->menu.notice.failed);
        // Moving the cursor away and back must not clear the notice; it also ends on the row where
        // it began.
        rig.keys("down up down up");
        EXPECT_EQ(rig.pause->menu.notice.text, "Settings not saved");
        rig.keys("esc");
        EXPECT_FALSE(rig.pause->menu_open);
        // Opening the screen is what clears the notice.
        rig.pause->routing.open_screen("pause");
        EXPECT_EQ(rig.pause->menu.notice.text, "");
    }
}

}  // namespace
}  // namespace quorlix::presentation
