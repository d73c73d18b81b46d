// Playing the synthetic game folder's levels through the headless driver,
// from the folder's own executable tables (object lists, monster records,
// cave sizes, secret scores), with collision bitmaps stamped the way screen
// binding stamps them from the fixture tile set's solid rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/game_tables.h"
#include "systems/harness.h"
#include "tests/support/exe_builder.h"
#include "tests/support/fixture_levels.h"
#include "tests/support/fixture_tiles.h"
#include "tests/systems/sim_fixtures.h"

namespace quorlix::systems {
namespace {

void stamp(core::CollisionBitmap& bitmap, int tile, int x, int y) {
    const auto spec = test::fixture_tile(tile);
    for (int row = 0; row < spec.solid_rows; ++row) {
        if (y + row < 0 || y + row > 199) continue;
        for (int dx = 0; dx < spec.width; ++dx) {
            if (x + dx >= 0 && x + dx < core::kScreenWidth) core::set_solid(bitmap, x + dx, y + row);
        }
    }
}

// The collision of a store key: a level screen (level 1's screen 11 takes
// screen 10's), a cave (level 3 from its layout, other levels a floor line as
// wide as the cave) or a secret room (a floor across at row 168).
core::CollisionBitmap collision_for(const test::WorldPlan& world, int level, std::int32_t key) {
    core::CollisionBitmap bitmap{};
    if (key >= 2000) {
        for (int x = 0; x < core::kScreenWidth; ++x) core::set_solid(bitmap, x, 168);
    } else if (key >= 1000) {
        const int cave = key - 1000;
        if (level == 3) {
            const auto& layout = cave % 2 == 1 ? world.l3_caves.first : world.l3_caves.second;
            for (const auto& r : layout) {
                if (r.tile > 0 && r.tile < 30) stamp(bitmap, r.tile - 1, r.x, r.y);
            }
        } else if (cave < static_cast<int>(world.cave_sizes.size())) {
            const int w = std::min(world.cave_sizes[static_cast<std::size_t>(cave)], 296);
            for (int x = 0; x < std::min(w + 24, core::kScreenWidth); ++x) core::set_solid(bitmap, x, 168);
        }
    } else {
        const auto& screens = world.level(level).screens;
        const std::int32_t tiles = level == 1 && key == 11 ? 10 : key;
        if (tiles >= 0 && tiles < static_cast<std::int32_t>(screens.size())) {
            for (const auto& t : screens[static_cast<std::size_t>(tiles)].tiles)
                stamp(bitmap, t.tile, t.x, t.y);
        }
    }
    return bitmap;
}

struct Hold {
    int ticks;
    core::FrameInputs in;
};

std::vector<core::FrameInputs> script(std::initializer_list<Hold> holds) {
    std::vector<core::FrameInputs> out;
    for (const auto& h : holds) out.insert(out.end(), static_cast<std::size_t>(h.ticks), h.in);
    return out;
}

const auto kRight = testing::press(false, true, false, false, false);
const auto kLeft = testing::press(true, false, false, false, false);
const auto kSwing = testing::press(false, false, false, false, true);
const auto kJumpRight = testing::press(false, true, true, false, false);
const auto kDown = testing::press(false, false, false, true, false);
const core::FrameInputs kWait{};

// The folder's `level` as the harness plays it from `start`. Installs the
// folder's cave sizes and secret scores into `core::g_tables`.
HarnessLevel folder_level(int level, HarnessLevel start) {
    const test::WorldPlan world = test::fixture_world();
    test::ExeBuilder builder;
    builder.tables(test::exe_tables_of(world));
    const auto exe = builder.build();
    start.level = level;
    return level_from_exe(exe, world.level(level).object_table, start,
                          [&](std::int32_t key) { return collision_for(world, level, key); });
}

// Plays the folder's `level` from `start` and returns the harness output,
// one line per tick. Restores the executable-value table it installs.
std::string play(int level, HarnessLevel start, const std::vector<core::FrameInputs>& inputs) {
    testing::GameTablesGuard game_tables;
    std::ostringstream out;
    run_harness(folder_level(level, std::move(start)), inputs, out);
    return out.str();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool has(const std::string& line, const std::string& part) {
    return line.find(part) != std::string::npos;
}

// An entity as a harness line shows it: " i:tT@x,y sS pP", "h" when hidden.
struct Shown {
    int x = 0;
    int y = 0;
    int state = 0;
    int sprite = 0;
};

// The entity of `line` whose description starts with `head` ("1:t10@"), if the line lists it.
std::optional<Shown> entity(const std::string& line, const std::string& head) {
    const auto at = line.find(" " + head);
    if (at == std::string::npos) return std::nullopt;
    Shown e;
    const std::string format = " " + head + "%d,%d s%d p%d";
    if (std::sscanf(line.c_str() + at, format.c_str(), &e.x, &e.y, &e.state, &e.sprite) != 4)
        return std::nullopt;
    return e;
}

bool in_state(const std::string& line, const std::string& head, int state) {
    const auto e = entity(line, head);
    return e && e->state == state;
}

// The player's position on a harness line.
std::pair<int, int> position(const std::string& line) {
    int x = -1;
    int y = -1;
    const auto at = line.find(" pos=");
    if (at != std::string::npos) std::sscanf(line.c_str() + at, " pos=%d,%d", &x, &y);
    return {x, y};
}

HarnessLevel start_at(std::int32_t screen, std::int32_t x, std::int32_t y) {
    HarnessLevel start;
    start.start_screen = screen;
    start.start_x = x;
    start.start_y = y;
    return start;
}

// Index of the first line from `from` on holding `part`, or lines.size().
std::size_t find_from(const std::vector<std::string>& lines, std::size_t from, const std::string& part) {
    while (from < lines.size() && !has(lines[from], part)) ++from;
    return from;
}

// Level 1 from its start: drop onto the floor, reveal the hidden food with a
// swing and pick it up, club the walking monster twice until it is stunned
// and collect it, jump onto the ledge, walk on into screen 1, where the
// thrower's item hurts, and club the thrower, which flees.
TEST(FixturePlay, LevelOneWalkJumpFoodMonsterAndNextScreen) {
    const auto inputs = script({{10, kWait},  // drop onto the floor
                                {8, kRight},  // to the hidden food at x 150
                                {1, kSwing},  // reveal it
                                {3, kWait},
                                {6, kRight},  // pick it up
                                {1, kSwing},  // knock the walker back
                                {11, kWait},
                                {1, kSwing},  // and again: stunned
                                {5, kWait},
                                {8, kRight},      // collect it
                                {1, kJumpRight},  // onto the ledge
                                {20, kRight},     // into screen 1
                                {26, kRight},     // under the thrower
                                {1, kSwing},      // club it
                                {10, kWait}});
    const std::string out = play(1, start_at(0, 100, 66), inputs);
    EXPECT_EQ(out, play(1, start_at(0, 100, 66), inputs));
    const auto lines = lines_of(out);
    ASSERT_EQ(lines.size(), inputs.size());

    const auto food = find_from(lines, 0, " fo=1 ");
    ASSERT_LT(food, lines.size());
    EXPECT_TRUE(has(lines[food], " sc=100 ")) << lines[food];
    EXPECT_TRUE(has(lines[food - 1], "0:t6@150,151 s1 ")) << lines[food - 1];  // revealed, then taken

    const auto knocked = find_from(lines, food, "1:t10@");
    ASSERT_LT(knocked, lines.size());
    std::size_t stunned = knocked;
    while (stunned < lines.size() && !in_state(lines[stunned], "1:t10@", 5)) ++stunned;
    ASSERT_LT(stunned, lines.size());
    EXPECT_TRUE(std::any_of(lines.begin() + static_cast<std::ptrdiff_t>(food),
                            lines.begin() + static_cast<std::ptrdiff_t>(stunned),
                            [](const auto& l) { return in_state(l, "1:t10@", 4); }));
    const auto collected = find_from(lines, stunned, " fo=2 ");
    ASSERT_LT(collected, lines.size());
    EXPECT_TRUE(has(lines[collected], " sc=200 ")) << lines[collected];
    EXPECT_TRUE(has(lines[collected], " s6 ")) << lines[collected];  // dead, gone on the next tick
    EXPECT_FALSE(has(lines[collected + 1], "t10@")) << lines[collected + 1];

    const auto jump = find_from(lines, collected, " ju=1 ");
    ASSERT_LT(jump, lines.size());
    EXPECT_TRUE(has(lines[jump], "scr=0 ")) << lines[jump];

    const auto next = find_from(lines, 0, "scr=1 ");
    ASSERT_LT(next, lines.size());
    EXPECT_GT(next, jump);
    EXPECT_TRUE(has(lines[next], "scr=1 pos=6,139 ")) << lines[next];
    EXPECT_TRUE(has(lines[next], "3:t14@160,120 s0 ")) << lines[next];
    EXPECT_LT(find_from(lines, next, " en=9 "), lines.size());  // hit by a thrown item

    const std::string& last = lines.back();
    EXPECT_TRUE(has(last, "scr=1 ")) << last;
    EXPECT_TRUE(has(last, " fo=2 ")) << last;
    EXPECT_TRUE(has(last, " sc=300 ")) << last;   // the thrower scores 100 as it flees
    const auto thrower = entity(last, "3:t14@");  // fleeing
    ASSERT_TRUE(thrower) << last;
    EXPECT_EQ(thrower->state, 3);
    EXPECT_EQ(thrower->sprite, 94);
}

// The pit of level-1 screen 5 drops the player into secret room 0, whose
// items give the room's secret score and a food each; the lift at its left
// end throws the player back out to (100, 70) on screen 5.
TEST(FixturePlay, LevelOneSecretRoomThroughThePit) {
    const auto inputs = script({{12, kRight}, {10, kWait}, {45, kRight}, {60, kLeft}, {20, kWait}});
    const std::string out = play(1, start_at(5, 6, 139), inputs);
    EXPECT_EQ(out, play(1, start_at(5, 6, 139), inputs));
    const auto lines = lines_of(out);

    const auto room = find_from(lines, 0, "scr=100 ");
    ASSERT_LT(room, lines.size());
    EXPECT_LE(position(lines[room]).first, 104) << lines[room];
    EXPECT_EQ(position(lines[room]).second, 10) << lines[room];
    EXPECT_TRUE(has(lines[room], "0:t7@100,152 s1 p61 ")) << lines[room];
    EXPECT_TRUE(has(lines[room], "4:t7@260,152 s1 p61")) << lines[room];

    const auto all_items = find_from(lines, room, " fo=5 ");
    ASSERT_LT(all_items, lines.size());
    EXPECT_TRUE(has(lines[all_items], "scr=100 ")) << lines[all_items];
    EXPECT_TRUE(has(lines[all_items], " sc=2500 ")) << lines[all_items];  // 5 x secret score 0 (500)
    const auto lift = find_from(lines, all_items, ",119 ");
    ASSERT_LT(lift, lines.size());
    EXPECT_TRUE(has(lines[lift], "scr=100 ")) << lines[lift];
    EXPECT_TRUE(has(lines[lift], " ju=1 ")) << lines[lift];

    const auto back = find_from(lines, room, "scr=5 ");
    ASSERT_LT(back, lines.size());
    EXPECT_TRUE(has(lines[back], "scr=5 pos=100,70 ")) << lines[back];
    EXPECT_TRUE(has(lines.back(), "scr=5 pos=100,139 ")) << lines.back();  // on the floor, clear of the pit
    EXPECT_TRUE(has(lines.back(), " sc=2500 fo=5 ")) << lines.back();
}

// The pit is optional: a running jump from just before it clears it.
TEST(FixturePlay, LevelOnePitIsJumpedOver) {
    const auto inputs = script({{7, kRight}, {1, kJumpRight}, {12, kRight}});
    const auto lines = lines_of(play(1, start_at(5, 6, 139), inputs));
    ASSERT_EQ(lines.size(), inputs.size());
    for (const auto& l : lines) EXPECT_TRUE(has(l, "scr=5 ")) << l;
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const auto& l) {
        const auto [x, y] = position(l);
        return x >= 56 && x <= 72 && y < 139;  // in the air over the pit
    }));
    EXPECT_GT(position(lines.back()).first, 104) << lines.back();
    EXPECT_EQ(position(lines.back()).second, 139) << lines.back();
}

