/*
 * Builds a screen's entities by dispatching each object record on its type number. For each
 * record, the spawn function wraps the parameter words, and the type decides which words are read
 * and in what order, so the same word index means different things from type to type. Monster
 * types take their sprites, reach and hit points from the tables that were loaded beforehand; the
 * other types use constants written here. Some types draw from the shared generator while they are
 * filled, so the order of records and of the draws inside a case decides which entity gets which
 * number.
 */
#include "systems/spawn.h"

#include <utility>

#include "core/game_tables.h"
#include "core/rng.h"
#include "systems/table_index.h"

namespace quorlix::systems {

namespace {

using core::Entity;
using core::ObjectType;

// Parameters a short record does not have read as 0.
struct Params {
    // Borrowed from the record, so a Params must not outlive it. The words widen with their sign,
    // which keeps negative positions negative.
    const std::vector<std::int16_t>& words;
    std::int32_t operator()(std::size_t i) const { return i < words.size() ? words[i] : 0; }
};

// 16 + draw mod 5: the remainder with bit 4 set.
int leap_speed(core::Rng& rng) {
    // A draw of 13 leaves 3 and gives 19. The remainder stays below 16, so the OR adds exactly as
    // a plus would.
    return 16 | (rng.draw() % 5);
}

// Combines two sources: the record gives place, direction and start state, the tables give looks
// and reach by type number. Table values need at least 21 entries, because the walk frames are
// copied by fixed position.
void fill_monster(Entity& e, const Params& p, const MonsterTables& tables) {
    e.start_state = p(0);
    e.respawns = p(1);
    e.home_x = e.x = p(2);
    e.home_y = e.y = p(3);
    e.dir = p(8);
    e.anim = p(9);
    e.hits = p(10);
    e.state = 0;
    e.hit_w = e.hit_h = 32;
    // A type without a primary record is no error: its sprites, hit points and reach keep the
    // defaults of Entity.
    if (auto it = tables.primary.find(core::type_number(e.type)); it != tables.primary.end()) {
        const auto& v = it->second.values;
        e.sprite = e.appear_sprite = v[8];
        e.base_sprite = v[9];
        // The end position is exclusive, so this takes the eight entries 13 to 20.
        e.walk_frames.assign(v.begin() + 13, v.begin() + 21);
        e.hurt_sprite = v[10];
        e.dying_sprite = v[7];
        e.hit_points = v[11];
        e.effect_dx = v[0];
        e.probe_dx = v[2];
        e.probe_dy = v[3];
        e.reach_right = v[1];
        e.reach_left = v[5];
        e.turn_on_hit = v[12];
    }
    // Looked up separately from the primary record, and it fills only the alternate sprites.
    if (auto it = tables.alternate.find(core::type_number(e.type)); it != tables.alternate.end()) {
        const auto& v = it->second.values;
        e.alt_base_sprite = v[9];
        e.alt_hurt_sprite = v[10];
        e.alt_walk_frames.assign(v.begin() + 13, v.begin() + 21);
    }
    // Only a positive start state takes effect at once. With -3 the monster stays hidden in state
    // 0, while start_state still holds -3.
    e.visible = p(0) > 0 ? 1 : 0;
    if (p(0) > 0) e.state = p(0);
}

// Makes four draws in a fixed order: main position, part position, main tick, part tick.
// Reordering them would change the scenery and leave the total number of draws the same.
void fill_roaming_scenery(Entity& e, const Params& p, core::Rng& rng) {
    e.roam_max = p(0);
    e.roam_min = p(1);
    const std::int32_t span = p(0) - p(1);
    // Quirk: the remainders take the draw and the range as unsigned 16-bit numbers.
    const auto r = static_cast<std::uint16_t>(span >= 2 ? span : 1);
    // With bounds 200 and 50 the range is 150, so a draw of 400 leaves 100 and x becomes 150. The
    // upper bound itself is not reached. A span below 2, reversed bounds included, uses range 1,
    // which puts both parts at p(1) and avoids a division by zero.
    e.x = p(1) + static_cast<std::uint16_t>(rng.draw()) % r;
    e.part_home_x = p(1) + static_cast<std::uint16_t>(rng.draw()) % r;
    e.main_frame = 56;
    e.part_frame = 77;
    e.main_tick = rng.draw() & 1;
    e.part_tick = rng.draw() & 1;
    e.y = 159;
    e.sprite = e.main_frame;
    e.part_sprite = e.part_frame;
    e.part_x = e.part_home_x;
    e.part_y = 165;
    e.visible = 1;
    e.hit_w = e.hit_h = 0;
}

void set_box(Entity& e, std::int32_t w, std::int32_t h) {
    e.hit_w = w;
    e.hit_h = h;
}

// The first of a scenery pair; `second_of_pair` makes the other one.
void fill_pair(Entity& e, const Params& p) {
    // The record counts sprites from one and the entity from zero, so 1 becomes 0 and an absent
    // word becomes -1.
    e.x = p(0), e.y = p(1), e.sprite = p(2) - 1;
    set_box(e, 24, 24);
}

// Takes only the type from the first entity. Position and sprite come from words 3 to 5 of the
// same record, and the remaining fields keep their defaults.
Entity second_of_pair(const Entity& first, const Params& p) {
    Entity second;
    second.type = first.type;
    second.x = p(3), second.y = p(4), second.sprite = p(5) - 1;
    set_box(second, 24, 24);
    return second;
}

bool known_type(ObjectType type) {
    const int n = core::type_number(type);
    return n >= 1 && n <= 39;
}

// Writes a fresh entity's per-type values; `kind` is the type the rules
// treat it as (every type outside 1-39 is an inert object).
void fill_by_type(Entity& e, ObjectType kind, const Params& p, const MonsterTables& tables, int cave,
                  const core::GameTables& game_tables, core::Rng& rng) {
    // Monsters leave here, before the switch, so its default case never sees one.
    if (core::is_monster_type(kind)) {
        fill_monster(e, p, tables);
        return;
    }
    switch (kind) {
        case ObjectType::ladder:
        case ObjectType::second_ladder:
            e.x = p(0);
            // The top of the range and the position start from the same word.
            e.y = e.range_lo = p(1);
            e.range_hi = p(2);
            e.visible = 0;
            break;
        case ObjectType::static_hazard:
            e.x = p(0), e.y = p(1), e.sprite = 129;
            set_box(e, 16, 16);
            break;
        case ObjectType::breakable_block:
            e.x = p(0), e.y = p(1), e.sprite = 125, e.counter = 2;
            set_box(e, 16, 16);
            break;
        case ObjectType::deadly_block:
            e.x = p(0), e.y = p(1), e.sprite = 143, e.counter = 3;
            set_box(e, 16, 16);
            break;
        case ObjectType::bonus_box:
            e.x = p(0), e.y = p(1), e.counter = e.tick_count = p(2), e.flags = 0, e.visible = 0;
            set_box(e, 40, 30);
            break;
        case ObjectType::hidden_food:
            // The offset here is 60, but 61 for the secret item below: a base of 5 shows sprite 65
            // here and 66 there.
            e.x = p(0), e.y = p(1), e.base_sprite = p(2), e.sprite = p(2) + 60, e.state = 2, e.visible = 0;
            set_box(e, 16, 16);
            break;
        case ObjectType::secret_item:
            e.x = p(0), e.y = p(1), e.base_sprite = p(2), e.state = p(3), e.sprite = p(2) + 61;
            set_box(e, 16, 16);
            break;
        case ObjectType::scenery_pair:
            fill_pair(e, p);
            break;
        case ObjectType::leaping_hazard:
            e.x = p(0);
            // Starts below y 181, the height at which the post-frame steps treat a player as
            // fallen off the bottom.
            e.y = e.home_y = 220;
            e.state = 0;
            e.speed = leap_speed(rng);
            e.sprite = 83;
            e.visible = 0;
            set_box(e, 24, 16);
            break;
        case ObjectType::item_thrower:
        case ObjectType::bobbing_thrower:
            // The state comes first in these records, which moves the position to words 1 and 2.
            e.state = p(0), e.x = p(1), e.y = p(2);
            e.carrying = p(3), e.carry_x = p(4), e.carry_y = p(5);
            e.sprite = e.base_sprite = 92;
            set_box(e, 24, 24);
            break;
        case ObjectType::bird:
            // Words 4 to 7 go to the first four extra slots. The position is not set here and
            // keeps its default.
            for (std::size_t i = 0; i < 4; ++i) e.extra[i] = p(4 + i);
            e.extra[4] = e.extra[5] = 0;
            e.state = 0;
            e.sprite = e.base_sprite = 40;
            e.visible = 0;
            break;
        case ObjectType::lift:
            e.x = p(0);
            // Word 2 is not read; the range continues from word 3.
            e.y = e.track_y = p(1);
            e.range_lo = p(3), e.range_hi = p(4), e.dir = p(5), e.step = p(6);
            e.speed = 0;
            e.sprite = -1000;
            set_box(e, 32, 8);
            break;
        case ObjectType::cave_entrance:
            e.x = p(0), e.y = p(1), e.counter = p(2), e.visible = 0;
            set_box(e, 32, 32);
            break;
        case ObjectType::flickering_hazard:
            e.x = p(0), e.state = p(1), e.y = p(2);
            e.sprite = e.base_sprite = 25;
            set_box(e, 16, 24);
            break;
        case ObjectType::power_up: {
            e.x = p(0), e.y = p(1), e.base_sprite = p(2), e.state = p(3);
            const std::int32_t b = p(2);
            // Bases 0 to 5 index the table, so 2 gives 89; others are offset, so 6 gives 67. The
            // range check also keeps a negative base from indexing the array.
            e.sprite = (b >= 0 && b <= 5) ? kBonusSprites[static_cast<std::size_t>(b)] : b + 61;
            set_box(e, 16, 16);
            break;
        }
        case ObjectType::cave_exit:
            // The two coordinates go to the home fields; the entity itself sits hidden at the
            // origin.
            e.counter = p(0), e.home_x = p(1), e.home_y = p(2);
            e.x = e.y = 0;
            e.visible = 0;
            break;
        case ObjectType::pulsing_hazard:
            e.x = p(0);
            // Word 1 is not read; the height is word 2.
            e.y = e.home_y = p(2);
            e.counter = rng.draw() % 15;
            e.state = 0;
            e.sprite = e.base_sprite = 118;
            set_box(e, 16, 16);
            break;
        case ObjectType::jittering_hazard: {
            e.x = p(0), e.y = p(1), e.state = p(2);
            e.sprite = e.base_sprite = 121;
            set_box(e, 16, 16);
            e.range_lo = 40;
            // The size may be absent. A size of 400 gives a right bound of 392, and without a size
            // the bound is 312.
            const auto size = game_tables.cave_size(cave);
            e.range_hi = size ? *size - 8 : 312;
            break;
        }
        case ObjectType::animated_object: {
            e.x = p(0), e.y = p(1), e.base_sprite = p(2);
            // The base is kept as read and only the phase is wrapped: -1 becomes phase 3, sprite
            // 84.
            const std::int32_t phase = wrap_index(p(2), 4);
            e.sprite = kAnimFoodL3Sprites[static_cast<std::size_t>(phase)];
            e.counter = 0;
            set_box(e, 16, 16);
            break;
        }
        case ObjectType::breakable_rock:
            e.x = p(0), e.y = p(1), e.sprite = 116, e.counter = 2;
            set_box(e, 16, 16);
            break;
        case ObjectType::snapping_hazard:
            e.x = p(0), e.y = p(1);
            e.sprite = e.base_sprite = 150;
            e.counter = rng.draw() % 10;
            set_box(e, 24, 16);
            break;
        case ObjectType::ambusher:
            // Word 0 is not read. The home copy and the touch point, 5 right and 5 down, derive
            // from the same two words.
            e.x = e.home_x = p(1);
            e.y = e.home_y = p(2);
            e.state = 0;
            e.sprite = 153;
            e.overlay_sprite = 146;
            e.touch_x = p(1) + 5;
            e.touch_y = p(2) + 5;
            set_box(e, 24, 20);
            break;
        case ObjectType::leaping_fish:
            e.dir = p(5);
            // Speed is drawn before x, and this order must stay. The record gives only the
            // direction; x falls between 0 and 209.
            e.speed = leap_speed(rng);
            e.x = rng.draw() % 210;
            e.y = e.home_y = 220;
            e.state = 0;
            e.sprite = 55;
            set_box(e, 24, 16);
            break;
        case ObjectType::roaming_scenery:
            fill_roaming_scenery(e, p, rng);
            break;
        case ObjectType::ranged_leaping_hazard:
            // The upper bound comes before the lower one in the record.
            e.x = p(0), e.roam_max = p(4), e.roam_min = p(5);
            e.y = 220;
            e.speed = leap_speed(rng);
            e.state = 0;
            e.sprite = 83;
            set_box(e, 24, 24);
            break;
        case ObjectType::springboard:
            e.x = p(0), e.y = p(1), e.sprite = 146;
            set_box(e, 16, 16);
            break;
        default:  // the inert object
            e.x = p(0), e.y = p(1), e.visible = 1;
            break;
    }
}

}  // namespace

MonsterTables MonsterTables::from_exe(formats::ByteSpan exe) {
    MonsterTables tables;
    for (const auto& ref : prepare::monster_table_refs()) {
        tables.primary[ref.type] = prepare::read_monster_table(exe, ref.offset);
        // An offset of 0 marks a type that has no alternate record, so nothing is read and the map
        // gets no entry.
        if (ref.alt_offset != 0)
            tables.alternate[ref.type] = prepare::read_monster_table(exe, ref.alt_offset);
    }
    return tables;
}

// Works through the list strictly in order, because entity order and generator draws both follow
// it. The same records, tables, cave and generator state give the same entities.
std::vector<Entity> spawn_screen_entities(const std::vector<prepare::ObjectRecord>& records,
                                          const MonsterTables& tables, int cave,
                                          const core::GameTables& game_tables, core::Rng& rng) {
    std::vector<Entity> out;
    // A starting capacity only: each scenery pair adds one entity more than the record count.
    out.reserve(records.size());
    for (const auto& record : records) {
        const Params p{record.params};
        Entity e;
        e.type = core::object_type(record.type);
        // The entity keeps the record's own type number even when it is filled as an inert object.
        const ObjectType kind = known_type(e.type) ? e.type : ObjectType::inert;
        fill_by_type(e, kind, p, tables, cave, game_tables, rng);
        const bool pair = kind == ObjectType::scenery_pair;
        out.push_back(std::move(e));
        // Reads the first entity from the vector, since e has been moved from. The second is a
        // finished value before push_back can reallocate and invalidate that reference.
        if (pair) out.push_back(second_of_pair(out.back(), p));
    }
    return out;
}

}  // namespace quorlix::systems
