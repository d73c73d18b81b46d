#include "tests/support/fixture_levels.h"

#include <array>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>

#include "tests/support/fixture_tiles.h"

namespace quorlix::test {

ScreenPlan& ScreenPlan::tile(int t, int x, int y) {
    tiles.push_back({t, x, y, 0});
    return *this;
}

ScreenPlan& ScreenPlan::floor(int x, int x_end, int row) {
    const int wide = fixture_tile(kGroundTile).width;
    const int narrow = fixture_tile(kNarrowGroundTile).width;
    while (x + wide <= x_end) {
        tile(kGroundTile, x, row);
        x += wide;
    }
    while (x + narrow <= x_end) {
        tile(kNarrowGroundTile, x, row);
        x += narrow;
    }
    return *this;
}

ScreenPlan& ScreenPlan::ledge(int x, int row, int count) {
    for (int k = 0; k < count; ++k) tile(kLedgeTile, x + k * fixture_tile(kLedgeTile).width, row);
    return *this;
}

ScreenPlan& ScreenPlan::object(core::ObjectType type, std::vector<std::int16_t> params) {
    objects.push_back({static_cast<std::uint16_t>(core::type_number(type)), std::move(params)});
    return *this;
}

LevelPlan& WorldPlan::level(int number) {
    return const_cast<LevelPlan&>(std::as_const(*this).level(number));
}

const LevelPlan& WorldPlan::level(int number) const {
    for (const LevelPlan& l : levels) {
        if (l.level == number) return l;
    }
    throw std::out_of_range("the fixture has no level " + std::to_string(number));
}

namespace {

// A ledge jump is at most 31 pixels high, so each step of a staircase is 24.
constexpr int kStep = 24;

// Object records, each written with all the words its type stores (unused
// ones 0): a ladder {x, y at its foot, y at its top}, a bonus box {x, y, its
// counter at the start}, hidden food {x, y, sprite}, a secret-room item {x,
// y, secret-score index, state}, a walking monster (see `walker`), an item
// thrower {state, x, y, carrying, item x, item y} and a cave entrance {x, y,
// cave number or 1000 for the warp}.
using core::ObjectType;

prepare::ObjectRecord record(ObjectType type, std::vector<std::int16_t> params) {
    return {static_cast<std::uint16_t>(core::type_number(type)), std::move(params)};
}

// A 16-pixel object resting on the plain floor; the player standing there
// reveals hidden food with a swing from within 10 pixels of its x and picks
// it up 20 to 60 pixels right of it.
constexpr std::int16_t kOnFloorY = kFloorRow - 17;
// Where a player standing on the plain floor is (and where a walker of the
// fixture record, its probes 24 rows down, walks).
constexpr std::int16_t kStandingY = kFloorRow - kPlayerFeet;
constexpr std::int16_t kWalkerY = kFloorRow - 24;

// The secret rooms of level 1, numbered as the level-1 entrances name them
// (a fall into the pit of screen 5 or 14 left of x 105).
constexpr std::int16_t kSecretRoomFromScreen5 = 0;
constexpr std::int16_t kSecretRoomFromScreen14 = 1;
// The level-3 cave behind the entrance on screen 1, and its size.
constexpr std::int16_t kLevel3Cave = 1;
constexpr std::int32_t kLevel3CaveSize = 192;

// The plain screen: the floor across, and a ledge to jump onto.
ScreenPlan walk_screen(int ledge_x = 128) {
    ScreenPlan s;
    s.floor(0, 320).ledge(ledge_x, kFloorRow - kStep, 2);
    return s;
}

// Ledges rising to the right from x, `steps` of them, the last `top_width` tiles wide.
ScreenPlan stairs(int x, int steps, int top_width) {
    ScreenPlan s;
    s.floor(0, 320);
    for (int k = 1; k <= steps; ++k) {
        s.ledge(x + (k - 1) * 32, kFloorRow - k * kStep, k == steps ? top_width : 2);
    }
    return s;
}

LevelPlan walk_level(int level, std::uint32_t object_table) {
    LevelPlan plan{level, object_table, {}};
    for (ScreenPlan& s : plan.screens) s = walk_screen();
    // Every start point lies left of x 164: the player drops onto the floor.
    plan.screens[0] = walk_screen(224);
    return plan;
}

// A walking monster {start state, respawns, x, y, 4 unused, heading (1 left),
// animation step, hits taken, unused}: shown and walking from the start.
std::vector<std::int16_t> walker(std::int16_t x, std::int16_t heading) {
    return {3, 0, x, kWalkerY, 0, 0, 0, 0, heading, 0, 0, 0};
}

// A screen of the plain floor broken by a pit at x 64-96: a player whose
// probes both hang over it (x 56-72) drops to y 161, which the level-1
// secret entrances take (x 104 or less, y past 155).
ScreenPlan pit_screen() {
    ScreenPlan s;
    s.floor(0, 64).floor(96, 320).floor(64, 96, 190).ledge(192, kFloorRow - kStep, 2);
    return s;
}

// Level 1: nineteen screens to walk; screen 9 launches the glider at its
// right end, which carries the player over screens 10 and 11, and screen 18
// ends the level there with 45 food. Food on screen 0 and three hidden items
// on every later screen the player walks make more than the 45 the end
// needs; a walking monster waits on screen 0, a thrower on the ledge of
// screen 1, a bonus box on screen 2, and pits on screens 5 and 14 lead to
// the two secret rooms.
LevelPlan level1() {
    LevelPlan plan = walk_level(1, kLevel1Objects);
    plan.screens[5] = pit_screen();
    plan.screens[14] = pit_screen();
    for (std::size_t s = 1; s < plan.screens.size(); ++s) {
        if (s == 10 || s == 11) continue;  // gliding: no swing reaches the floor
        const bool pit = s == 5 || s == 14;
        // Each one's pick-up span (x + 21 to x + 59) ends short of the
        // glider's take-off at x 261 on screen 9 and the level end on 18.
        for (std::int16_t x :
             pit ? std::array<std::int16_t, 3>{130, 170, 210} : std::array<std::int16_t, 3>{50, 130, 190}) {
            plan.screens[s].object(ObjectType::hidden_food,
                                   {x, kOnFloorY, static_cast<std::int16_t>((s + x) % 21), 0});
        }
    }
    plan.screens[0]
        .object(ObjectType::hidden_food, {150, kOnFloorY, 2, 0})
        .object(ObjectType::walker, walker(250, 1));
    // On the ledge: each thrown item flies left at the height of a player on the floor.
    plan.screens[1].object(ObjectType::item_thrower, {0, 160, kFloorRow - kStep - 24, 0, 0, 0});
    plan.screens[2].object(ObjectType::bonus_box, {100, 136, 0, 0, 0});
    return plan;
}

// Four prizes lying on the floor of each listed screen, each worth a food and
// the first secret score: a player walking the level collects them on the
// way and has the 45 food the level's end asks for.
void scatter_prizes(LevelPlan& plan, std::initializer_list<std::size_t> screens) {
    for (std::size_t s : screens) {
        for (std::int16_t x : {60, 110, 160, 210}) {
            plan.screens[s].object(ObjectType::secret_item, {x, kOnFloorY + 1, 0, 1});
        }
    }
}

// The level-3 trunk's tile numbers, which the descent draws as cave ledge,
// rock and trunk pieces.
constexpr int kTrunkTopTile = kCaveLedgeTile;
constexpr int kTrunkRockTile = 19;
constexpr int kTrunkBarkTile = 4;

// Level 3: the warp down the trunk stands on a ledge at y 76 (row 105) on
// screen 9; screens 10 and 11 are the trunk, floored lower; the descent to
// screen 18 starts on a ledge at y 68 (row 97) on screen 17.
LevelPlan level3() {
    LevelPlan plan = walk_level(3, kLevel3Objects);
    plan.screens[9] = ScreenPlan{};
    plan.screens[9].floor(0, 320).ledge(32, 144, 2).ledge(64, 120, 2).ledge(112, 105, 2);
    // Ladders climb the trunk: from the floor of screen 10 out of its top
    // (y -2 or less goes on to screen 11), then up screen 11 to a ledge at
    // y 31 from which the player walks left into screen 12.
    plan.screens[10] = ScreenPlan{};
    plan.screens[10].floor(0, 320, 188).object(ObjectType::ladder, {140, 188 - kPlayerFeet, -4});
    plan.screens[11] = ScreenPlan{};
    plan.screens[11]
        .floor(0, 320, 193)
        .ledge(0, 60, 6)
        .object(ObjectType::ladder, {140, 193 - kPlayerFeet, 60 - kPlayerFeet});
    // The trunk is screen 17's first sixteen placements: the piece of cave
    // ledge the player waits on (the descent lands it as cave floor) and
    // fifteen pieces of trunk below it that the descent draws as rock.
    plan.screens[17] = ScreenPlan{};
    plan.screens[17].tile(kTrunkTopTile, 112, 97);
    for (int k = 0; k < 15; ++k) {
        plan.screens[17].tile(k % 2 == 0 ? kTrunkRockTile : kTrunkBarkTile, 112 + 16 * (k % 4),
                              113 + 16 * (k / 4));
    }
    plan.screens[17].floor(0, 320).ledge(32, 144, 2).ledge(64, 120, 2);
    // Standing on the floor at x 193-207 with down held enters the cave.
    plan.screens[1].object(ObjectType::cave_entrance, {200, kStandingY, kLevel3Cave});
    // None by the cave entrance, so what the cave gives can be told apart.
    scatter_prizes(plan, {0, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 15, 16});
    return plan;
}

// Level 5: the glider is boarded high up on the right of screens 9 (y below
// 20) and 18 (y 2 or less), each reached by a staircase.
LevelPlan level5() {
    LevelPlan plan = walk_level(5, kLevel5Objects);
    plan.screens[9] = stairs(32, 5, 5);
    plan.screens[18] = stairs(32, 6, 4);
    scatter_prizes(plan, {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 15, 16, 17});
    return plan;
}

// Level 7: screen 5 ends in a drop to screen 6, which has a gap down to
// screen 7; screen 9 warps to screen 10; the warp out of screen 18 stands on
// a low ledge at y 127.
LevelPlan level7() {
    LevelPlan plan = walk_level(7, kLevel7Objects);
    plan.screens[5] = ScreenPlan{};
    plan.screens[5].floor(0, 224).ledge(96, kFloorRow - kStep, 2);
    plan.screens[6] = ScreenPlan{};
    plan.screens[6].floor(0, 64).floor(128, 320);
    plan.screens[18] = ScreenPlan{};
    plan.screens[18].floor(0, 320).ledge(240, 156, 1);
    // Screen 9 has no way out to the right; an entrance with target 1000
    // warps down to screen 10.
    plan.screens[9].object(ObjectType::cave_entrance, {232, kFloorRow - kPlayerFeet, 1000});
    scatter_prizes(plan, {0, 1, 2, 3, 4, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17});
    return plan;
}

// The level-3 caves: a floor the player lands on at y 159 between two
// walls of cave rock; odd caves use the first layout, even ones the second.
std::vector<prepare::CaveTileRecord> l3_cave_layout(int rock_id) {
    std::vector<prepare::CaveTileRecord> out;
    // Ids up to 40 are tile numbers from 1 (with their collision); ids of 30
    // and above draw tile-set sprite id + 3 without collision.
    const std::int32_t ground_id = kGroundTile + 1;
    for (int x = 0; x < 320; x += 64) out.push_back({x, 188, 0, ground_id});
    for (int y = 60; y < 188; y += 32) {
        out.push_back({48, y, 0, rock_id});
        out.push_back({208, y, 0, rock_id});
    }
    for (int k = 0; out.size() < prepare::kCaveLayoutRecords; ++k) {
        out.push_back({80 + (k % 10) * 16, 24 + (k / 10) * 16, 0, 31});
    }
    return out;
}

// Secret rooms have a floor across at row 168 and the way out, a lift, at
// their left end; their items lie on the floor right of where the player
// drops in, each worth the room's own secret score and one food.
prepare::ObjectTable level1_secret_rooms() {
    prepare::ObjectTable rooms(2);
    for (std::int16_t x = 100; x <= 260; x += 40) {
        rooms[kSecretRoomFromScreen5].push_back(
            record(ObjectType::secret_item, {x, kOnFloorY + 1, kSecretRoomFromScreen5, 1}));
    }
    for (std::int16_t x = 140; x <= 260; x += 60) {
        rooms[kSecretRoomFromScreen14].push_back(
            record(ObjectType::secret_item, {x, kOnFloorY + 1, kSecretRoomFromScreen14, 1}));
    }
    return rooms;
}

// The caves (cave i is screen 100 + i, shared by every level). The level-3
// cave is entered at (86, 159) on a floor at row 188 and kept within x
// 85-183; its hidden food lies on that floor.
prepare::ObjectTable level3_cave_objects() {
    prepare::ObjectTable caves(kLevel3Cave + 1);
    constexpr std::int16_t kCaveFoodY = 188 - 17;
    caves[kLevel3Cave] = {record(ObjectType::hidden_food, {100, kCaveFoodY, 4, 0}),
                          record(ObjectType::hidden_food, {140, kCaveFoodY, 7, 0})};
    return caves;
}

prepare::MonsterTable monster_record(std::int32_t base) {
    prepare::MonsterTable t;
    auto& v = t.values;
    v[0] = 0;  // effect x offset
    // The club reaches a little further than the monster's touch hurts
    // (most kinds hurt up to 20 pixels right of the player and 30 left of it).
    v[1] = 40;         // reach right
    v[2] = 16;         // probe x
    v[3] = 24;         // probe y: the blob's ground line
    v[5] = 44;         // reach left
    v[7] = base + 3;   // dying
    v[8] = base;       // appearing
    v[9] = base;       // walk base
    v[10] = base + 2;  // hurt
    v[11] = 2;         // hit points
    v[12] = 1;         // turns when hit
    const std::array<std::int32_t, 8> walk = {0, 1, 0, 1, 0, 1, 0, 1};
    for (std::size_t k = 0; k < walk.size(); ++k) v[13 + k] = walk[k];
    return t;
}

// Monster sprite bases in the object sheet (blobs at 20-37 and 47-59).
std::int32_t monster_base(std::uint16_t type) {
    switch (type) {
        case 10:
        case 34:
            return 20;
        case 11:
        case 38:
            return 24;
        case 12:
        case 39:
            return 28;
        case 13:
            return 32;
        case 26:
            return 47;
        case 27:
            return 51;
        default:
            return 55;
    }
}

prepare::AdlibVoice adlib_voice(int multiple, int decay, int sustaining, int vibrato, int wave) {
    // One operator in the AdLib order: ksl, multiple, feedback, attack, sustain,
    // sustaining, decay, release, output level, tremolo, vibrato, ksr, connection.
    const auto op = [&](int level) {
        return std::array<std::int32_t, 13>{0, multiple, 0, 15,      3, sustaining, decay,
                                            5, level,    0, vibrato, 0, 0};
    };
    prepare::AdlibVoice v{};
    const auto first = op(18);
    const auto second = op(0);
    std::copy(first.begin(), first.end(), v.begin());
    std::copy(second.begin(), second.end(), v.begin() + 13);
    v[26] = wave;
    v[27] = 0;
    return v;
}

}  // namespace

WorldPlan fixture_world() {
    WorldPlan w;
    w.levels = {level1(), level3(), level5(), level7()};
    w.caves = level3_cave_objects();
    w.secret_rooms = level1_secret_rooms();
    w.l3_caves = {l3_cave_layout(40), l3_cave_layout(44)};
    w.cave_sizes.fill(prepare::kDefaultCaveSize);
    w.cave_sizes[kLevel3Cave] = kLevel3CaveSize;
    for (std::size_t k = 0; k < w.secret_scores.size(); ++k) {
        w.secret_scores[k] = static_cast<std::int32_t>(500 * (k + 1));
    }
    w.adlib_voices.voices = {adlib_voice(2, 4, 1, 0, 0), adlib_voice(1, 3, 1, 1, 1),
                             adlib_voice(0, 8, 0, 0, 2)};
    for (const prepare::MonsterTableRef& ref : prepare::monster_table_refs()) {
        w.monsters[ref.offset] = monster_record(monster_base(ref.type));
        if (ref.alt_offset != 0) w.monsters[ref.alt_offset] = monster_record(monster_base(27));
    }
    return w;
}

DurTable fixture_dur_table() {
    DurTable table;
    for (int t = 0; t < kTileCount; ++t) {
        const TileSpec spec = fixture_tile(t);
        for (int row = 0; row < spec.solid_rows; ++row) {
            table[static_cast<std::size_t>(t)].push_back(
                {0, static_cast<std::int16_t>(row), static_cast<std::int16_t>(spec.width)});
        }
    }
    return table;
}

ExeTables exe_tables_of(const WorldPlan& world) {
    ExeTables t;
    for (const LevelPlan& level : world.levels) {
        prepare::LevelTiles tiles{level.level, {}};
        prepare::ObjectTable objects;
        for (std::size_t s = 0; s < level.screens.size(); ++s) {
            tiles.screens.push_back({static_cast<std::int32_t>(s), level.screens[s].tiles});
            objects.push_back(level.screens[s].objects);
        }
        t.tiles.push_back(std::move(tiles));
        t.objects[level.object_table] = std::move(objects);
    }
    t.objects[prepare::kCaveObjectTable] = world.caves;
    t.objects[prepare::kSecretRoomObjectTable] = world.secret_rooms;
    t.monsters = world.monsters;
    t.l3_caves = world.l3_caves;
    t.cave_sizes = world.cave_sizes;
    t.secret_scores = world.secret_scores;
    t.adlib_voices = world.adlib_voices;
    return t;
}

}  // namespace quorlix::test
