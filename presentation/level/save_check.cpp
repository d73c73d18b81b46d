#include "presentation/level/save_check.h"

#include <cinttypes>
#include <cstdio>
#include <string_view>
#include <utility>

#include "core/game_tables.h"
#include "presentation/level/level_def.h"

namespace quorlix::presentation {
namespace {

inline constexpr std::int64_t kWordLimit = std::int64_t{1} << 30;
inline constexpr std::int64_t kScreenLimit = 2999;
inline constexpr std::int64_t kScoreLimit = (std::int64_t{1} << 31) - 1;

// Keeps the first problem found.
class Checker {
public:
    explicit Checker(std::string where = {}) : where_(std::move(where)) {}

    void range(std::string_view what, std::int64_t v, std::int64_t lo, std::int64_t hi) {
        if (problem_ || (v >= lo && v <= hi)) return;
        char text[160];
        std::snprintf(text, sizeof text, "%s%.*s %" PRId64 " outside %" PRId64 "..%" PRId64, where_.c_str(),
                      static_cast<int>(what.size()), what.data(), v, lo, hi);
        problem_ = text;
    }
    void position(std::string_view what, std::int64_t v) { range(what, v, INT16_MIN, INT16_MAX); }
    void word16(std::string_view what, std::int64_t v) { range(what, v, INT16_MIN, INT16_MAX); }
    void word(std::string_view what, std::int64_t v) { range(what, v, -kWordLimit, kWordLimit); }
    void flag(std::string_view what, std::int64_t v) { range(what, v, 0, 1); }
    void screen(std::string_view what, std::int64_t v) { range(what, v, 0, kScreenLimit); }
    void fail(std::string text) {
        if (!problem_) problem_ = where_ + std::move(text);
    }

