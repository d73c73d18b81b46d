#include "systems/boss_harness.h"

#include <stdexcept>

#include "systems/boss_fights.h"
#include "systems/boss_post_render.h"

namespace quorlix::systems {
namespace {

void copy_previous_positions(BossHarness& h) {
    h.player.prev_x = h.player.x;
    h.player.prev_y = h.player.y;
    for (auto& r : h.l2.runners) r.prev_x = r.x;
    h.l4.prev_boss_x = h.l4.boss_x;
    h.l4.prev_boss_y = h.l4.boss_y;
}

bool take_flag(std::uint8_t& flag) {
    const bool set = flag != 0;
    flag = 0;
    return set;
}

void add(std::string& line, const char* key, std::int64_t value) {
    line += ' ';
    line += key;
    line += '=';
    line += std::to_string(value);
}

}  // namespace

BossHarness make_boss_harness(int kind, std::int32_t lives, std::int64_t score, bool slow_punch) {
    if (kind != 2 && kind != 4 && kind != 6) {
        throw std::invalid_argument("boss harness: fight kind must be 2, 4 or 6, not " +
                                    std::to_string(kind));
    }
    BossHarness h;
    h.kind = kind;
    h.slow_punch = slow_punch;
    h.player = core::start_boss_player(kind, lives, score);
    return h;
}

BossTickReport boss_harness_tick(BossHarness& h, const core::BossInputs& in) {
    if (h.slow_punch) copy_previous_positions(h);

    const std::int32_t l4_before = h.l4.energy;
    const std::int32_t l6_before = h.l6.energy;
    BossTickReport report;
    switch (h.kind) {
        case 2:
            update_l2_boss_frame(h.player, h.l2, in, h.switches);
            break;
        case 4:
            update_l4_boss_frame(h.player, h.l4, in);
            break;
        default:
            update_l6_boss_frame(h.player, h.l6, in, h.slow_punch);
            break;
    }
    const BossPostRender post = boss_post_render_step(h.kind, h.l2, h.l4, h.l6, l4_before, l6_before);
    report.hit = take_flag(h.kind == 2 ? h.l2.hit_flag : h.kind == 4 ? h.l4.hit_flag : h.l6.hit_flag);
    for (std::int32_t c = post.drain_first; c <= post.drain_last; ++c) h.drained_columns.push_back(c);
    report.won = post.won;
    report.jump_apex = take_flag(h.player.sfx_jump);
    ++h.tick;
    return report;
}

std::string boss_harness_line(const BossHarness& h, const BossTickReport& report) {
    const auto& p = h.player;
    std::string line = std::to_string(h.tick - 1);
    add(line, "x", p.x);
    add(line, "y", p.y);
    add(line, "spr", p.sprite);
    add(line, "wpn", p.weapon_sprite);
    add(line, "atk", p.attack_phase);
    add(line, "death", p.death_phase);
    add(line, "lives", p.lives);
    switch (h.kind) {
        case 2:
            add(line, "energy", h.l2.energy);
            add(line, "jaw", h.l2.jaw);
            add(line, "arm", h.l2.arm);
            add(line, "stomp", h.l2.stomp_timer);
            line += " runners=";
            for (const auto& r : h.l2.runners) {
                line += r.state == 0 ? "-"
                                     : std::to_string(r.x) + (r.state == 2 ? "!"
                                                              : r.dir_left ? "<"
                                                                           : ">");
                line += ',';
            }
            line.pop_back();
            break;
        case 4:
            add(line, "energy", h.l4.energy);
            add(line, "boss", h.l4.boss_x);
            add(line, "left", h.l4.dir_left);
            add(line, "turn", h.l4.turn_anim);
            add(line, "stun", h.l4.stun);
            add(line, "spring", h.l4.spring);
            add(line, "phase", h.l4.phase);
            break;
        default:
            add(line, "energy", h.l6.energy);
            add(line, "frame", h.l6.boss_frame);
            add(line, "spring", h.l6.spring);
            add(line, "stun", h.l6.stun);
            break;
    }
    if (report.hit) line += " hit";
    if (report.jump_apex) line += " apex";
    if (report.won) line += " won";
    return line;
}

BossOutcome run_boss_script(BossHarness& h, std::span<const core::BossInputs> script, std::ostream& out) {
    for (const auto& in : script) {
        const BossTickReport report = boss_harness_tick(h, in);
        out << boss_harness_line(h, report) << '\n';
        if (report.won) return BossOutcome::won;
        if (h.player.lives < 0) return BossOutcome::lost;
    }
    return BossOutcome::running;
}

}  // namespace quorlix::systems