// Down on level 3's cave entrance: the entrance animation, then cave 1 at
// (86, 159) with its own hidden food; walking out on the left returns to the
// entrance, and the cave keeps what was taken when it is entered again.
TEST(FixturePlay, LevelThreeCaveAndBack) {
    const auto inputs = script({{8, kRight},  // onto the entrance at x 200
                                {1, kDown},   // enter
                                {6, kWait},
                                {2, kRight},  // to the food at x 100
                                {1, kSwing},  // reveal it
                                {3, kWait},
                                {7, kRight},  // pick it up, on to the food at x 140
                                {1, kSwing},  // reveal it
                                {3, kWait},
                                {8, kRight},  // pick it up
                                {18, kLeft},  // out of the cave on the left
                                {1, kDown},   // and in again
                                {8, kWait}});
    const std::string out = play(3, start_at(1, 150, 139), inputs);
    EXPECT_EQ(out, play(3, start_at(1, 150, 139), inputs));
    const auto lines = lines_of(out);

    const auto cave = find_from(lines, 0, "scr=101 ");
    ASSERT_GE(cave, 3U);
    ASSERT_LT(cave, lines.size());
    for (int k = 0; k < 3; ++k) {
        const auto& l = lines[cave - 3 + static_cast<std::size_t>(k)];
        EXPECT_TRUE(has(l, "scr=1 pos=200,139 spr=" + std::to_string(44 + k) + " ")) << l;
    }
    EXPECT_TRUE(has(lines[cave], "pos=86,159 ")) << lines[cave];
    EXPECT_TRUE(has(lines[cave], "0:t6@100,171 s2 p64h 1:t6@140,171 s2 p67h")) << lines[cave];

    const auto fed = find_from(lines, cave, " fo=2 ");
    ASSERT_LT(fed, lines.size());
    EXPECT_TRUE(has(lines[fed], "scr=101 ")) << lines[fed];
    EXPECT_TRUE(has(lines[fed], " sc=200 ")) << lines[fed];

    const auto out_again = find_from(lines, fed, "scr=1 ");
    ASSERT_LT(out_again, lines.size());
    EXPECT_TRUE(has(lines[out_again], "scr=1 pos=200,139 ")) << lines[out_again];
    EXPECT_TRUE(has(lines[out_again], "0:t18@200,139 ")) << lines[out_again];

    const auto second_visit = find_from(lines, out_again, "scr=101 ");
    ASSERT_LT(second_visit, lines.size());
    EXPECT_FALSE(has(lines[second_visit], "t6@")) << lines[second_visit];
    EXPECT_TRUE(has(lines.back(), "scr=101 ")) << lines.back();
}

