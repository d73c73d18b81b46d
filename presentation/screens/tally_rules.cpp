/*
 * Builds the tally's text for both looks from the same figures and heights. The HD rows carry a
 * role for each text, while the plain lines carry a finished x.
 */
#include "presentation/screens/tally_rules.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace quorlix::presentation {

namespace {

std::string format(const char* pattern, auto... values) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// Caps only the printed figure; the caller's score is untouched.
std::int64_t shown_score(std::int64_t score) {
    return std::min(score, kShownScoreCap);
}

}  // namespace

// Turns each digit into an 8 and keeps a minus sign: 1250 becomes "8888" before the suffix.
std::string widest(int value, const std::string& suffix) {
    std::string digits = std::to_string(value);
    std::replace_if(
        digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }, '8');
    return digits + suffix;
}

std::vector<HdTextRow> tally_rows(int level, int bonus, int lives, std::int64_t score,
                                  const std::string& bonus_probe, const std::string& life_probe) {
    return {
        {32, format("LEVEL %d", level), HdTextRow::centred},
        {48, "COMPLETED!", HdTextRow::centred},
        {72, "BONUS SCORE", HdTextRow::centred},
        {96, "BONUS:", HdTextRow::label},
        {96, format("%d  x  10", bonus), HdTextRow::value},
        {120, "LIFE:", HdTextRow::label},
        {120, format("%d  x  1000", lives), HdTextRow::value},
        {144, "SCORE:", HdTextRow::label},
        {144, format("%06" PRId64, shown_score(score)), HdTextRow::value},
        {0, bonus_probe, HdTextRow::probe},
        {0, life_probe, HdTextRow::probe},
    };
}

// Padding to six places keeps a line's length, and so its x, steady while the figures fall. The
// blanks after "10" bring the bonus line to 23 characters, like the life line.
std::vector<TallyLine> tally_lines(int level, int bonus, int lives, std::int64_t score) {
    const auto centred = [](std::string text, int y) {
        // Measured before the move below, which may leave the text empty.
        const int x = centred_x(text.size());
        return TallyLine{std::move(text), x, y};
    };
    return {
        centred(format("LEVEL %d", level), 32),
        {"COMPLETED!", 120, 48},
        {"BONUS SCORE", 116, 72},
        centred(format("BONUS : %6d  x  10  ", bonus), 96),
        centred(format("LIFE  : %6d  x  1000", lives), 120),
        centred(format("SCORE : %06" PRId64, shown_score(score)), 144),
    };
}

}  // namespace quorlix::presentation
