#include "presentation/play/boss_level.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/rng.h"
#include "presentation/boss/boss_fight.h"
#include "presentation/input/input_devices.h"
#include "presentation/input/replay.h"
#include "presentation/ui/session_link.h"
#include "systems/boss_harness.h"
#include "tests/presentation/boss/level_two_player.h"
#include "tests/presentation/play/fake_session.h"
#include "tests/support/fixture_game.h"
#include "tests/support/png_io.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace quorlix::presentation {
namespace {

namespace fs = std::filesystem;

const fs::path& fixture_folder() {
    static const std::unique_ptr<test::TempDir> dir = [] {
        auto d = std::make_unique<test::TempDir>();
        test::write_fixture_game(d->path());
        return d;
    }();
    return dir->path();
}

std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// A hidden window on the test video driver with a software renderer, and an
// unthrottled run, as the game session sets them up for a scripted run.
class BossLevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window_.window = SDL_CreateWindow("boss", 0, 0, 320, 200, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_.window, nullptr) << SDL_GetError();
        window_.renderer = SDL_CreateRenderer(window_.window, -1, SDL_RENDERER_SOFTWARE);
        ASSERT_NE(window_.renderer, nullptr) << SDL_GetError();
        pipe_.on_rebuild = [this](const DisplaySettings& settings, const std::string* aspect) {
            return rebuild_ && rebuild_(settings, aspect);
        };
        options_.game_dir = fixture_folder().string();
        options_.sfx_backend = "none";
        options_.music_device = "none";
    }
    void TearDown() override {
        if (window_.renderer != nullptr) SDL_DestroyRenderer(window_.renderer);
        if (window_.window != nullptr) SDL_DestroyWindow(window_.window);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    PlayResult run(int level, std::function<void(int)> before_pass = {},
                   const BossInputHook& input_hook = {}) {
        CarriedState carried{.lives = lives_, .score = score_};
        options_.dev = read_dev_switches();  // as start-up reads them, after the test set its own
        options_.unthrottled = true;
        const PlayResult result =
            run_boss_level(options_, level, carried, pipe_, input_, before_pass, input_hook).result;
        lives_ = carried.lives;
        score_ = carried.score;
        rng_after_ = carried.rng;
        return result;
    }

    GameOptions options_;
    int lives_ = 3;
    std::int64_t score_ = 0;
    core::Rng rng_after_;  // the game's generator as the last fight left it
    test::TempDir out_;
    std::function<bool(const DisplaySettings&, const std::string*)> rebuild_;

private:
    ScaledWindow window_;
    std::unique_ptr<SdlAudio> audio_;  // none: the fights are silent
    RenderServices services_;
    FakeSession pipe_{window_, audio_, services_};
    InputDevices input_;
};

TEST_F(BossLevelTest, AHundredTickRunWritesAHundredTraceLinesOnEveryArena) {
    for (int level : {2, 4, 6}) {
        options_.play_frames = 100;
        options_.trace = (out_ / ("trace" + std::to_string(level) + ".jsonl")).string();
        EXPECT_EQ(run(level), PlayResult::kLost) << level;
        const std::string first = read_text(options_.trace);
        const std::vector<std::string> lines = lines_of(first);
        ASSERT_EQ(lines.size(), 100U) << level;
        EXPECT_EQ(lines[0].rfind("{\"frame\":0,\"screen\":0,\"player_x\":", 0), 0U) << lines[0];
        EXPECT_NE(lines[99].find("\"frame\":99,"), std::string::npos);
        EXPECT_NE(lines[99].find("\"energy\":317,\"lives\":3,\"score\":0,"), std::string::npos) << lines[99];
        // The same run again gives the same bytes.
        EXPECT_EQ(run(level), PlayResult::kLost);
        EXPECT_EQ(read_text(options_.trace), first) << level;
    }
    EXPECT_EQ(lives_, 3);
}

TEST_F(BossLevelTest, ForcedWinAfterTheFirstTickRunsTheTally) {
    const test::ScopedEnv win("QUORLIX_FORCE_WIN", "0");
    options_.play_frames = 100;
    options_.trace = (out_ / "win.jsonl").string();
    EXPECT_EQ(run(6), PlayResult::kDone);
    EXPECT_EQ(lines_of(read_text(options_.trace)).size(), 1U);
    // The tally: a bonus of 500 counted 20 points a step, then 1000 a life.
    EXPECT_EQ(score_, 8000);
    EXPECT_EQ(lives_, 3);
}

