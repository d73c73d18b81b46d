#include "presentation/play/game_sequence.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace quorlix::presentation {
namespace {

// What a scripted level does when it is played.
struct Outcome {
    std::uint32_t code = 0;  // a level result, or a boss word
    int warp = 0;            // with result 6
    int save_level = 0;      // with result 5: a save of this display level (0: none)
    CarriedState end{0, 0};  // what the level leaves in `carried`; lives 0 keeps them
};

struct Case {
    const char* name;
    int start_level;  // after `first_display_level`
    SequenceFlags flags;
    std::vector<Outcome> outcomes;  // consumed by the platform and boss levels in order
    std::string log;  // P<level>[s: with a save]/<internal>:<lives>, B<internal>:<lives>, T title,
                      // A logical size restored, O game over, W win ending
    int status;
    int title_visits = 0;  // title visits that start a game; the next one quits
};

std::string play(const Case& c, SequenceState& state, int& status) {
    std::deque<Outcome> outcomes(c.outcomes.begin(), c.outcomes.end());
    std::string log;
    int titles = 0;
    const auto note = [&](const std::string& s) { log += (log.empty() ? "" : " ") + s; };
    const auto next = [&] {
        Outcome o = outcomes.empty() ? Outcome{} : outcomes.front();
        if (!outcomes.empty()) outcomes.pop_front();
        return o;
    };
    SequenceRunners run;
    run.title = [&](SequenceState& s) {
        note("T");
        if (++titles > c.title_visits) s.quit = true;
    };
    run.platform = [&](int level, int internal, CarriedState& carried, const std::optional<SaveState>& save,
                       std::optional<SaveState>& loaded, int& warp) {
        note("P" + std::to_string(level) + (save ? "s" : "") + "/" + std::to_string(internal) + ":" +
             std::to_string(carried.lives));
        const Outcome o = next();
        if (o.end.lives != 0) carried = o.end;
        warp = o.warp;
        if (o.save_level != 0) {
            loaded.emplace();
            loaded->header.display_level = o.save_level;
            loaded->header.player.lives = 7;
            loaded->header.score = 1234;
        }
        return static_cast<int>(o.code);
    };
    run.boss = [&](int internal, CarriedState& carried) {
        note("B" + std::to_string(internal) + ":" + std::to_string(carried.lives));
        return next().code;
    };
    run.restore_logical_size = [&] { note("A"); };
    run.game_over_screen = [&](bool&) { note("O"); };
    run.win_ending = [&](bool&) { note("W"); };
    state.level = c.start_level;
    status = play_game_sequence(state, c.flags, run);
    return log;
}

constexpr SequenceFlags kPlayer{};
constexpr SequenceFlags kAutomated{true, false, false, false, false};
constexpr SequenceFlags kStopAfterLevel{false, true, false, false, false};
constexpr SequenceFlags kReplay{false, false, true, false, false};
constexpr SequenceFlags kRecord{false, false, false, true, false};
constexpr SequenceFlags kGod{false, false, false, false, true};
constexpr SequenceFlags kGodReplay{false, false, true, false, true};

constexpr std::uint32_t kWon = boss_result::kAdvance;

TEST(GameSequence, ResultsOfLevelsDecideWhatComesNext) {
    const std::vector<Case> cases = {
        // Level results in a player's run; the title quits when it comes.
        {"done, then the next level", 1, kPlayer, {{0}, {kWon}, {2}}, "P1/1:3 B2:3 P3/5:3 A T A", 0},
        {"game over: its screen, then the title", 1, kPlayer, {{1}}, "P1/1:3 A O T A", 0},
        {"stopped: no screen", 3, kPlayer, {{2}}, "P3/5:3 A T A", 0},
        {"quit ends the run", 1, kPlayer, {{3}}, "P1/1:3 A", 0},
        {"restart plays the level again", 1, kPlayer, {{4}, {3}}, "P1/1:3 P1/1:3 A", 0},
        {"a loaded save plays its level with the save", 1, kPlayer, {{5, 0, 5}, {3}}, "P1/1:3 P5s/3:7 A", 0},
        {"a load result without a save fails quietly", 1, kPlayer, {{5}}, "P1/1:3 A T A", 0},
        {"warp to a platform level", 1, kPlayer, {{6, 7}, {3}}, "P1/1:3 P7/7:3 A", 0},
        {"warp to a boss level", 1, kPlayer, {{6, 4}, {kWon}, {3}}, "P1/1:3 B4:3 P5/3:3 A", 0},
        {"warp outside 1-7 fails quietly", 1, kPlayer, {{6, 8}}, "P1/1:3 A T A", 0},
        {"warp to 0 fails quietly", 1, kPlayer, {{6, 0}}, "P1/1:3 A T A", 0},
        {"an unknown result fails quietly", 1, kPlayer, {{9}}, "P1/1:3 A T A", 0},
        {"the last level won shows the win ending", 7, kPlayer, {{0}}, "P7/7:3 A W T A", 0},
        {"the title starts a game at level 1", 0, kPlayer, {{3}}, "T P1/1:3 A", 0, 1},
        // Boss words, tested quit, restart, stop, advance in that order.
        {"boss quit ends the run", 2, kPlayer, {{boss_result::kQuit | boss_result::kStop}}, "B2:3 A", 0},
        {"boss restart fights again",
         2,
         kPlayer,
         {{boss_result::kRestart | kWon}, {kWon}, {3}},
         "B2:3 B2:3 P3/5:3 A",
         0},
        {"boss stopped shows game over", 2, kPlayer, {{boss_result::kStop | kWon}}, "B2:3 A O T A", 0},
        {"boss lost shows game over", 4, kPlayer, {{0}}, "B4:3 A O T A", 0},
        // Scripted runs end after their first sequence.
        {"automated: platform game over exits 1, no screen", 1, kAutomated, {{1}}, "P1/1:3 A", 1},
        {"automated: a completed level ends the run", 1, kAutomated, {{0}}, "P1/1:3 A", 0},
        {"automated: a lost boss fight advances, which ends the run", 2, kAutomated, {{0}}, "B2:3 A", 0},
        {"automated: a stopped boss fight, no screen", 6, kAutomated, {{boss_result::kStop}}, "B6:3 A", 0},
        {"automated: an unknown result exits 1", 1, kAutomated, {{7}}, "P1/1:3 A", 1},
        {"automated: a capture file that cannot be opened exits 1", 1, kAutomated, {{-1U}}, "P1/1:3 A", 1},
        {"stop after level: the first completed level ends the run",
         1,
         kStopAfterLevel,
         {{0}},
         "P1/1:3 A",
         0},
        {"stop after level: a restart is no completion",
         1,
         kStopAfterLevel,
         {{4}, {0}},
         "P1/1:3 P1/1:3 A",
         0},
        {"record: the first completed level ends the run", 3, kRecord, {{0}}, "P3/5:3 A", 0},
        {"replay: plays on after a level, ends after the sequence",
         1,
         kReplay,
         {{0}, {kWon}, {2}},
         "P1/1:3 B2:3 P3/5:3 A",
         0},
        {"replay: game over shows its screen and exits 1", 1, kReplay, {{1}}, "P1/1:3 A O", 1},
        // Level 8 goes to the win ending at once, then the title.
        {"level 8: the win ending, then the title", 8, kPlayer, {}, "A W T A", 0},
        {"level 8 automated: nothing", 8, kAutomated, {}, "A", 0},
        // God mode gives a boss fight 99 lives, unless a replay plays.
        {"god: 99 lives in boss fights", 2, kGod, {{kWon}, {3}}, "B2:99 P3/5:99 A", 0},
        {"god with a replay: lives as carried", 2, kGodReplay, {{kWon}, {3}}, "B2:3 P3/5:3 A", 0},
    };
    for (const Case& c : cases) {
        SequenceState state;
        int status = -1;
        const std::string log = play(c, state, status);
        EXPECT_EQ(log, c.log) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
    }
}

TEST(GameSequence, CarriedStateFlowsThroughLevelsAndANewGameStartsFresh) {
    Case c{"carried", 1, kPlayer, {{0, 0, 0, {5, 700}}, {kWon}, {1}}, "", 0};
    c.outcomes[2].end = {1, 900};
    SequenceState state;
    int status = -1;
    EXPECT_EQ(play(c, state, status), "P1/1:3 B2:5 P3/5:5 A O T A");
    // The title quit the run after the game over: a new game was set up first.
    EXPECT_EQ(state.carried, CarriedState{});
    EXPECT_EQ(status, 0);

    Case save{"save", 1, kPlayer, {{5, 0, 3}, {3}}, "", 0};
    SequenceState saved;
    EXPECT_EQ(play(save, saved, status), "P1/1:3 P3s/5:7 A");
    EXPECT_EQ(saved.carried, (CarriedState{7, 1234}));
    EXPECT_FALSE(saved.pending) << "the save is consumed by the level it was applied to";
}

TEST(GameSequence, ClosingTheWindowOnAnEndScreenEndsTheRunInsteadOfGoingToTheTitle) {
    for (const int start : {1, 8}) {
        SequenceState state;
        state.level = start;
        std::string log;
        SequenceRunners run;
        run.title = [&](SequenceState& s) {
            log += "T";
            s.quit = true;
        };
        run.platform = [&](int, int, CarriedState&, const std::optional<SaveState>&,
                           std::optional<SaveState>&, int&) { return level_result::kGameOver; };
        run.game_over_screen = [&](bool& quit) {
            log += "O";
            quit = true;
        };
        run.win_ending = [&](bool& quit) {
            log += "W";
            quit = true;
        };
        const int status = play_game_sequence(state, kPlayer, run);
        EXPECT_EQ(log, start == 1 ? "O" : "W") << start;
        EXPECT_EQ(status, start == 1 ? 1 : 0) << start;
        EXPECT_TRUE(state.quit);
    }
}

TEST(GameSequence, TitleSaveGoesToTheFirstPlatformLevelOnly) {
    SequenceState state;
    state.title_save.emplace();
    state.level = 1;
    std::vector<bool> saves;
    SequenceRunners run;
    run.platform = [&](int, int, CarriedState&, const std::optional<SaveState>& save,
                       std::optional<SaveState>&, int&) {
        saves.push_back(save.has_value());
        return saves.size() < 3 ? level_result::kRestart : level_result::kQuit;
    };
    run.boss = [](int, CarriedState&) { return kWon; };
    EXPECT_EQ(play_game_sequence(state, kPlayer, run), 0);
    EXPECT_EQ(saves, (std::vector<bool>{true, false, false}));
}

TEST(GameSequence, FirstDisplayLevelOfTheStartOption) {
    struct Row {
        int start;
        bool skip_title;
        int level;
    };
    const Row rows[] = {
        {0, false, 0}, {0, true, 1},  {1, false, 1},  {7, true, 7},  {8, false, 8},
        {8, true, 8},  {9, false, 1}, {-1, false, 1}, {-1, true, 1}, {2147483647, false, 1},
    };
    for (const Row& r : rows) EXPECT_EQ(first_display_level(r.start, r.skip_title), r.level) << r.start;
}

}  // namespace
}  // namespace quorlix::presentation
