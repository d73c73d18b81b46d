/*
 * Walks one run of the program through its turns: the title when the level is 0, the levels until
 * something ends them, then the end screen, and round again until a flag or the quit mark stops
 * it. The inner loop plays levels and reports how they ended as a set of marks; the outer loop
 * turns those marks into end screens, the quit flag and the exit status. Both work on the same
 * SequenceState, which carries lives, score, generator, next level and loaded save between them.
 */
#include "presentation/play/game_sequence.h"

#include "presentation/level/level_def.h"

namespace quorlix::presentation {

namespace {

// Decides which runner plays a level. A boss fight is given neither the display level nor the
// pending save.
bool is_boss_level(int display_level) {
    return display_level == 2 || display_level == 4 || display_level == 6;
}

// How one sequence ended.
struct SequenceEnd {
    bool quit_mark = false;
    bool game_over_mark = false;
    // Separate from the error mark: a platform game over sets only this one, so the run exits with
    // 1 without counting as an error.
    bool failed = false;      // exit status 1
    bool cannot_run = false;  // a level could not run: the run ends, also a player's
    bool error = false;       // not one of the game's own endings
};

// The levels of one sequence, from `state.level` until the sequence ends.
SequenceEnd play_levels(SequenceState& state, const SequenceFlags& flags, const SequenceRunners& run) {
    SequenceEnd end;
    const bool one_level_only = flags.automated || flags.stop_after_level || flags.record;
    // Winning level 7 leaves the level at 8, which ends the loop; a start level of 8 skips it
    // altogether and goes straight to the win ending.
    while (state.level < 8 && !state.quit) {
        const std::optional<int> internal = internal_level_of(state.level);
        if (!internal) {
            // Only a damaged save can name such a level; nothing can play it.
            end.failed = true;
            end.error = true;
            return end;
        }
        PlayOutcome outcome;
        if (is_boss_level(state.level)) {
            // Written into the carried state itself, so the 99 lives are not limited to this
            // fight. A replay keeps the lives it arrived with.
            if (flags.god && !flags.replay) state.carried.lives = 99;
            outcome = run.boss(*internal, state.carried);
        } else {
            outcome = run.platform(state.level, *internal, state.carried, state.pending);
            // Cleared once the level has had it, so a restart of the same level begins without the
            // save.
            state.pending.reset();
        }
        switch (outcome.result) {
            case PlayResult::kDone:
                break;
            case PlayResult::kGameOver:
                end.game_over_mark = true;
                end.failed = true;
                return end;
            case PlayResult::kLost:
                // Unlike a platform game over, a loss leaves the exit status at 0.
                end.game_over_mark = !flags.automated;
                return end;
            case PlayResult::kStopped:
                return end;
            case PlayResult::kQuit:
                end.quit_mark = true;
                return end;
            case PlayResult::kRestart:
                continue;
            case PlayResult::kSaveLoaded:
                if (!outcome.loaded) {
                    end.failed = true;
                    end.error = true;
                    return end;
                }
                // Lives and score come from the save, but the generator goes on from the current
                // run. The header must be read before the save is moved into pending.
                state.carried = {outcome.loaded->header.player.lives, outcome.loaded->header.score,
                                 state.carried.rng};
                state.level = outcome.loaded->header.display_level;
                state.pending = std::move(outcome.loaded);
                continue;
            case PlayResult::kWarp:
                // Without this check a warp to 8 would leave the loop and look like a won game.
                if (outcome.warp < 1 || outcome.warp > 7) {
                    end.failed = true;
                    end.error = true;
                    return end;
                }
                state.level = outcome.warp;
                continue;
            case PlayResult::kCannotRun:
                state.failure = outcome.failure;
                end.failed = true;
                end.cannot_run = true;
                end.error = true;
                return end;
        }
        // The level was won (or a boss fight counts as an advance).
        if (one_level_only) return end;
        ++state.level;
    }
    return end;
}

}  // namespace

int first_display_level(int start_level, bool skip_title) {
    // The cast turns a negative number into a huge one, so a single comparison covers both ends:
    // -1 and 9 give 1, while 0 and 8 stay.
    int level = static_cast<unsigned>(start_level) <= 8U ? start_level : 1;
    if (level == 0 && skip_title) level = 1;
    return level;
}

int play_game_sequence(SequenceState& state, const SequenceFlags& flags, const SequenceRunners& run) {
    for (;;) {
        if (state.level == 0) {
            if (run.title) run.title(state);
            // Covers a missing title runner and a title that chose no level. If the title asked to
            // quit, no level is played, because the level loop tests the quit flag first.
            if (state.level == 0) state.level = 1;
        }
        state.pending = std::move(state.title_save);
        // A moved-from optional still counts as holding a value, so it has to be emptied
        // explicitly.
        state.title_save.reset();

        const SequenceEnd end = play_levels(state, flags, run);
        if (end.error) state.ended_on_error = true;
        // Back at the title the same files would fail again.
        if (end.quit_mark || end.cannot_run) state.quit = true;
        if (run.restore_logical_size) run.restore_logical_size();
        if (!state.quit) {
            if (end.game_over_mark && !flags.automated && run.game_over_screen)
                run.game_over_screen(state.quit);
            if (!state.quit && state.level > 7 && !end.failed && !flags.automated && run.win_ending)
                run.win_ending(state.quit);
        }
        state.title_save.reset();

        const int status = end.failed ? 1 : 0;
        if (flags.automated || flags.stop_after_level || flags.replay || flags.record || state.quit)
            return status;
        // Taken out before the reset, which would otherwise put a default generator in its place.
        const core::Rng rng = state.carried.rng;
        state.carried = CarriedState{};
        state.carried.rng = rng;
        state.level = 0;
    }
}

}  // namespace quorlix::presentation
