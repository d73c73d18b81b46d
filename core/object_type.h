// The object types of a screen's object list and the states of the monster
// state machine, named by what they do in the rules.
//
// Both keep the game's own numbers: the executable's object lists, the
// per-type tables and the saved entities store these values, so an
// enumerator's number never changes. An entity may also hold a value outside
// the named ones (a type byte 40-255 from a damaged list, a monster state of
// 7 or more); the rules treat such a type as an inert object and such a
// state as a dead monster.
#pragma once

#include <compare>
#include <cstdint>

namespace quorlix::core {

enum class ObjectType : std::uint8_t {
    ladder = 1,                  // climbed between its two end heights
    static_hazard = 2,           // hurts on touch
    breakable_block = 3,         // two club hits break it for food and 50 points
    deadly_block = 4,            // three club hits wear it down; standing under it is fatal
    bonus_box = 5,               // wobbles into view; a club hit lets its power-up rise
    hidden_food = 6,             // club hits uncover it; touching it collects it
    secret_item = 7,             // a secret room's prize, worth the room's score
    scenery_pair = 8,            // two sprites, hidden while the player glides
    leaping_hazard = 9,          // leaps up out of the ground and falls back
    walker = 10,                 // the plain monster
    fireball_thrower = 11,       // a monster that throws the fireball
    short_reach_walker = 12,     // a monster whose touch reaches 20 pixels
    long_reach_walker = 13,      // a monster whose touch reaches 60 pixels
    item_thrower = 14,           // throws items at the player; flees when clubbed
    bird = 15,                   // flies across at one of four heights
    lift = 16,                   // a platform moving up and down
    inert = 17,                  // drawn, nothing more
    cave_entrance = 18,          // pressing down on it enters a cave
    flickering_hazard = 19,      // alternates two sprites; hurts on touch
    power_up = 20,               // touching it grants its bonus
    cave_exit = 21,              // walking to a cave's end leaves for this screen
    pulsing_hazard = 22,         // grows and shrinks; hurts while grown
    jittering_hazard = 23,       // shakes about in a cave; a club hit removes it
    animated_object = 24,        // cycles four phases; hurts outside phase 0
    second_ladder = 25,          // a ladder like type 1
    light_cycle_walker = 26,     // a monster with other sprites in half the light cycle
    tall_walker = 27,            // a monster with a taller touch box
    breakable_rock = 28,         // two club hits break it for food and 50 points
    snapping_hazard = 29,        // opens and snaps shut
    ambusher = 30,               // drops objects towards the player from its home
    leaping_fish = 31,           // leaps across in an arc
    bobbing_thrower = 32,        // throws items while bobbing; flees when clubbed
    near_reach_walker = 33,      // a monster whose touch reaches 25 pixels
    far_reach_walker = 34,       // a monster whose touch reaches 49 pixels
    roaming_scenery = 35,        // animated scenery that moves about its range
    ranged_leaping_hazard = 36,  // a leaping hazard that lands somewhere else each time
    springboard = 37,            // standing on it springs the player up
    sentry = 38,                 // a monster shown at home while the player is far
    scoreless_walker = 39,       // a monster that scores nothing when collected
};

// The types that share the monster state machine, the club and touch rules
// of monsters and the BOMB.
constexpr bool is_monster_type(ObjectType type) {
    switch (type) {
        case ObjectType::walker:
        case ObjectType::fireball_thrower:
        case ObjectType::short_reach_walker:
        case ObjectType::long_reach_walker:
        case ObjectType::light_cycle_walker:
        case ObjectType::tall_walker:
        case ObjectType::near_reach_walker:
        case ObjectType::far_reach_walker:
        case ObjectType::sentry:
        case ObjectType::scoreless_walker:
            return true;
        default:
            return false;
    }
}

// The type a stored byte names (any byte, as the saves and lists hold it).
constexpr ObjectType object_type(std::uint32_t value) {
    return static_cast<ObjectType>(value & 0xffU);
}

// The byte the saves, traces and tables keep for a type.
constexpr int type_number(ObjectType type) {
    return static_cast<int>(type);
}

// `Entity::state` of a monster. Other types keep a phase of their own in the
// same word, so it stays an integer; these compare with it directly.
enum class MonsterState : std::int32_t {
    waiting = 0,    // hidden until the player comes near
    appearing = 1,  // two ticks
    frozen = 2,     // does not change
    walking = 3,
    knocked_back = 4,  // two ticks after a club hit
    stunned = 5,       // blinks; touching it collects it
    dead = 6,          // and every state above: respawns or is gone
};

constexpr std::int32_t state_value(MonsterState state) {
    return static_cast<std::int32_t>(state);
}

constexpr bool operator==(std::int32_t value, MonsterState state) {
    return value == state_value(state);
}

constexpr std::strong_ordering operator<=>(std::int32_t value, MonsterState state) {
    return value <=> state_value(state);
}

}  // namespace quorlix::core

// The rules and their tests name these from the simulation's side.
namespace quorlix::systems {
using core::MonsterState;
using core::ObjectType;
}  // namespace quorlix::systems