TEST_F(BossLevelTest, ForcedWinWithTheVictoryScenes) {
    const test::ScopedEnv win("QUORLIX_FORCE_WIN", "3");
    for (int level : {2, 4, 6}) {
        score_ = 100;
        EXPECT_EQ(run(level), PlayResult::kDone) << level;
        EXPECT_EQ(score_, 8100) << level;
    }
}

TEST_F(BossLevelTest, ClosingTheWindowStillPlaysThatTick) {
    options_.trace = (out_ / "quit.jsonl").string();
    const PlayResult word = run(4, [](int tick) {
        if (tick != 3) return;
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    });
    EXPECT_EQ(word, PlayResult::kQuit);
    EXPECT_EQ(lines_of(read_text(options_.trace)).size(), 4U);
}

// The fight's pause menu driven by the menu script, one token a pass from
// the first: "PAUSED" holds Resume, Options, Restart Fight and Quit; its
// "QUIT" screen Quit to Title, Exit Game and Back; questions open on No.
TEST_F(BossLevelTest, ThePauseMenuResumesRestartsOrQuits) {
    struct Case {
        const char* script;
        PlayResult word;
        int passes;
        std::size_t ticks;
    };
    const Case cases[] = {
        {"wait esc enter wait wait", PlayResult::kLost, 6, 4},  // Resume: the fight goes on
        {"wait esc down down enter wait", PlayResult::kRestart, 5, 2},
        {"wait esc down down down enter enter enter wait", PlayResult::kLost, 10, 1},  // No: still paused
        {"wait esc down down down enter enter left enter wait", PlayResult::kLost, 9, 2},
        {"wait esc down down down enter down enter left enter wait", PlayResult::kQuit, 10, 2},
    };
    for (const Case& c : cases) {
        const test::ScopedEnv script("QUORLIX_MENU_SCRIPT", c.script);
        options_.trace = (out_ / "pause.jsonl").string();
        int passes = 0;
        EXPECT_EQ(run(2, [&passes](int) { ++passes; }), c.word) << c.script;
        EXPECT_EQ(passes, c.passes) << c.script;
        EXPECT_EQ(lines_of(read_text(options_.trace)).size(), c.ticks) << c.script;
    }
}

// A "shot" token saves the picture of its pass, in the fight and paused alike.
TEST_F(BossLevelTest, ScriptShotsAreSavedInTheFightAndPaused) {
    const test::ScopedEnv folder("QUORLIX_MENU_SCRIPT_DIR", out_.path().string());
    const test::ScopedEnv script("QUORLIX_MENU_SCRIPT", "wait shot esc shot");
    EXPECT_EQ(run(2), PlayResult::kLost);
    const std::optional<test::RgbaImage> fighting = test::read_png(out_ / "000.png");
    const std::optional<test::RgbaImage> paused = test::read_png(out_ / "001.png");
    ASSERT_TRUE(fighting.has_value());
    ASSERT_TRUE(paused.has_value());
    EXPECT_NE(fighting->pixels, paused->pixels);  // the pause menu over the frozen fight
}

