/*
 * Runs play_game_sequence with scripted runners in place of real levels and checks which of them
 * it calls, in what order and with what status it ends. play() turns a Case's outcomes into
 * runners that add a mark to a log and hand back the next outcome; the tests compare that log as
 * text and then look at what is left in the SequenceState. Two tests set runners of their own, for
 * a window closed on an end screen and for a save waiting in title_save. The start option's
 * first_display_level is checked apart, without runners.
 */
#include "presentation/play/game_sequence.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace quorlix::presentation {
namespace {

// What a scripted level does when it is played.
struct Outcome {
    // The defaults also serve a level beyond the end of the script: it counts as done and leaves
    // `carried` alone, so an unexpected extra level shows up in the log.
    PlayResult result = PlayResult::kDone;
    int warp = 0;            // with kWarp
    int save_level = 0;      // with kSaveLoaded: a save of this display level (0: none)
    CarriedState end{0, 0};  // what the level leaves in `carried`; lives 0 keeps them
};

// The rows below fill this by position, so a new field belongs at the end with a default, as
// title_visits has.
struct Case {
    const char* name;
    int start_level;  // after `first_display_level`
    SequenceFlags flags;
    std::vector<Outcome> outcomes;  // consumed by the platform and boss levels in order
    // For example "P5s/3:7" is display level 5 started with a save, run as internal level 3 with 7
    // lives. Display 3 runs internal 5 and display 5 internal 3; the other levels played here keep
    // their number.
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
    // Sets no level, so the level 1 after a start at 0 is the sequence's own choice. With
    // title_visits 1 the first visit starts a game (1 > 1 is false) and the second quits.
    run.title = [&](SequenceState& s) {
        note("T");
        if (++titles > c.title_visits) s.quit = true;
    };
    run.platform = [&](int level, int internal, CarriedState& carried, const std::optional<SaveState>& save) {
        // Noted before `carried` changes, so the log shows the lives the level was given, not
        // those it leaves.
        note("P" + std::to_string(level) + (save ? "s" : "") + "/" + std::to_string(internal) + ":" +
             std::to_string(carried.lives));
        const Outcome o = next();
        if (o.end.lives != 0) carried = o.end;
        // `loaded` stays empty when save_level is 0, which is how the cases make a load result
        // without a save.
        PlayOutcome out{o.result, std::nullopt, o.warp,
                        o.result == PlayResult::kCannotRun ? "no data\n" : ""};
        if (o.save_level != 0) {
            out.loaded.emplace();
            out.loaded->header.display_level = o.save_level;
            out.loaded->header.player.lives = 7;
            out.loaded->header.score = 1234;
        }
        return out;
    };
    // Of its outcome a fight uses the result alone. Its failure text differs from a platform
    // level's, so a test can tell which of the two reached state.failure.
    run.boss = [&](int internal, CarriedState& carried) {
        note("B" + std::to_string(internal) + ":" + std::to_string(carried.lives));
        const PlayResult result = next().result;
        return PlayOutcome{result, std::nullopt, 0, result == PlayResult::kCannotRun ? "no arena\n" : ""};
    };
    // In the expected logs this A comes after a chain of levels and before the O or W, so the end
    // screens find the logical size restored.
    run.restore_logical_size = [&] { note("A"); };
    run.game_over_screen = [&](bool&) { note("O"); };
    run.win_ending = [&](bool&) { note("W"); };
    state.level = c.start_level;
    status = play_game_sequence(state, c.flags, run);
    return log;
}

// Whether the log's last level was a boss fight.
bool is_boss(const std::string& log) {
    // Capital P and B occur only in level marks, so the last one found begins the last level: the
    // B in "P1/1:3 B2:3 A".
    const std::size_t last = log.find_last_of("PB");
    return last != std::string::npos && log[last] == 'B';
}

// The flags go by position: automated, stop after a level, replay, record, god mode.
constexpr SequenceFlags kPlayer{};
constexpr SequenceFlags kAutomated{true, false, false, false, false};
constexpr SequenceFlags kStopAfterLevel{false, true, false, false, false};
constexpr SequenceFlags kReplay{false, false, true, false, false};
constexpr SequenceFlags kRecord{false, false, false, true, false};
constexpr SequenceFlags kGod{false, false, false, false, true};
constexpr SequenceFlags kGodReplay{false, false, true, false, true};

constexpr PlayResult kDone = PlayResult::kDone;
constexpr PlayResult kGameOver = PlayResult::kGameOver;
constexpr PlayResult kLost = PlayResult::kLost;
constexpr PlayResult kStopped = PlayResult::kStopped;
constexpr PlayResult kQuit = PlayResult::kQuit;
constexpr PlayResult kRestart = PlayResult::kRestart;
constexpr PlayResult kSaveLoaded = PlayResult::kSaveLoaded;
constexpr PlayResult kWarp = PlayResult::kWarp;
constexpr PlayResult kCannotRun = PlayResult::kCannotRun;

// The same game over ends differently by flags: a player sees its screen and the title and ends
// with 0, a replay sees the screen and ends with 1, an automated run ends with 1 and no screen.
TEST(GameSequence, ResultsOfLevelsDecideWhatComesNext) {
    // Outcomes fill by position too: {kWarp, 4} warps to 4, {kSaveLoaded, 0, 5} loads a save of
    // level 5. In the warp to a boss, level 1 takes the kWarp, fight 4 the kDone, and display
    // level 5, internal 3, the kQuit.
    const std::vector<Case> cases = {
        // Level results in a player's run; the title quits when it comes.
        {"done, then the next level",
         1,
         kPlayer,
         {{kDone}, {kDone}, {kStopped}},
         "P1/1:3 B2:3 P3/5:3 A T A",
         0},
        {"game over: its screen, then the title", 1, kPlayer, {{kGameOver}}, "P1/1:3 A O T A", 0},
        {"stopped: no screen", 3, kPlayer, {{kStopped}}, "P3/5:3 A T A", 0},
        {"quit ends the run", 1, kPlayer, {{kQuit}}, "P1/1:3 A", 0},
        {"restart plays the level again", 1, kPlayer, {{kRestart}, {kQuit}}, "P1/1:3 P1/1:3 A", 0},
        {"a loaded save plays its level with the save",
         1,
         kPlayer,
         {{kSaveLoaded, 0, 5}, {kQuit}},
         "P1/1:3 P5s/3:7 A",
         0},
        {"a load result without a save fails quietly", 1, kPlayer, {{kSaveLoaded}}, "P1/1:3 A T A", 0},
        {"warp to a platform level", 1, kPlayer, {{kWarp, 7}, {kQuit}}, "P1/1:3 P7/7:3 A", 0},
        {"warp to a boss level", 1, kPlayer, {{kWarp, 4}, {kDone}, {kQuit}}, "P1/1:3 B4:3 P5/3:3 A", 0},
        {"warp outside 1-7 fails quietly", 1, kPlayer, {{kWarp, 8}}, "P1/1:3 A T A", 0},
        {"warp to 0 fails quietly", 1, kPlayer, {{kWarp, 0}}, "P1/1:3 A T A", 0},
        {"the last level won shows the win ending", 7, kPlayer, {{kDone}}, "P7/7:3 A W T A", 0},
        {"the title starts a game at level 1", 0, kPlayer, {{kQuit}}, "T P1/1:3 A", 0, 1},
        // A fight ends done, lost, restarted or quit.
        {"boss quit ends the run", 2, kPlayer, {{kQuit}}, "B2:3 A", 0},
        {"boss restart fights again", 2, kPlayer, {{kRestart}, {kDone}, {kQuit}}, "B2:3 B2:3 P3/5:3 A", 0},
        {"boss lost shows game over", 4, kPlayer, {{kLost}}, "B4:3 A O T A", 0},
        // Scripted runs end after their first sequence.
        {"automated: platform game over exits 1, no screen", 1, kAutomated, {{kGameOver}}, "P1/1:3 A", 1},
        {"automated: a completed level ends the run", 1, kAutomated, {{kDone}}, "P1/1:3 A", 0},
        {"automated: a completed fight ends the run", 2, kAutomated, {{kDone}}, "B2:3 A", 0},
        {"automated: a lost fight, no screen", 6, kAutomated, {{kLost}}, "B6:3 A", 0},
        {"automated: a capture file that cannot be opened exits 1",
         1,
         kAutomated,
         {{kCannotRun}},
         "P1/1:3 A",
         1},
        // Damaged files end even a player's run: the title would only lead back.
        {"a level that cannot run ends a player's run with 1", 3, kPlayer, {{kCannotRun}}, "P3/5:3 A", 1},
        {"a fight that cannot run ends a player's run with 1",
         1,
         kPlayer,
         {{kDone}, {kCannotRun}},
         "P1/1:3 B2:3 A",
         1},
        {"stop after level: the first completed level ends the run",
         1,
         kStopAfterLevel,
         {{kDone}},
         "P1/1:3 A",
         0},
        {"stop after level: a restart is no completion",
         1,
         kStopAfterLevel,
         {{kRestart}, {kDone}},
         "P1/1:3 P1/1:3 A",
         0},
        {"record: the first completed level ends the run", 3, kRecord, {{kDone}}, "P3/5:3 A", 0},
        {"replay: plays on after a level, ends after the sequence",
         1,
         kReplay,
         {{kDone}, {kDone}, {kStopped}},
         "P1/1:3 B2:3 P3/5:3 A",
         0},
        {"replay: game over shows its screen and exits 1", 1, kReplay, {{kGameOver}}, "P1/1:3 A O", 1},
        // Level 8 goes to the win ending at once, then the title.
        {"level 8: the win ending, then the title", 8, kPlayer, {}, "A W T A", 0},
        {"level 8 automated: nothing", 8, kAutomated, {}, "A", 0},
        // God mode gives a boss fight 99 lives, unless a replay plays.
        {"god: 99 lives in boss fights", 2, kGod, {{kDone}, {kQuit}}, "B2:99 P3/5:99 A", 0},
        {"god with a replay: lives as carried", 2, kGodReplay, {{kDone}, {kQuit}}, "B2:3 P3/5:3 A", 0},
    };
    for (const Case& c : cases) {
        SequenceState state;
        int status = -1;
        const std::string log = play(c, state, status);
        EXPECT_EQ(log, c.log) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
        // What the level said stays for the session to show.
        const bool cannot_run = !c.outcomes.empty() && c.outcomes.back().result == kCannotRun;
        // The expected log tells which runner gave the failure text; the runs that fail quietly
        // have to leave it empty.
        EXPECT_EQ(state.failure, !cannot_run ? "" : is_boss(c.log) ? "no arena\n" : "no data\n") << c.name;
    }
}

// The game's own results, a game over with its status 1 included, are
// normal endings whose outputs are kept; only a level that could not run or
// a damaged save's level or warp ends the run on an error.
TEST(GameSequence, OnlyALevelThatCouldNotRunOrADamagedSaveEndsOnAnError) {
    // The bool is the expected ended_on_error. The bad load and warp end with 1 in these automated
    // rows, while the player's rows above return to the title and end with 0.
    const std::vector<std::pair<Case, bool>> cases = {
        {{"game over", 1, kReplay, {{kGameOver}}, "P1/1:3 A O", 1}, false},
        {{"automated game over", 1, kAutomated, {{kGameOver}}, "P1/1:3 A", 1}, false},
        {{"quit", 1, kPlayer, {{kQuit}}, "P1/1:3 A", 0}, false},
        {{"lost fight", 4, kAutomated, {{kLost}}, "B4:3 A", 0}, false},
        {{"cannot run", 1, kAutomated, {{kCannotRun}}, "P1/1:3 A", 1}, true},
        {{"a fight that cannot run", 2, kReplay, {{kCannotRun}}, "B2:3 A", 1}, true},
        {{"a load result without a save", 1, kAutomated, {{kSaveLoaded}}, "P1/1:3 A", 1}, true},
        {{"a warp outside 1-7", 1, kAutomated, {{kWarp, 9}}, "P1/1:3 A", 1}, true},
    };
    for (const auto& [c, error] : cases) {
        SequenceState state;
        int status = -1;
        EXPECT_EQ(play(c, state, status), c.log) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(state.ended_on_error, error) << c.name;
    }
}

TEST(GameSequence, CarriedStateFlowsThroughLevelsAndANewGameStartsFresh) {
    // Level 1 leaves 5 lives and 700 points. The second outcome has lives 0 and changes nothing,
    // so the fight and level 3 both start with 5.
    Case c{"carried", 1, kPlayer, {{kDone, 0, 0, {5, 700}}, {kDone}, {kGameOver}}, "", 0};
    // Unlike a fresh CarriedState, so that values left over from the game over would show after
    // the title.
    c.outcomes[2].end = {1, 900};
    SequenceState state;
    int status = -1;
    EXPECT_EQ(play(c, state, status), "P1/1:3 B2:5 P3/5:5 A O T A");
    // The title quit the run after the game over: a new game was set up first.
    EXPECT_EQ(state.carried, CarriedState{});
    EXPECT_EQ(status, 0);

    Case save{"save", 1, kPlayer, {{kSaveLoaded, 0, 3}, {kQuit}}, "", 0};
    SequenceState saved;
    EXPECT_EQ(play(save, saved, status), "P1/1:3 P3s/5:7 A");
    // The log holds no score, so the save's 1234 points are checked here; a quit leaves `carried`
    // as it was.
    EXPECT_EQ(saved.carried, (CarriedState{7, 1234}));
    EXPECT_FALSE(saved.pending) << "the save is consumed by the level it was applied to";
}

TEST(GameSequence, ClosingTheWindowOnAnEndScreenEndsTheRunInsteadOfGoingToTheTitle) {
    for (const int start : {1, 8}) {
        SequenceState state;
        state.level = start;
        std::string log;
        SequenceRunners run;
        // A wrong step to the title would put a T in the log, and the quit keeps the run from
        // going on after it.
        run.title = [&](SequenceState& s) {
            log += "T";
            s.quit = true;
        };
        run.platform = [&](int, int, CarriedState&, const std::optional<SaveState>&) {
            return PlayOutcome{kGameOver, std::nullopt, 0};
        };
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
        // Closing the window on the game over screen keeps status 1, whereas quitting from the
        // title after it gives 0.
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
    run.platform = [&](int, int, CarriedState&, const std::optional<SaveState>& save) {
        saves.push_back(save.has_value());
        // The size already counts this call, so calls 1 and 2 restart and call 3 quits. Even a
        // restart of the level that got the save has to begin without it.
        return PlayOutcome{saves.size() < 3 ? kRestart : kQuit, std::nullopt, 0};
    };
    run.boss = [](int, CarriedState&) { return PlayOutcome{kDone, std::nullopt, 0}; };
    EXPECT_EQ(play_game_sequence(state, kPlayer, run), 0);
    EXPECT_EQ(saves, (std::vector<bool>{true, false, false}));
}

TEST(GameSequence, FirstDisplayLevelOfTheStartOption) {
    struct Row {
        int start;
        bool skip_title;
        int level;
    };
    // A start of 0 stays 0, the title, unless that is skipped, which gives 1. 8 is kept for the
    // win ending; negative numbers and those above 8 fall back to 1.
    const Row rows[] = {
        {0, false, 0}, {0, true, 1},  {1, false, 1},  {7, true, 7},  {8, false, 8},
        {8, true, 8},  {9, false, 1}, {-1, false, 1}, {-1, true, 1}, {2147483647, false, 1},
    };
    for (const Row& r : rows) EXPECT_EQ(first_display_level(r.start, r.skip_title), r.level) << r.start;
}

}  // namespace
}  // namespace quorlix::presentation
