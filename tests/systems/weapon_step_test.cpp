/*
 * Checks drawing_reaches_weapon_step, a yes-or-no answer computed from a SystemsState and the
 * number of sprites in the sheet. The first test walks a table in which each row changes a few
 * fields of a fresh state and names the expected answer. The second pushes the sprite index and
 * the sheet size to their numeric limits.
 */
#include "systems/weapon_step.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

namespace quorlix::systems {
namespace {

constexpr std::size_t kFullSheet = 160;

TEST(WeaponStep, EveryEarlyEndOfThePlayerDrawing) {
    // One row of the table: set edits a state already on level 1, and sprites is the sheet size
    // passed with it.
    struct Case {
        const char* name;
        std::function<void(core::SystemsState&)> set;
        std::size_t sprites;
        bool reached;
    };
    // Neighbouring rows pin each threshold from both sides. Gliding on level 1 stops the drawing
    // with 117 sprites but not with 116, so index 116 must exist for that early end. Vanish flips
    // between 10 and 9, appear between 4 and 3, and the player sprite between 159 and 160 on a
    // 160-entry sheet.
    const Case cases[] = {
        {"standing player", [](core::SystemsState&) {}, kFullSheet, true},
        {"gliding on level 1", [](core::SystemsState& s) { s.gliding = 1; }, kFullSheet, false},
        {"gliding on level 1 without the glider sprite", [](core::SystemsState& s) { s.gliding = 1; }, 116,
         true},
        {"gliding on level 1 with just the glider sprite", [](core::SystemsState& s) { s.gliding = 1; }, 117,
         false},
        {"gliding on level 5 even without glider sprites",
         [](core::SystemsState& s) { s.level = 5, s.gliding = 1; }, 20, false},
        {"gliding on level 3 draws the player", [](core::SystemsState& s) { s.level = 3, s.gliding = 1; },
         kFullSheet, true},
        {"dying while gliding draws the player",
         [](core::SystemsState& s) { s.gliding = 1, s.death_phase = 2; }, kFullSheet, true},
        {"vanish 10 shows the waiting figure", [](core::SystemsState& s) { s.vanish_timer = 10; }, kFullSheet,
         true},
        {"vanish 9 hides the player", [](core::SystemsState& s) { s.vanish_timer = 9; }, kFullSheet, false},
        {"appear 4 hides the player", [](core::SystemsState& s) { s.appear_timer = 4; }, kFullSheet, false},
        {"appear 3 shows the waiting figure", [](core::SystemsState& s) { s.appear_timer = 3; }, kFullSheet,
         true},
        {"appear 1 with vanish 5", [](core::SystemsState& s) { s.appear_timer = 1, s.vanish_timer = 5; },
         kFullSheet, true},
        {"dying during the effects", [](core::SystemsState& s) { s.vanish_timer = 5, s.death_phase = 1; },
         kFullSheet, true},
        {"a move waiting for its vanish", [](core::SystemsState& s) { s.respawn_pending = 1; }, kFullSheet,
         false},
        {"a waiting move under a running vanish",
         [](core::SystemsState& s) { s.respawn_pending = 1, s.vanish_timer = 11; }, kFullSheet, true},
        {"player sprite past the sheet", [](core::SystemsState& s) { s.sprite = 160; }, kFullSheet, false},
        {"player sprite on the last sheet entry", [](core::SystemsState& s) { s.sprite = 159; }, kFullSheet,
         true},
        {"negative player sprite", [](core::SystemsState& s) { s.sprite = -1; }, kFullSheet, false},
        {"empty sheet", [](core::SystemsState&) {}, 0, false},
        {"warp under way still reaches the step", [](core::SystemsState& s) { s.warp = 4002, s.sprite = 45; },
         kFullSheet, true},
    };
    for (const Case& c : cases) {
        core::SystemsState s;
        // Set before the row's own changes, so a row can still override the level.
        s.level = 1;
        c.set(s);
        EXPECT_EQ(drawing_reaches_weapon_step(s, c.sprites), c.reached) << c.name;
    }
}

TEST(WeaponStep, AnySheetSizeAnswersWithoutOverflow) {
    core::SystemsState s;
    s.sprite = std::numeric_limits<std::int32_t>::max();
    EXPECT_TRUE(drawing_reaches_weapon_step(s, std::numeric_limits<std::size_t>::max()));
    // Converted to a 64-bit size_t, this minimum becomes 2^64 - 2^31, still below the sheet size,
    // so an unsigned comparison alone would accept it.
    s.sprite = std::numeric_limits<std::int32_t>::min();
    EXPECT_FALSE(drawing_reaches_weapon_step(s, std::numeric_limits<std::size_t>::max()));
}

}  // namespace
}  // namespace quorlix::systems
