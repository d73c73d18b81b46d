// The score tally after a level, as counting: an odd level earns a life
// first, then the bonus counts down into the score 2 points (20 score) a
// step, then every life 1000 points. The tally's screen steps it once a
// picture and draws what it shows; it writes nothing else. What the tally
// carries on is the lives with the earned life (the counted lives are not
// spent) and the score as far as it was counted, so a tally ended early
// keeps a part-counted score.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace quorlix::systems {

inline constexpr int kTallyBonus = 500;  // what every tally starts with

// bonus - 2 (0 below 2), score + 20.
void step_tally_bonus(int& bonus, std::int64_t& score);
// lives - 1, score + 1000.
void step_tally_lives(int& lives, std::int64_t& score);
// The rest at once (a last single bonus point also gives 20).
void finish_tally(int& bonus, int& lives, std::int64_t& score);

// What the tally's picture shows.
struct TallyShown {
    int level = 0;
    int bonus = 0;
    int lives = 0;  // still to count
    std::int64_t score = 0;

    bool operator==(const TallyShown&) const = default;
};

struct TallySounds {
    bool wait_and_play = false;  // "SFX_WAIT_AND_PLAY": the count is over

    std::vector<std::string_view> names() const;

    bool operator==(const TallySounds&) const = default;
};

// What one step of the count did.
struct TallyStep {
    bool counted = false;  // a step was counted: show it; else the count is over
    TallySounds sounds;

    bool operator==(const TallyStep&) const = default;
};

class ScoreTally {
public:
    ScoreTally(int level, std::int32_t lives, std::int64_t score, int bonus = kTallyBonus);

    // Before anything is shown: an odd level's life.
    void begin();
    // One count step, the bonus first, then the lives.
    TallyStep step();
    // Confirm or back during the count: the rest is counted at once.
    void skip();

    const TallyShown& shown() const { return shown_; }
    // The lives and score the tally carries on.
    std::int32_t lives() const { return lives_; }
    std::int64_t score() const { return shown_.score; }

private:
    TallyShown shown_;
    std::int32_t lives_;
};

}  // namespace quorlix::systems
