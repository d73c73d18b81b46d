// The arithmetic and the texts of the score tally: the bonus counting down
// into the score 2 points (20 score) a step, then every life 1000 points, and
// the lines shown in the Classic and the Enhanced look. No SDL here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "presentation/screens/text_screen.h"

namespace quorlix::presentation {

inline constexpr int kTallyBonus = 500;  // what every caller starts the tally with
inline constexpr std::int64_t kShownScoreCap = 999999;

// bonus - 2 (0 below 2), score + 20.
void step_tally_bonus(int& bonus, std::int64_t& score);
// lives - 1, score + 1000.
void step_tally_lives(int& lives, std::int64_t& score);
// Confirm or back during the count: the rest at once (a last single bonus
// point also gives 20).
void finish_tally(int& bonus, int& lives, std::int64_t& score);

// The value's digits all turned to 8, then the suffix: the widest text the
// value column will hold.
std::string widest(int value, const std::string& suffix);

// The Enhanced look's rows, probes last.
std::vector<HdTextRow> tally_rows(int level, int bonus, int lives, std::int64_t score,
                                  const std::string& bonus_probe, const std::string& life_probe);

// One line of the Classic look: the text, its left x and its glyph-bottom row.
struct TallyLine {
    std::string text;
    int x = 0;
    int y = 0;

    bool operator==(const TallyLine&) const = default;
};
std::vector<TallyLine> tally_lines(int level, int bonus, int lives, std::int64_t score);

}  // namespace quorlix::presentation
