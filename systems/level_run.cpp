/*
 * Runs a level turn by turn on one SystemsState, with the entities of unbound screens parked in a
 * store. A turn runs the tick and its follow-up steps, turns request flags into a report, and on a
 * screen change swaps entity lists and rebuilds the collision. The bound screen's list lives in
 * the state and its store entry is empty until the next binding puts it back, so a screen must be
 * bound before the first step. After `step`, callers advance the drawing's counters with
 * `step_shown_counters` and finish with `end_turn`.
 */
#include "systems/level_run.h"

#include <utility>

#include "systems/level_steps.h"
#include "systems/table_index.h"
#include "systems/tick.h"
#include "systems/trunk_descent.h"
#include "systems/weapon_step.h"

namespace quorlix::systems {

// Keeps caves and secret rooms apart although they share screen numbers from 100 up: screen 103 is
// stored under 1003 as a cave and 2003 as a secret room. Below 100 the flag is ignored.
std::int32_t screen_store_key(std::int32_t screen, bool in_secret) {
    if (screen < 100) return screen;
    return in_secret ? screen + 1900 : screen + 900;
}

// Fields not set here keep their value from `base`, so lives, score and food carry over unless
// `start` or god mode replaces them. Later assignments win, which makes the order matter.
core::SystemsState level_start_state(const LevelStart& start, core::SystemsState base) {
    core::SystemsState& s = base;
    s.entities.clear();
    s.level = start.level;
    s.screen = start.start_screen;
    // The player at the start point, standing, unhurt; the positions before
    // the first tick are left to it (it copies them), as are the climbing
    // bounds.
    s.x = s.safe_x = start.start_x;
    s.y = s.safe_y = start.start_y;
    s.jump_profile = 20;
    s.jump_step = s.facing_left = s.walk_frame = s.sprite_dx = s.sprite_dy = 0;
    s.attack_phase = s.attack_latch = s.axe_flag = s.climbing = 0;
    s.warp = 0;
    s.warp_blink = 0;
    s.hurt_timer = 40;
    s.hurt_blink = 0;
    s.energy = 10;
    s.on_platform = s.death_phase = s.soul_step = s.soul_x = s.soul_y = 0;
    // Quirk: the safe screen is screen 0 wherever the level starts.
    s.safe_screen = 0;
    s.safe_cave = -1;
    s.safe_secret = -1;
    s.safe_gliding = 0;
    s.saved_jump_profile = 0;
    s.sprite = 0;
    s.frame_counter = 1;
    s.intro_countdown = start.start_screen == 0 ? 17 : 0;
    // Moves the player only: the safe position stays at the level's start point.
    if (start.placed) {
        s.x = start.placed->first;
        s.y = start.placed->second;
    }
    if (start.lives) s.lives = *start.lives;
    if (start.score) s.score = *start.score;
    s.god = start.god ? 1 : 0;
    s.enhanced = start.enhanced ? 1 : 0;
    // Comes after the given lives, so god mode overrides them, but before the given food, which
    // therefore replaces the 45. A negative food count is ignored.
    if (start.god) {
        s.energy = 999;
        s.lives = 99;
        s.food = 45;
    }
    if (start.food && *start.food >= 0) s.food = *start.food;
    if (start.enhanced && !start.from_save) {
        // The enhanced look opens a level with the player appearing in a puff.
        s.appear_timer = 15;
        // Taken after any placement above, so the puff appears where the player really stands.
        s.effect_x = s.x;
        s.effect_y = s.y;
    }
    return base;
}

namespace {

// The monsters whose drawn sprite binding recomputes from their animation
// (the sentry keeps the sprite it has).
bool redraws_on_binding(core::ObjectType type) {
    return core::is_monster_type(type) && type != core::ObjectType::sentry;
}

// Recomputes the sprite from the state and animation count, as a stored monster's sprite may
// belong to another point of the light cycle. States without a branch here, such as waiting and
// dead, keep their sprite.
void refresh_monster_sprite(core::Entity& e, std::int32_t light_cycle) {
    using core::MonsterState;
    // Light cycle values 0 to 16 select the alternate sprites, 17 and up the normal ones.
    const bool alternate_half = light_cycle < 17;
    if (e.state == MonsterState::appearing) {
        e.sprite = e.anim + e.appear_sprite;
    } else if (e.state == MonsterState::walking) {
        // A negative alternate base means the monster has no alternate set, so it keeps its normal
        // frames and base throughout the cycle.
        const bool alt = alternate_half && e.alt_base_sprite >= 0;
        const auto& frames = alt ? e.alt_walk_frames : e.walk_frames;
        const std::int32_t base = alt ? e.alt_base_sprite : e.base_sprite;
        // An empty frame list falls back to a two-step walk on the base sprite; otherwise the
        // count is wrapped to the list's length to stay a valid index.
        const std::int32_t frame = frames.empty() ? wrap_index(e.anim, 2)
                                                  : frames[static_cast<std::size_t>(wrap_index(
                                                        e.anim, static_cast<std::int32_t>(frames.size())))];
        e.sprite = frame + base;
    } else if (e.state == MonsterState::knocked_back) {
        e.sprite = (e.alt_hurt_sprite >= 0 && alternate_half) ? e.alt_hurt_sprite : e.hurt_sprite;
    } else if (e.state == MonsterState::stunned) {
        e.sprite = wrap_index(e.hits, 2) + e.dying_sprite;
    }
}

}  // namespace

// Both apex requests give the same name, so it is listed twice when both are set.
std::vector<std::string_view> TurnSounds::names() const {
    std::vector<std::string_view> out;
    if (hit) out.emplace_back("SFX_HIT");
    if (generic) out.emplace_back("SFX_GENERIC");
    if (jump_apex) out.emplace_back("SFX_JUMP_APEX");
    if (long_jump_apex) out.emplace_back("SFX_JUMP_APEX");
    return out;
}

ShownCounters ShownCounters::of(const core::SystemsState& s) {
    return {s.attack_phase, s.vanish_timer, s.appear_timer, s.intro_countdown, s.food};
}

// Returns `state` itself when the five counters already match, which saves copying the whole
// state. Otherwise the result refers to `scratch`, so both arguments must outlive its use.
const core::SystemsState& ShownCounters::over(const core::SystemsState& state,
                                              core::SystemsState& scratch) const {
    if (of(state) == *this) return state;
    scratch = state;
    scratch.attack_phase = attack_phase;
    scratch.vanish_timer = vanish_timer;
    scratch.appear_timer = appear_timer;
    scratch.intro_countdown = intro_countdown;
    scratch.food = food;
    return scratch;
}

// Clears the flag as it reads it, so one request is reported once. A value other than 1 is left as
// it is and reports nothing.
bool take_request(std::uint8_t& flag) {
    if (flag != 1) return false;
    flag = 0;
    return true;
}

LevelRun::LevelRun(core::SystemsState state, ScreenStore store, bool god, SimSwitches switches, core::Rng rng)
    : state_(std::move(state)), store_(std::move(store)), rng_(rng), god_(god), switches_(switches) {}

TurnReport LevelRun::step(const core::FrameInputs& in, const TurnOptions& options) {
    auto& s = state_;
    TurnReport report;
    // Saved before the tick, which may set `s.screen` to the destination; the trunk descent test
    // needs both ends.
    const std::int32_t from_screen = s.screen;
    if (!options.frozen) step_level_timer(s, god_);
    copy_previous_positions(s);
    widen_roaming_bounds(s, options.margin);
    run_tick(s, in, options.frozen, rng_);
    if (options.after_tick) options.after_tick(s);
    if (god_) apply_god_mode(s);
    run_post_frame_steps(s, switches_);
    // Set after the tick and its follow-up steps, so a forced completion still plays this turn in
    // full before the check below ends it.
    if (options.complete_level) s.level_done = 1;
    if (options.margin_monsters && !options.frozen) margin_monsters_.step(s);
    // Ends the turn before the sound requests are taken and before any screen is bound. Clearing
    // the change flag drops a change asked for in the same tick.
    if (s.level_done != 0) {
        s.screen_changed = 0;
        report.level_done = true;
        return report;
    }
    report.game_over = s.game_over != 0;
    report.screen_changed = s.screen_changed != 0;
    report.sounds.hit = take_request(s.sfx_hit);
    report.sounds.generic = take_request(s.sfx_generic);
    report.sounds.jump_apex = take_request(s.sfx_jump_apex);
    report.sounds.long_jump_apex = take_request(s.sfx_jump);
    // Comes before the secret room check because binding a secret room readies the bubbles, which
    // decide whether sparkles are shown this very turn.
    if (report.screen_changed) change_screen(from_screen, options.geometry, report, options.margin_monsters);
    if (s.in_secret != 0) {
        // The room's sparkles give way to its bubbles where those are shown;
        // the generator moves on the same either way.
        secret_tiles_ = secret_room_tiles(rng_.state, !(bubbles_ready_ && s.enhanced != 0));
        report.secret_tiles = true;
    }
    step_bubbles();
    return report;
}

void LevelRun::change_screen(std::int32_t from_screen, const LevelGeometry& geometry, TurnReport& report,
                             bool margin_monsters) {
    auto& s = state_;
    report.change = begin_screen_change(s);
    // Copied before binding, while the state still holds the old screen's entities and collision.
    before_change_ = s;
    report.descent = is_trunk_descent(s.level, from_screen, s.screen);
    if (report.descent) s.descent_digits = roll_descent_digits(rng_);
    clear_screen_transients(s);
    bind_screen(s.screen, geometry);
    finish_screen_change(s);
    // The trunk that carried the player down lies on the new screen.
    if (report.descent) stamp_trunk(s.collision, geometry);
    place_margin_monsters(margin_monsters, geometry);
}

// Placed anew on each screen change, after binding has put the old screen's list back in the
// store. Turning the option off drops the ones there were.
void LevelRun::place_margin_monsters(bool on, const LevelGeometry& geometry) {
    margin_monsters_ = on ? MarginMonsters::placed(store_, state_, static_cast<int>(geometry.screens.size()))
                          : MarginMonsters{};
}

// Entities come first, since the sprite refresh works on the new list. Inactive and hidden ones
// keep their stored sprite.
void LevelRun::bind_screen(std::int32_t screen, const LevelGeometry& geometry) {
    bind_entities(screen);
    auto& s = state_;
    for (auto& e : s.entities) {
        if (e.active == 0 || e.visible == 0 || !redraws_on_binding(e.type)) continue;
        refresh_monster_sprite(e, s.light_cycle);
    }
    s.collision = screen_collision(geometry, screen, s.in_secret != 0, s.cave_id, s.tables);
}

std::int32_t LevelRun::bind_entities(std::int32_t screen) {
    auto& s = state_;
    const bool secret_room = screen >= 100 && s.in_secret != 0;
    // Seeded once, at the first secret room bound; later rooms carry on with the same bubbles.
    if (secret_room && !bubbles_ready_) {
        bubbles_.rng = FluidBubbleSystem::kSeed;
        bubbles_.init();
        bubbles_ready_ = true;
    }
    // Uses the remembered key, because `s.screen` may already name the destination. A negative key
    // means nothing is bound yet. Storing before the lookup also lets a screen be bound again
    // without losing its list: binding 3 over 3 puts the list away and takes it straight back.
    if (bound_key_ >= 0) store_[bound_key_] = std::move(s.entities);
    const std::int32_t key = screen_store_key(screen, s.in_secret != 0);
    if (auto it = store_.find(key); it != store_.end()) {
        s.entities = std::move(it->second);
        // A moved-from vector has no promised contents, so it is emptied explicitly.
        it->second.clear();
    } else {
        // A screen with no entry in the store starts with no entities.
        s.entities.clear();
    }
    bound_key_ = key;
    s.screen = screen;
    return key;
}

void LevelRun::step_bubbles() {
    if (state_.in_secret != 0 && bubbles_ready_ && state_.enhanced != 0) bubbles_.tick();
}

// Returns the counters from before they advance; `ShownCounters::over` can lay them back over the
// state for drawing. The food count is clamped only when the HUD is shown, so hiding it can change
// the state.
ShownCounters LevelRun::step_shown_counters(std::size_t object_sprites, bool hud_shown) {
    const ShownCounters before = ShownCounters::of(state_);
    repeat_swing_step(object_sprites);
    advance_effect_timers(state_);
    if (hud_shown) clamp_food_to_hud(state_);
    advance_intro_countdown(state_);
    return before;
}

// The swing advances here only if drawing would get as far as the weapon, which depends on how
// many object sprites are loaded.
void LevelRun::repeat_swing_step(std::size_t object_sprites) {
    if (drawing_reaches_weapon_step(state_, object_sprites)) advance_attack_phase(state_);
}

void LevelRun::end_turn() {
    count_down_transition_wait(state_);
}

}  // namespace quorlix::systems