// The bonus box of level-1 screen 2 shows 16 ticks after the screen is
// bound; a swing while it wobbles sends its bonus rising for ten ticks, after
// which the bonus is granted and the box is gone.
TEST(FixturePlay, LevelOneBonusBox) {
    const auto inputs = script({{12, kRight}, {12, kWait}, {1, kSwing}, {20, kWait}});
    const std::string out = play(1, start_at(2, 6, 139), inputs);
    EXPECT_EQ(out, play(1, start_at(2, 6, 139), inputs));
    const auto lines = lines_of(out);

    const auto shown = find_from(lines, 0, "3:t5@100,136 s0 p85");
    ASSERT_LT(shown, lines.size());
    EXPECT_EQ(shown, 16U);
    const auto wobbling = find_from(lines, shown, " p88");
    ASSERT_LT(wobbling, lines.size());
    std::size_t rising = wobbling;
    const auto bonus_rising = [](const std::string& line) {
        const auto box = entity(line, "3:t5@");
        const int bonus_sprites[] = {90, 81, 89, 130, 131, 139};
        return box && box->x == 70 &&
               std::count(std::begin(bonus_sprites), std::end(bonus_sprites), box->sprite) == 1;
    };
    while (rising < lines.size() && !bonus_rising(lines[rising])) ++rising;
    ASSERT_LT(rising, lines.size());
    EXPECT_TRUE(has(lines[rising - 1], " at=1 ") || has(lines[rising - 2], " at=1 "));
    ASSERT_LT(rising + 10, lines.size());
    EXPECT_TRUE(has(lines[rising + 8], "3:t5@")) << lines[rising + 8];
    EXPECT_FALSE(has(lines[rising + 9], "3:t5@")) << lines[rising + 9];
}