// A render scale applied from the pause rebuilds the display in place: the
// fight goes on from where it stood, and its frame after the rebuild is the
// frame of a fight that ran at the new scale from the start.
TEST_F(BossLevelTest, ARenderScaleAppliedFromThePauseRebuildsInPlace) {
    const test::ScopedEnv presented("QUORLIX_REAL_SHOT", "1");
    options_.enhanced = true;
    options_.hd_profile = "retro";
    options_.render_scale = 3;
    options_.play_shot_frame = 12;
    options_.play_shot = (out_ / "straight.png").string();
    options_.trace = (out_ / "straight.jsonl").string();
    EXPECT_EQ(run(2), PlayResult::kLost);

    options_.render_scale = 2;
    int rebuilds = 0;
    rebuild_ = [this, &rebuilds](const DisplaySettings& settings, const std::string* aspect) {
        options_.enhanced = settings.enhanced;
        options_.hd_profile = settings.hd_profile;
        options_.render_scale = settings.render_scale;
        if (aspect != nullptr) options_.aspect = *aspect;
        ++rebuilds;
        return true;
    };
    // Five ticks, then Options > Video > Render scale 2 -> 3, Apply, and Back to the fight.
    std::string tokens =
        "wait wait wait wait wait esc down enter down down enter down down right esc esc enter esc";
    for (int i = 0; i < 12; ++i) tokens += " wait";
    const test::ScopedEnv script("QUORLIX_MENU_SCRIPT", tokens);
    options_.play_shot = (out_ / "rebuilt.png").string();
    options_.trace = (out_ / "rebuilt.jsonl").string();
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(2), PlayResult::kLost);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(options_.render_scale, 3);
    EXPECT_NE(err.find("display: rebuilt in place at scale 3 ("), std::string::npos) << err;
    EXPECT_EQ(err.find("audio reopened"), std::string::npos) << err;
    EXPECT_EQ(read_text(out_ / "rebuilt.jsonl"), read_text(out_ / "straight.jsonl"));
    const std::optional<test::RgbaImage> straight = test::read_png(out_ / "straight.png");
    const std::optional<test::RgbaImage> rebuilt = test::read_png(out_ / "rebuilt.png");
    ASSERT_TRUE(straight.has_value());
    ASSERT_TRUE(rebuilt.has_value());
    EXPECT_TRUE(rebuilt->pixels == straight->pixels);
}

TEST_F(BossLevelTest, NoLivesLeftEndsTheFightLost) {
    lives_ = -1;
    options_.trace = (out_ / "lost.jsonl").string();
    EXPECT_EQ(run(2), PlayResult::kLost);
    EXPECT_EQ(lines_of(read_text(options_.trace)).size(), 1U);
    EXPECT_EQ(lives_, -1);
}

TEST_F(BossLevelTest, AnArenaThatCannotLoadStopsTheSequence) {
    options_.game_dir = out_.path().string();  // no game files
    score_ = 40;
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(2), PlayResult::kCannotRun);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("boss: could not load arena assets\n"),
              std::string::npos);
    EXPECT_EQ(score_, 40);
}

TEST_F(BossLevelTest, TheForcedRideOffEndsLevelFourWon) {
    const test::ScopedEnv rideoff("QUORLIX_FORCE_L4_RIDEOFF", "45");
    options_.play_frames = 1000;
    EXPECT_EQ(run(4), PlayResult::kDone);
}

// A replayed run recorded again replays to the same trace.
TEST_F(BossLevelTest, RecordedInputsReplayToTheSameTrace) {
    const fs::path script = out_ / "script.jsonl";
    {
        InputRecorder rec;
        rec.file.reset(std::fopen(script.c_str(), "wb"));
        ASSERT_TRUE(rec.file);
        const std::vector<core::BossInputs> inputs = test_boss::level_two_win(3);
        for (std::size_t t = 1; t < 90; ++t) {
            const core::BossInputs& in = inputs[t];
            rec.record(static_cast<std::int32_t>(t),
                       core::FrameInputs{in.left, in.right, in.up, 0, in.attack, 0});
        }
    }
    options_.replay = script.string();
    options_.record_inputs = (out_ / "recorded.jsonl").string();
    options_.trace = (out_ / "first.jsonl").string();
    EXPECT_EQ(run(2), PlayResult::kLost);  // the replay ran out
    options_.replay = options_.record_inputs;
    options_.record_inputs.clear();
    options_.trace = (out_ / "second.jsonl").string();
    EXPECT_EQ(run(2), PlayResult::kLost);
    const std::string first = read_text(out_ / "first.jsonl");
    EXPECT_GT(lines_of(first).size(), 90U);
    EXPECT_EQ(read_text(out_ / "second.jsonl"), first);
}

