#include "presentation/level/save_state.h"

#include <algorithm>

#include "core/rng.h"
#include "presentation/level/loaded.h"
#include "presentation/level/screen_binding.h"

namespace quorlix::presentation {
namespace {

// Little-endian writes into a byte list, one field at a time.
class LeWriter {
public:
    explicit LeWriter(formats::Bytes& out) : out_(out) {}
    void u8(std::uint8_t v) { out_.push_back(v); }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void i64(std::int64_t v) {
        const auto u = static_cast<std::uint64_t>(v);
        u32(static_cast<std::uint32_t>(u));
        u32(static_cast<std::uint32_t>(u >> 32));
    }

private:
    formats::Bytes& out_;
};

std::int32_t read_i32(formats::ByteCursor& in) {
    return static_cast<std::int32_t>(in.u32le());
}

std::int64_t read_i64(formats::ByteCursor& in) {
    const std::uint64_t lo = in.u32le();
    const std::uint64_t hi = in.u32le();
    return static_cast<std::int64_t>(lo | (hi << 32));
}

void write_player(LeWriter& w, const core::PlayerState& p) {
    for (std::int32_t v : {p.x, p.y, p.prev_x, p.prev_y, p.prev_sprite_dx, p.prev_sprite_dy, p.jump_profile,
                           p.jump_step, p.facing_left, p.walk_frame, p.sprite_dx, p.sprite_dy, p.attack_phase,
                           p.attack_latch, p.axe_flag, p.climbing, p.climb_top, p.climb_bottom, p.warp}) {
        w.i32(v);
    }
    w.u8(p.descent_request);
    for (std::uint8_t b : p.filler_77) w.u8(b);
    for (std::int32_t v :
         {p.warp_blink, p.hurt_timer, p.hurt_blink, p.energy, p.on_platform, p.death_phase, p.soul_step,
          p.soul_x, p.soul_y, p.lives, p.safe_x, p.safe_y, p.safe_screen, p.safe_cave, p.safe_secret}) {
        w.i32(v);
    }
    w.u8(p.safe_gliding);
    for (std::uint8_t b : p.filler_141) w.u8(b);
    w.i32(p.saved_jump_profile);
    w.i32(p.sprite);
}

core::PlayerState read_player(formats::ByteCursor& in) {
    core::PlayerState p;
    for (std::int32_t* f :
         {&p.x, &p.y, &p.prev_x, &p.prev_y, &p.prev_sprite_dx, &p.prev_sprite_dy, &p.jump_profile,
          &p.jump_step, &p.facing_left, &p.walk_frame, &p.sprite_dx, &p.sprite_dy, &p.attack_phase,
          &p.attack_latch, &p.axe_flag, &p.climbing, &p.climb_top, &p.climb_bottom, &p.warp}) {
        *f = read_i32(in);
    }
    p.descent_request = in.u8();
    for (std::uint8_t& b : p.filler_77) b = in.u8();
    for (std::int32_t* f : {&p.warp_blink, &p.hurt_timer, &p.hurt_blink, &p.energy, &p.on_platform,
                            &p.death_phase, &p.soul_step, &p.soul_x, &p.soul_y, &p.lives, &p.safe_x,
                            &p.safe_y, &p.safe_screen, &p.safe_cave, &p.safe_secret}) {
        *f = read_i32(in);
    }
    p.safe_gliding = in.u8();
    for (std::uint8_t& b : p.filler_141) b = in.u8();
    p.saved_jump_profile = read_i32(in);
    p.sprite = read_i32(in);
    return p;
}

std::uint32_t flag(std::uint8_t v) {
    return v != 0 ? 1U : 0U;
}
std::uint8_t byte_flag(std::uint32_t v) {
    return v != 0 ? 1 : 0;
}

}  // namespace

std::array<std::uint8_t, kSaveHeaderSize> encode_header(const SaveHeader& h) {
    formats::Bytes bytes;
    bytes.reserve(kSaveHeaderSize);
    LeWriter w(bytes);
    for (std::uint8_t b : h.magic) w.u8(b);
    w.u32(h.version);
    w.i32(h.display_level);
    w.u32(h.rng_state);
    write_player(w, h.player);
    for (std::int32_t v :
         {h.screen, h.screen_extra, h.frame_counter, h.timer, h.timer_flash, h.in_cave, h.cave_id,
          h.cave_return_screen, h.cave_return_x, h.cave_return_y, h.in_secret, h.secret_id,
          h.secret_return_screen, h.secret_return_x, h.secret_return_y, h.gliding}) {
        w.i32(v);
    }
    w.u32(h.gliding_flag);
    for (std::int32_t v : {h.glider_x, h.glider_y, h.has_axe}) w.i32(v);
    w.i64(h.score);
    w.i64(h.next_life_score);
    for (std::int32_t v : {h.food, h.bomb_active, h.light_cycle, h.fireball_dir, h.fireball_x, h.fireball_y,
                           h.hazard_dir, h.hazard_x, h.hazard_y}) {
        w.i32(v);
    }
    w.u32(h.lost_glider);
    w.i32(h.lost_glider_x);
    w.i32(h.lost_glider_y);
    w.i32(h.intro_countdown);
    w.u32(h.monsters_cleared);
    w.u32(h.level_done);
    w.i32(h.level);

    std::array<std::uint8_t, kSaveHeaderSize> out{};
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return out;
}

SaveHeader decode_header(formats::ByteView bytes) {
    formats::ByteCursor in(bytes.sub(0, kSaveHeaderSize));
    SaveHeader h;
    for (std::uint8_t& b : h.magic) b = in.u8();
    h.version = in.u32le();
    h.display_level = read_i32(in);
    h.rng_state = in.u32le();
    h.player = read_player(in);
    for (std::int32_t* f :
         {&h.screen, &h.screen_extra, &h.frame_counter, &h.timer, &h.timer_flash, &h.in_cave, &h.cave_id,
          &h.cave_return_screen, &h.cave_return_x, &h.cave_return_y, &h.in_secret, &h.secret_id,
          &h.secret_return_screen, &h.secret_return_x, &h.secret_return_y, &h.gliding}) {
        *f = read_i32(in);
    }
    h.gliding_flag = in.u32le();
    for (std::int32_t* f : {&h.glider_x, &h.glider_y, &h.has_axe}) *f = read_i32(in);
    h.score = read_i64(in);
    h.next_life_score = read_i64(in);
    for (std::int32_t* f : {&h.food, &h.bomb_active, &h.light_cycle, &h.fireball_dir, &h.fireball_x,
                            &h.fireball_y, &h.hazard_dir, &h.hazard_x, &h.hazard_y}) {
        *f = read_i32(in);
    }
    h.lost_glider = in.u32le();
    h.lost_glider_x = read_i32(in);
    h.lost_glider_y = read_i32(in);
    h.intro_countdown = read_i32(in);
    h.monsters_cleared = in.u32le();
    h.level_done = in.u32le();
    h.level = read_i32(in);
    return h;
}

bool operator==(const SaveHeader& a, const SaveHeader& b) {
    return encode_header(a) == encode_header(b);
}

void encode_snapshot(const EntitySnapshot& s, formats::Bytes& out) {
    LeWriter w(out);
    w.u32(s.type);
    for (std::int32_t v : {s.x, s.y, s.state, s.sprite}) w.i32(v);
    w.u32(s.mirror);
    w.u32(s.active);
    w.u32(s.visible);
    for (std::int32_t v :
         {s.start_state, s.respawns, s.dir, s.anim, s.hits, s.speed, s.carry_y, s.counter, s.flags,
          s.carrying, s.throw_request, s.track_y, s.extra4, s.extra5, s.depth, s.carry_x, s.lift}) {
        w.i32(v);
    }
}

EntitySnapshot decode_snapshot(formats::ByteView bytes) {
    formats::ByteCursor in(bytes.sub(0, kSnapshotSize));
    EntitySnapshot s;
    s.type = in.u32le();
    for (std::int32_t* f : {&s.x, &s.y, &s.state, &s.sprite}) *f = read_i32(in);
    s.mirror = in.u32le();
    s.active = in.u32le();
    s.visible = in.u32le();
    for (std::int32_t* f :
         {&s.start_state, &s.respawns, &s.dir, &s.anim, &s.hits, &s.speed, &s.carry_y, &s.counter, &s.flags,
          &s.carrying, &s.throw_request, &s.track_y, &s.extra4, &s.extra5, &s.depth, &s.carry_x, &s.lift}) {
        *f = read_i32(in);
    }
    return s;
}

SaveHeader capture_header(const core::SystemsState& s, int display_level) {
    SaveHeader h;
    h.display_level = display_level;
    h.rng_state = 0;
    h.player = s.player();
    h.screen = s.screen;
    h.screen_extra = 0;
    h.frame_counter = s.frame_counter;
    h.timer = s.timer;
    h.timer_flash = s.timer_flash;
    h.in_cave = s.in_cave;
    h.cave_id = s.cave_id;
    h.cave_return_screen = s.cave_return_screen;
    h.cave_return_x = s.cave_return_x;
    h.cave_return_y = s.cave_return_y;
    h.in_secret = s.in_secret;
    h.secret_id = s.secret_id;
    h.secret_return_screen = s.secret_return_screen;
    h.secret_return_x = s.secret_return_x;
    h.secret_return_y = s.secret_return_y;
    h.gliding = s.gliding;
    h.gliding_flag = flag(s.gliding);
    h.glider_x = s.glider_x;
    h.glider_y = s.glider_y;
    h.has_axe = s.has_axe;
    h.score = s.score;
    h.next_life_score = s.next_life_score;
    h.food = s.food;
    h.bomb_active = s.bomb_active;
    h.light_cycle = s.light_cycle;
    h.fireball_dir = s.fireball_dir;
    h.fireball_x = s.fireball_x;
    h.fireball_y = s.fireball_y;
    h.hazard_dir = s.hazard_dir;
    h.hazard_x = s.hazard_x;
    h.hazard_y = s.hazard_y;
    h.lost_glider = flag(s.lost_glider);
    h.lost_glider_x = s.lost_glider_x;
    h.lost_glider_y = s.lost_glider_y;
    h.intro_countdown = s.intro_countdown;
    h.monsters_cleared = flag(s.monsters_cleared);
    h.level_done = flag(s.level_done);
    h.level = s.level;
    return h;
}

void apply_header(const SaveHeader& h, core::SystemsState& s) {
    s.player() = h.player;
    s.screen = h.screen;
    s.frame_counter = h.frame_counter;
    s.timer = h.timer;
    s.timer_flash = h.timer_flash;
    s.in_cave = h.in_cave;
    s.cave_id = h.cave_id;
    s.cave_return_screen = h.cave_return_screen;
    s.cave_return_x = h.cave_return_x;
    s.cave_return_y = h.cave_return_y;
    s.in_secret = h.in_secret;
    s.secret_id = h.secret_id;
    s.secret_return_screen = h.secret_return_screen;
    s.secret_return_x = h.secret_return_x;
    s.secret_return_y = h.secret_return_y;
    s.gliding = byte_flag(h.gliding_flag);
    s.glider_x = h.glider_x;
    s.glider_y = h.glider_y;
    s.has_axe = h.has_axe;
    s.score = h.score;
    s.next_life_score = h.next_life_score;
    s.food = h.food;
    s.bomb_active = h.bomb_active;
    s.light_cycle = h.light_cycle;
    s.fireball_dir = h.fireball_dir;
    s.fireball_x = h.fireball_x;
    s.fireball_y = h.fireball_y;
    s.hazard_dir = h.hazard_dir;
    s.hazard_x = h.hazard_x;
    s.hazard_y = h.hazard_y;
    s.lost_glider = byte_flag(h.lost_glider);
    s.lost_glider_x = h.lost_glider_x;
    s.lost_glider_y = h.lost_glider_y;
    s.intro_countdown = h.intro_countdown;
    s.monsters_cleared = byte_flag(h.monsters_cleared);
    s.level_done = byte_flag(h.level_done);
    s.level = h.level;
}

EntitySnapshot snapshot_entity(const core::Entity& e) {
    EntitySnapshot s;
    s.type = static_cast<std::uint32_t>(core::type_number(e.type));
    s.x = e.x;
    s.y = e.y;
    s.state = e.state;
    s.sprite = e.sprite;
    s.mirror = flag(e.mirror);
    s.active = flag(e.active);
    s.visible = e.visible;
    s.start_state = e.start_state;
    s.respawns = e.respawns;
    s.dir = e.dir;
    s.anim = e.anim;
    s.hits = e.hits;
    s.speed = e.speed;
    s.carry_y = e.carry_y;
    s.counter = e.counter;
    s.flags = e.flags;
    s.carrying = e.carrying;
    s.throw_request = e.throw_request;
    s.track_y = e.track_y;
    s.extra4 = e.extra[4];
    s.extra5 = e.extra[5];
    s.depth = e.depth;
    s.carry_x = e.carry_x;
    s.lift = e.lift;
    return s;
}

void overlay_entity(const EntitySnapshot& s, core::Entity& e) {
    e.x = s.x;
    e.y = s.y;
    e.state = s.state;
    e.sprite = s.sprite;
    e.mirror = byte_flag(s.mirror);
    e.active = byte_flag(s.active);
    e.visible = static_cast<std::uint8_t>(s.visible);
    e.start_state = s.start_state;
    e.respawns = s.respawns;
    e.dir = s.dir;
    e.anim = s.anim;
    e.hits = s.hits;
    e.speed = s.speed;
    e.carry_y = s.carry_y;
    e.counter = s.counter;
    e.flags = s.flags;
    e.carrying = s.carrying;
    e.throw_request = s.throw_request;
    e.track_y = s.track_y;
    e.extra[4] = s.extra4;
    e.extra[5] = s.extra5;
    e.depth = s.depth;
    e.carry_x = s.carry_x;
    e.lift = s.lift;
}

namespace {

std::vector<EntitySnapshot> snapshots_of(const std::vector<core::Entity>& list) {
    std::vector<EntitySnapshot> out;
    out.reserve(list.size());
    for (const auto& e : list) out.push_back(snapshot_entity(e));
    return out;
}

void overlay_list(const std::vector<EntitySnapshot>& snapshots, std::vector<core::Entity>& list) {
    const std::size_t n = std::min(list.size(), snapshots.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto type = static_cast<std::uint32_t>(core::type_number(list[i].type));
        if (snapshots[i].type == type) overlay_entity(snapshots[i], list[i]);
    }
}

}  // namespace

SaveState capture_save(const Loaded& level, int display_level) {
    SaveState save;
    save.header = capture_header(level.state(), display_level);
    save.header.rng_state = core::global_rng();
    save.current = snapshots_of(level.state().entities);
    save.stored.reserve(level.screen_store().size());
    for (const auto& [key, list] : level.screen_store()) save.stored.push_back({key, snapshots_of(list)});
    save.store_key = level.store_key();
    return save;
}

void apply_save(const SaveState& save, Loaded& level) {
    apply_header(save.header, level.state());
    core::global_rng() = save.header.rng_state;
    // The bound list is still in the state; it goes back to the store when
    // the saved screen is bound below, so its snapshots are laid over it here.
    const std::int32_t bound = level.store_key();
    auto& store = level.screen_store();
    for (const auto& screen : save.stored) {
        if (bound >= 0 && screen.key == bound) {
            overlay_list(screen.snapshots, level.state().entities);
        } else if (auto it = store.find(screen.key); it != store.end()) {
            overlay_list(screen.snapshots, it->second);
        }
    }
    bind_screen(level, save.header.screen);
    overlay_list(save.current, level.state().entities);
}

}  // namespace quorlix::presentation
