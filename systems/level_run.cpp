#include "systems/level_run.h"

#include <utility>

#include "systems/level_steps.h"
#include "systems/tick.h"
#include "systems/weapon_step.h"

namespace quorlix::systems {

std::int32_t screen_store_key(std::int32_t screen, bool in_secret) {
    if (screen < 100) return screen;
    return in_secret ? screen + 1900 : screen + 900;
}

core::SystemsState level_start_state(const LevelStart& start) {
    core::SystemsState s;
    s.level = start.level;
    s.screen = start.start_screen;
    s.x = s.prev_x = s.safe_x = start.start_x;
    s.y = s.prev_y = s.safe_y = start.start_y;
    s.safe_screen = start.start_screen;
    s.jump_profile = 20;
    s.energy = 10;
    s.hurt_timer = 40;
    s.frame_counter = 1;
    s.intro_countdown = start.start_screen == 0 ? 17 : 0;
    s.lives = start.lives;
    s.score = start.score;
    s.enhanced = start.enhanced ? 1 : 0;
    s.god = start.god ? 1 : 0;
    if (start.god) {
        s.energy = 999;
        s.lives = 99;
        s.food = 45;
    }
    if (start.enhanced) {
        // The enhanced look opens a level with the appearing effect.
        s.appear_timer = 15;
        s.effect_x = s.x;
        s.effect_y = s.y;
    }
    return s;
}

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

bool take_request(std::uint8_t& flag) {
    if (flag != 1) return false;
    flag = 0;
    return true;
}

LevelRun::LevelRun(core::SystemsState state, ScreenStore store, bool god, SimSwitches switches)
    : state_(std::move(state)), store_(std::move(store)), god_(god), switches_(switches) {}

TurnReport LevelRun::step(const core::FrameInputs& in, const TurnOptions& options) {
    auto& s = state_;
    TurnReport report;
    if (!options.frozen) step_level_timer(s, god_);
    copy_previous_positions(s);
    widen_roaming_bounds(s, options.margin);
    run_tick(s, in, options.frozen);
    if (options.after_tick) options.after_tick(s);
    if (god_) apply_god_mode(s);
    run_post_frame_steps(s, switches_);
    if (options.complete_level) s.level_done = 1;
    if (options.margin_monsters && !options.frozen) margin_monsters_.step(s);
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
    return report;
}

std::int32_t LevelRun::bind_entities(std::int32_t screen) {
    auto& s = state_;
    const bool secret_room = screen >= 100 && s.in_secret != 0;
    if (secret_room && !bubbles_ready_) {
        bubbles_.rng = FluidBubbleSystem::kSeed;
        bubbles_.init();
        bubbles_ready_ = true;
    }
    if (bound_key_ >= 0) store_[bound_key_] = std::move(s.entities);
    const std::int32_t key = screen_store_key(screen, s.in_secret != 0);
    if (auto it = store_.find(key); it != store_.end()) {
        s.entities = std::move(it->second);
        it->second.clear();
    } else {
        s.entities.clear();
    }
    bound_key_ = key;
    s.screen = screen;
    return key;
}

void LevelRun::step_bubbles() {
    if (state_.in_secret != 0 && bubbles_ready_ && state_.enhanced != 0) bubbles_.tick();
}

ShownCounters LevelRun::end_tick(std::size_t object_sprites, bool hud_shown) {
    const ShownCounters before = ShownCounters::of(state_);
    repeat_swing_step(object_sprites);
    advance_effect_timers(state_);
    if (hud_shown) clamp_food_to_hud(state_);
    advance_intro_countdown(state_);
    return before;
}

void LevelRun::repeat_swing_step(std::size_t object_sprites) {
    if (drawing_reaches_weapon_step(state_, object_sprites)) advance_attack_phase(state_);
}

void LevelRun::end_turn() {
    count_down_transition_wait(state_);
}

}  // namespace quorlix::systems
