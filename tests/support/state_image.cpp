/*
 * Flattens a SystemsState into a string of raw bytes, so that two states can be compared as
 * strings. state_image appends the fields in a fixed order through add, and hands entities and
 * score popups to helpers that do the same for their own fields. Going field by field keeps the
 * padding between the fields of these records, whose content is unspecified, out of the image. The
 * bytes have no names or tags, so a value's meaning rests on its position alone.
 */
#include "tests/support/state_image.h"

#include <cstring>
#include <type_traits>

namespace quorlix::test {

namespace {

// A new field must be added below: these sizes are the records' as listed.
static_assert(sizeof(core::SystemsState) == 9248, "a field was added to SystemsState");
// When this fires, add the new field to add_entity first and then update the number. The size
// includes padding and depends on the platform's type sizes and alignment.
static_assert(sizeof(core::Entity) == 376, "a field was added to Entity");

// Copies the value's memory as it stands, in the machine's byte order, so images are meant to be
// compared between runs of the same build.
template <typename T>
void add(std::string& out, const T& value) {
    // Turns away types such as std::string or std::vector, whose bytes would hold addresses rather
    // than the contents.
    static_assert(std::is_trivially_copyable_v<T>);
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

// Popups are taken apart as well, so padding around their fields cannot make equal popups look
// different.
void add_popup(std::string& out, const core::ScorePopup& p) {
    add(out, p.timer);
    add(out, p.x);
    add(out, p.y);
    add(out, p.sprite);
    add(out, p.prev_x);
    add(out, p.prev_y);
    add(out, p.active);
}

// The order below fixes the layout of each entity's bytes. Moving a line changes the image, which
// matters when it is compared with one made earlier.
void add_entity(std::string& out, const core::Entity& e) {
    add(out, e.type);
    add(out, e.x);
    add(out, e.y);
    add(out, e.prev_x);
    add(out, e.prev_y);
    add(out, e.prev_track_y);
    add(out, e.prev_carry_x);
    add(out, e.prev_carry_y);
    add(out, e.prev_lift);
    add(out, e.state);
    add(out, e.sprite);
    add(out, e.mirror);
    add(out, e.active);
    add(out, e.visible);
    add(out, e.tick_count);
    add(out, e.home_x);
    add(out, e.home_y);
    add(out, e.start_state);
    add(out, e.respawns);
    add(out, e.dir);
    add(out, e.anim);
    add(out, e.hits);
    add(out, e.range_lo);
    add(out, e.range_hi);
    add(out, e.speed);
    add(out, e.track_y);
    add(out, e.carrying);
    add(out, e.carry_x);
    add(out, e.carry_y);
    add(out, e.throw_request);
    add(out, e.counter);
    add(out, e.base_sprite);
    add(out, e.flags);
    // The count goes before the frames because the list may vary in length; without it, the bytes
    // of a frame could be taken for those of the field that follows.
    add(out, e.walk_frames.size());
    for (const auto v : e.walk_frames) add(out, v);
    add(out, e.appear_sprite);
    add(out, e.hurt_sprite);
    add(out, e.dying_sprite);
    add(out, e.hit_points);
    add(out, e.effect_dx);
    add(out, e.probe_dx);
    add(out, e.probe_dy);
    add(out, e.reach_right);
    add(out, e.reach_left);
    add(out, e.turn_on_hit);
    add(out, e.alt_base_sprite);
    add(out, e.alt_hurt_sprite);
    // Counted for the same reason as walk_frames.
    add(out, e.alt_walk_frames.size());
    for (const auto v : e.alt_walk_frames) add(out, v);
    add(out, e.extra);
    add(out, e.min_x);
    add(out, e.max_x);
    add(out, e.lift);
    add(out, e.depth);
    add(out, e.overlay_sprite);
    add(out, e.touch_x);
    add(out, e.touch_y);
    add(out, e.hit_w);
    add(out, e.hit_h);
    add(out, e.step);
    add(out, e.part_sprite);
    add(out, e.part_x);
    add(out, e.part_y);
    add(out, e.main_x);
    add(out, e.main_y);
    add(out, e.part_home_x);
    add(out, e.part_frame);
    add(out, e.part_tick);
    add(out, e.main_frame);
    add(out, e.main_tick);
    add(out, e.roam_max);
    add(out, e.roam_min);
    add(out, e.pop_speed);
    add(out, e.pop_y);
    add(out, e.delivered);
}

}  // namespace

std::string state_image(const core::SystemsState& s) {
    std::string out;
    // Copied as one block, unlike the entities, so the type that player() returns must be
    // trivially copyable.
    add(out, s.player());
    add(out, s.input_left);
    add(out, s.input_right);
    add(out, s.input_up);
    add(out, s.input_down);
    add(out, s.input_attack);
    // The collision data and the tables also go in whole, so a change to any byte of them shows in
    // the image.
    add(out, s.collision);
    add(out, s.tables);
    add(out, s.level);
    add(out, s.screen);
    add(out, s.screen_changed);
    add(out, s.game_over);
    add(out, s.frame_counter);
    add(out, s.timer);
    add(out, s.in_cave);
    add(out, s.cave_id);
    add(out, s.cave_return_screen);
    add(out, s.cave_return_x);
    add(out, s.cave_return_y);
    add(out, s.in_secret);
    add(out, s.secret_id);
    add(out, s.secret_return_screen);
    add(out, s.secret_return_x);
    add(out, s.secret_return_y);
    add(out, s.cave_entry);
    add(out, s.gliding);
    add(out, s.glider_x);
    add(out, s.glider_y);
    add(out, s.has_axe);
    add(out, s.god);
    add(out, s.bomb_flash);
    add(out, s.transition_wait);
    add(out, s.warp_ready);
    add(out, s.enhanced);
    add(out, s.frame_held);
    add(out, s.vanish_timer);
    add(out, s.appear_timer);
    add(out, s.respawn_pending);
    add(out, s.respawn_screen);
    add(out, s.respawn_x);
    add(out, s.respawn_y);
    add(out, s.effect_x);
    add(out, s.effect_y);
    add(out, s.sfx_jump);
    // The entity count comes first, so states with different numbers of entities differ from this
    // point on.
    add(out, s.entities.size());
    for (const auto& e : s.entities) add_entity(out, e);
    add(out, s.score);
    add(out, s.next_life_score);
    add(out, s.food);
    add(out, s.bomb_active);
    add(out, s.timer_flash);
    add(out, s.light_cycle);
    add(out, s.fireball_dir);
    add(out, s.fireball_x);
    add(out, s.fireball_y);
    // Popups go in without a count, inactive ones too, since active is just one of their fields.
    for (const auto& p : s.score_popups) add_popup(out, p);
    add(out, s.skip_player_once);
    add(out, s.level_done);
    add(out, s.intro_countdown);
    add(out, s.descending);
    add(out, s.sfx_hit);
    add(out, s.sfx_generic);
    add(out, s.sfx_jump_apex);
    add(out, s.monsters_cleared);
    add(out, s.lost_glider);
    add(out, s.lost_glider_x);
    add(out, s.lost_glider_y);
    add(out, s.hazard_dir);
    add(out, s.hazard_x);
    add(out, s.hazard_y);
    // The prev_ positions belong to the image: two states with the same current positions still
    // differ if their previous ones do.
    add(out, s.prev_hazard_x);
    add(out, s.prev_hazard_y);
    add(out, s.prev_fireball_x);
    add(out, s.prev_fireball_y);
    add(out, s.prev_glider_x);
    add(out, s.prev_glider_y);
    add(out, s.prev_lost_glider_x);
    add(out, s.prev_lost_glider_y);
    add(out, s.screen_entered);
    add(out, s.force_fade);
    add(out, s.descent_digits);
    add(out, s.secret_sign_high);
    add(out, s.secret_exit_x);
    return out;
}

}  // namespace quorlix::test