// A player that walks level 1 from its start to its end: it swings at hidden
// food, picks up what it revealed, clubs the walker and the thrower and
// collects the stunned walker, falls into the pits and empties the secret
// rooms before riding their lifts out, and keeps the glider aloft.
class LevelOneWalker {
public:
    core::FrameInputs next(const core::SystemsState& s) {
        core::FrameInputs in = decide(s);
        // A new swing needs the attack key released first.
        if (in.attack != 0 && (swung_ || s.attack_phase != 0)) in = {};
        swung_ = in.attack != 0;
        return in;
    }

private:
    static core::FrameInputs towards(int px, int target) { return px < target ? kRight : kLeft; }

    core::FrameInputs decide(const core::SystemsState& s) const {
        if (s.gliding != 0) {
            core::FrameInputs in = kRight;
            in.up = s.y > 100 ? 1 : 0;
            return in;
        }
        const int px = s.x;
        if (s.in_secret != 0) {
            for (const auto& e : s.entities) {
                if (e.active != 0 && e.type == ObjectType::secret_item) return towards(px, e.x);
            }
            return kLeft;  // to the lift
        }
        for (const auto& e : s.entities) {
            if (e.active == 0) continue;
            if (e.type == ObjectType::walker && e.state == 3 && e.x - px > 3 && e.x - px < 36) return kSwing;
            if (e.type == ObjectType::walker && e.state == 5) return towards(px, e.x + 5);
            if (e.type == ObjectType::item_thrower && e.state < 3 && e.x - 36 < px && px < e.x + 30)
                return kSwing;
        }
        for (const auto& e : s.entities) {
            if (e.active == 0 || e.type != ObjectType::hidden_food) continue;
            if (e.state == 1) return px <= e.x + 25 ? kRight : px >= e.x + 55 ? kLeft : kWait;
            if (e.state == 2) return std::abs(px - e.x) < 6 ? kSwing : towards(px, e.x);
        }
        return kRight;
    }

