/*
 * Two counters run down into the score, one step at a time or all at once, and the bonus empties
 * before the lives. The life total carried on is kept apart from the one drained for display.
 */
#include "systems/score_tally.h"

namespace quorlix::systems {

void step_tally_bonus(int& bonus, std::int64_t& score) {
    bonus = bonus < 2 ? 0 : bonus - 2;
    score += 20;
}

void step_tally_lives(int& lives, std::int64_t& score) {
    lives -= 1;
    score += 1000;
}

void finish_tally(int& bonus, int& lives, std::int64_t& score) {
    // Halving rounds up to match the single steps: a bonus of 5 goes 3, 1, 0, three steps and 60
    // score, and (5 + 1) / 2 is 3.
    if (bonus > 0) score += 20 * ((static_cast<std::int64_t>(bonus) + 1) / 2);
    bonus = 0;
    if (lives > 0) score += 1000 * static_cast<std::int64_t>(lives);
    lives = 0;
}

std::vector<std::string_view> TallySounds::names() const {
    std::vector<std::string_view> out;
    if (wait_and_play) out.emplace_back("SFX_WAIT_AND_PLAY");
    return out;
}

ScoreTally::ScoreTally(int level, std::int32_t lives, std::int64_t score, int bonus)
    : shown_{level, bonus, lives, score}, lives_(lives) {}

void ScoreTally::begin() {
    if (shown_.level % 2 == 0) return;
    lives_ += 1;
    shown_.lives = lives_;
}

TallyStep ScoreTally::step() {
    if (shown_.bonus > 0) {
        step_tally_bonus(shown_.bonus, shown_.score);
        return {true, {}};
    }
    if (shown_.lives > 0) {
        step_tally_lives(shown_.lives, shown_.score);
        return {true, {}};
    }
    return {false, {true}};
}

void ScoreTally::skip() {
    finish_tally(shown_.bonus, shown_.lives, shown_.score);
}

}  // namespace quorlix::systems
