// The texts of the score tally (its counting is `systems::ScoreTally`): the
// lines shown in the Classic and the Enhanced look. No SDL here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "presentation/screens/text_screen.h"

namespace quorlix::presentation {

inline constexpr std::int64_t kShownScoreCap = 999999;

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