    std::optional<std::string> take() { return std::move(problem_); }
    bool failed() const { return problem_.has_value(); }

private:
    std::string where_;
    std::optional<std::string> problem_;
};

void check_levels(Checker& c, const SaveHeader& h) {
    if (h.magic != kSaveMagic) c.fail("not a quicksave (bad magic)");
    c.range("version", h.version, kSaveVersion, kSaveVersion);
    c.range("display level", h.display_level, 1, 7);
    c.range("internal level", h.level, 1, 7);
    if (c.failed()) return;
    if (internal_level_of(h.display_level) != h.level) {
        c.fail("internal level " + std::to_string(h.level) + " is not the one display level " +
               std::to_string(h.display_level) + " plays");
    } else if (!is_surface_level(h.level)) {
        c.fail("level " + std::to_string(h.level) + " is a boss level");
    }
}

void check_player(Checker& c, const core::PlayerState& p) {
    for (auto [name, v] : {std::pair{"player x", p.x},
                           {"player y", p.y},
                           {"previous x", p.prev_x},
                           {"previous y", p.prev_y},
                           {"sprite dx", p.sprite_dx},
                           {"sprite dy", p.sprite_dy},
                           {"previous sprite dx", p.prev_sprite_dx},
                           {"previous sprite dy", p.prev_sprite_dy},
                           {"climb top", p.climb_top},
                           {"climb bottom", p.climb_bottom},
                           {"soul x", p.soul_x},
                           {"soul y", p.soul_y},
                           {"safe x", p.safe_x},
                           {"safe y", p.safe_y}}) {
        c.position(name, v);
    }
    c.range("walk frame", p.walk_frame, 0, 5);
    c.word16("player sprite", p.sprite);
    c.screen("safe screen", p.safe_screen);
    c.range("safe cave", p.safe_cave, -1, core::kCaveCount - 1);
    c.range("safe secret room", p.safe_secret, -1, kScreenLimit - 100);
    c.flag("descent request", p.descent_request);
    c.flag("safe gliding", p.safe_gliding);
    for (auto [name, v] : {std::pair{"jump profile", p.jump_profile},
                           {"jump step", p.jump_step},
                           {"facing left", p.facing_left},
                           {"attack phase", p.attack_phase},
                           {"attack latch", p.attack_latch},
                           {"axe flag", p.axe_flag},
                           {"climbing", p.climbing},
                           {"warp", p.warp},
                           {"warp blink", p.warp_blink},
                           {"hurt timer", p.hurt_timer},
                           {"hurt blink", p.hurt_blink},
                           {"energy", p.energy},
                           {"on platform", p.on_platform},
                           {"death phase", p.death_phase},
                           {"soul step", p.soul_step},
                           {"lives", p.lives},
                           {"saved jump profile", p.saved_jump_profile}}) {
        c.word(name, v);
    }
}

void check_header(Checker& c, const SaveHeader& h) {
    check_levels(c, h);
    c.screen("screen", h.screen);
    c.range("score", h.score, 0, kScoreLimit);
    c.range("next life score", h.next_life_score, 0, kScoreLimit);
    check_player(c, h.player);
    c.flag("cave flag", h.in_cave);
    c.range("cave number", h.cave_id, -1, core::kCaveCount - 1);
    c.screen("cave return screen", h.cave_return_screen);
    c.flag("secret mode", h.in_secret);
    c.range("secret room", h.secret_id, -1, kScreenLimit - 100);
    c.screen("secret return screen", h.secret_return_screen);
    c.flag("gliding", h.gliding);
    c.flag("gliding flag", h.gliding_flag);
    if (!c.failed() && h.gliding != static_cast<std::int32_t>(h.gliding_flag))
        c.fail("the two gliding words differ");
    c.flag("axe", h.has_axe);
    c.range("light cycle", h.light_cycle, 0, 31);
    c.range("fireball direction", h.fireball_dir, 0, 2);
    c.flag("lost glider", h.lost_glider);
    c.flag("monsters cleared", h.monsters_cleared);
    c.flag("level done", h.level_done);
    for (auto [name, v] : {std::pair{"cave return x", h.cave_return_x},
                           {"cave return y", h.cave_return_y},
                           {"secret return x", h.secret_return_x},
                           {"secret return y", h.secret_return_y},
                           {"glider x", h.glider_x},
                           {"glider y", h.glider_y},
                           {"fireball x", h.fireball_x},
                           {"fireball y", h.fireball_y},
                           {"hazard x", h.hazard_x},
                           {"hazard y", h.hazard_y},
                           {"lost glider x", h.lost_glider_x},
                           {"lost glider y", h.lost_glider_y}}) {
        c.position(name, v);
    }
    for (auto [name, v] : {std::pair{"frame counter", h.frame_counter},
                           {"timer", h.timer},
                           {"timer flash", h.timer_flash},
                           {"food", h.food},
                           {"bomb", h.bomb_active},
                           {"hazard direction", h.hazard_dir},
                           {"level-start countdown", h.intro_countdown}}) {
        c.word(name, v);
    }
}

void check_snapshot(Checker& c, const EntitySnapshot& s) {
    c.range("type", s.type, 1, 39);
    c.position("x", s.x);
    c.position("y", s.y);
    c.flag("mirror", s.mirror);
    c.flag("active", s.active);
    c.range("visible", s.visible, 0, 255);
    // The game keeps every entity word in 16 bits; the rules never leave that range.
    for (auto [name, v] : {std::pair{"state", s.state},
                           {"sprite", s.sprite},
                           {"start state", s.start_state},
                           {"respawns", s.respawns},
                           {"direction", s.dir},
                           {"animation step", s.anim},
                           {"hits", s.hits},
                           {"speed", s.speed},
                           {"carry y", s.carry_y},
                           {"counter", s.counter},
                           {"flags", s.flags},
                           {"carrying", s.carrying},
                           {"throw request", s.throw_request},
                           {"track y", s.track_y},
                           {"extra word 4", s.extra4},
                           {"extra word 5", s.extra5},
                           {"depth", s.depth},
                           {"carry x", s.carry_x},
                           {"lift", s.lift}}) {
        c.word16(name, v);
    }
}

std::optional<std::string> check_list(const std::vector<EntitySnapshot>& list, const std::string& where) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        Checker c(where + " entity " + std::to_string(i) + ": ");
        check_snapshot(c, list[i]);
        if (auto problem = c.take()) return problem;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> save_state_problem(const SaveState& save) {
    Checker header;
    check_header(header, save.header);
    if (auto problem = header.take()) return problem;
    if (auto problem = check_list(save.current, "bound screen")) return problem;
    if (save.stored.size() > kMaxStoredScreens) {
        return "stored screens " + std::to_string(save.stored.size()) + " above " +
               std::to_string(kMaxStoredScreens);
    }
    for (const auto& screen : save.stored) {
        if (auto problem = check_list(screen.snapshots, "stored screen " + std::to_string(screen.key))) {
            return problem;
        }
    }
    Checker key;
    key.word("store key", save.store_key);
    return key.take();
}

}  // namespace quorlix::presentation