// One fight both ways: the game's loop played by the scripted winner, and
// the headless harness fed the same inputs. At the start of every tick the
// fight and the random generator's position agree, with and without smooth
// sub-frames (which keep the previous positions).
TEST_F(BossLevelTest, TheGameAndTheHarnessPlayTheSameFightTickByTick) {
    const std::vector<core::BossInputs> win = test_boss::level_two_win(lives_);
    ASSERT_FALSE(win.empty());
    for (const bool smooth : {false, true}) {
        SCOPED_TRACE(smooth ? "smooth" : "plain");
        options_.smooth_motion = smooth;
        lives_ = 3;
        score_ = 0;  // the first fight's tally counted into it
        struct Seen {
            BossFight fight;
            std::uint32_t rng;
        };
        std::vector<Seen> game;
        // The loop asks from tick 1 on, each time with the fight the tick starts from.
        const BossInputHook hook = [&](const systems::BossRun& run, core::BossInputs& in) {
            game.push_back({run.fight(), run.rng().state});
            const std::size_t tick = game.size();
            in = tick < win.size() ? win[tick] : core::BossInputs{};
        };
        EXPECT_EQ(run(2, {}, hook), PlayResult::kDone);
        const std::uint32_t rng_after_game = rng_after_.state;
        ASSERT_EQ(game.size() + 1, win.size());

        systems::BossHarness h = systems::make_boss_harness(2, 3, 0, smooth);
        for (std::size_t t = 0; t < win.size(); ++t) {
            if (t > 0) {
                const Seen& seen = game[t - 1];
                ASSERT_TRUE(h.fight() == seen.fight) << "tick " << t;
                ASSERT_EQ(h.rng().state, seen.rng) << "tick " << t;
            }
            const systems::BossHarnessTick report = systems::boss_harness_tick(h, win[t]);
            EXPECT_EQ(report.won, t + 1 == win.size()) << t;
        }
        EXPECT_EQ(h.rng().state, rng_after_game);
        EXPECT_EQ(h.fight().l2.energy, core::kBossEnergyBeaten);
    }
}

fs::path level_two_replay() {
    return fs::path(QUORLIX_SOURCE_DIR) / "tests/presentation/golden/boss_level2_win.jsonl";
}

// The checked-in replay is what the scripted player plays.
TEST(BossLevelTwoReplay, TheCheckedInReplayIsTheScriptedPlayersWin) {
    const std::vector<core::BossInputs> inputs = test_boss::level_two_win(3);
    ASSERT_FALSE(inputs.empty());
    test::TempDir dir;
    const fs::path made = dir / "made.jsonl";
    {
        InputRecorder rec;
        rec.file.reset(std::fopen(made.c_str(), "wb"));
        ASSERT_TRUE(rec.file);
        for (std::size_t t = 1; t < inputs.size(); ++t) {
            const core::BossInputs& in = inputs[t];
            rec.record(static_cast<std::int32_t>(t),
                       core::FrameInputs{in.left, in.right, in.up, 0, in.attack, 0});
        }
    }
    if (const char* update = std::getenv("QUORLIX_UPDATE_GOLDENS");
        update != nullptr && std::string(update) == "1") {
        fs::copy_file(made, level_two_replay(), fs::copy_options::overwrite_existing);
    }
    EXPECT_EQ(read_text(made), read_text(level_two_replay()));
}

TEST_F(BossLevelTest, LevelTwoIsWonByPlayFromTheCheckedInReplay) {
    options_.replay = level_two_replay().string();
    options_.trace = (out_ / "play.jsonl").string();
    EXPECT_EQ(run(2), PlayResult::kDone);
    const std::vector<std::string> lines = lines_of(read_text(options_.trace));
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("\"energy\":272,"), std::string::npos) << lines.back();
    EXPECT_EQ(lives_, 3);
    EXPECT_EQ(score_, 8000);
}

// The first frame of each arena in the classic look, as `--play-shot` saves it.
TEST_F(BossLevelTest, FirstFramesOfTheThreeArenas) {
    for (int level : {2, 4, 6}) {
        options_.play_shot = (out_ / ("arena" + std::to_string(level) + ".png")).string();
        options_.play_shot_frame = 1;
        EXPECT_EQ(run(level), PlayResult::kLost);
        const std::optional<test::RgbaImage> shot = test::read_png(options_.play_shot);
        ASSERT_TRUE(shot.has_value()) << level;
        EXPECT_EQ(shot->width, 320);
        EXPECT_EQ(shot->height, 200);
        EXPECT_EQ(
            test::compare_with_golden(
                test::golden_path("presentation", "boss_arena" + std::to_string(level) + "_classic.png"),
                *shot),
            "")
            << level;
    }
}

}  // namespace
}  // namespace quorlix::presentation