    bool swung_ = false;
};

// Level 1 played from its start to its end on screen 18, which opens only
// with 45 food: the folder's level holds that much along the way.
TEST(FixturePlay, LevelOneEndsWithTheFoodItNeeds) {
    testing::GameTablesGuard game_tables;
    const auto run = [] {
        LevelHarness harness(folder_level(1, start_at(0, 100, 66)));
        LevelOneWalker player;
        std::ostringstream out;
        std::vector<std::int32_t> screens;
        while (harness.ticks() < 4000 && harness.step(player.next(harness.state()))) {
            out << harness.line() << '\n';
            if (screens.empty() || screens.back() != harness.state().screen) {
                screens.push_back(harness.state().screen);
            }
        }
        out << harness.line() << '\n';
        return std::make_tuple(out.str(), screens, harness.state());
    };
    const auto [text, screens, end] = run();
    EXPECT_EQ(text, std::get<0>(run()));
    EXPECT_EQ(end.level_done, 1);
    EXPECT_EQ(end.screen, 19);
    EXPECT_GE(end.food, 45);
    EXPECT_EQ(end.lives, 4) << end.score;  // no life lost, one won past 10000 points
    EXPECT_EQ(screens, (std::vector<std::int32_t>{0,  1,  2,  3,  4,  5,   100, 5,  6,  7,  8, 9,
                                                  10, 11, 12, 13, 14, 101, 14,  15, 16, 17, 18}));

    // Everything that gives food was taken: hidden food off the glider
    // screens, the walker and the items of both secret rooms.
    const test::WorldPlan world = test::fixture_world();
    std::int32_t food = 0;
    for (std::size_t s = 0; s < world.level(1).screens.size(); ++s) {
        if (s == 10 || s == 11) continue;
        for (const auto& o : world.level(1).screens[s].objects) {
            const auto type = core::object_type(o.type);
            food += type == ObjectType::hidden_food || type == ObjectType::walker ? 1 : 0;
        }
    }
    for (const auto& room : world.secret_rooms) food += static_cast<std::int32_t>(room.size());
    EXPECT_EQ(end.food, food);
}

}  // namespace
}  // namespace quorlix::systems
