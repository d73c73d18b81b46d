/*
 * Drives a boss fight with no window and turns its state into text. Each tick goes through
 * BossRun's step, after-drawing and end-of-turn calls, and the line is built afterwards, so it
 * shows the fight with post-render changes such as the energy a finished jaw costs already
 * applied. A script feeds this tick by tick and stops at the first decided outcome.
 */
#include "systems/boss_harness.h"

#include <stdexcept>

namespace quorlix::systems {
namespace {

void add(std::string& line, const char* key, std::int64_t value) {
    line += ' ';
    line += key;
    line += '=';
    line += std::to_string(value);
}

}  // namespace

BossHarness make_boss_harness(int kind, std::int32_t lives, std::int64_t score, bool slow_punch,
                              const SimSwitches& switches) {
    // The kind is checked here because BossRun plays level 6's rules for any kind but 2 and 4, so
    // a wrong number would otherwise run without complaint.
    if (kind != 2 && kind != 4 && kind != 6) {
        throw std::invalid_argument("boss harness: fight kind must be 2, 4 or 6, not " +
                                    std::to_string(kind));
    }
    BossRunOptions options;
    options.smooth = slow_punch;
    options.switches = switches;
    return BossRun(make_boss_fight(kind, lives, score), options);
}

BossHarnessTick boss_harness_tick(BossHarness& h, const core::BossInputs& in) {
    h.step(in);
    const BossTickReport report = h.step_after_drawing();
    // Must follow step_after_drawing, which stores the win verdict that end_turn reads.
    const BossTurnEnd end = h.end_turn();
    return {report.sounds, end.won, end.lost};
}

std::string boss_harness_line(const BossHarness& h, const BossHarnessTick& report) {
    const BossFight& f = h.fight();
    const auto& p = f.player;
    // end_turn has already counted this tick, so one is taken off and the first line is numbered
    // 0.
    std::string line = std::to_string(h.tick() - 1);
    add(line, "x", p.x);
    add(line, "y", p.y);
    add(line, "spr", p.sprite);
    add(line, "wpn", p.weapon_sprite);
    add(line, "atk", p.attack_phase);
    add(line, "death", p.death_phase);
    add(line, "lives", p.lives);
    switch (f.kind) {
        case 2:
            add(line, "energy", f.l2.energy);
            add(line, "jaw", f.l2.jaw);
            add(line, "arm", f.l2.arm);
            add(line, "stomp", f.l2.stomp_timer);
            line += " runners=";
            // A free slot (state 0) prints as a dash; state 2 gets "!" whatever its direction. A
            // free slot and a right-going runner at x 120 give "-,120>", the last comma being
            // removed after the loop.
            for (const auto& r : f.l2.runners) {
                line += r.state == 0 ? "-"
                                     : std::to_string(r.x) + (r.state == 2 ? "!"
                                                              : r.dir_left ? "<"
                                                                           : ">");
                line += ',';
            }
            line.pop_back();
            break;
        case 4:
            add(line, "energy", f.l4.energy);
            add(line, "boss", f.l4.boss_x);
            add(line, "left", f.l4.dir_left);
            add(line, "turn", f.l4.turn_anim);
            add(line, "stun", f.l4.stun);
            add(line, "spring", f.l4.spring);
            add(line, "phase", f.l4.phase);
            break;
        default:
            add(line, "energy", f.l6.energy);
            add(line, "frame", f.l6.boss_frame);
            add(line, "spring", f.l6.spring);
            add(line, "stun", f.l6.stun);
            break;
    }
    if (report.sounds.hit) line += " hit";
    if (report.sounds.jump_apex) line += " apex";
    if (report.won) line += " won";
    return line;
}

BossOutcome run_boss_script(BossHarness& h, std::span<const core::BossInputs> script, std::ostream& out) {
    for (const auto& in : script) {
        const BossHarnessTick report = boss_harness_tick(h, in);
        out << boss_harness_line(h, report) << '\n';
        // A win is tested first, so a tick that is both won and lost counts as won.
        if (report.won) return BossOutcome::won;
        if (report.lost) return BossOutcome::lost;
    }
    return BossOutcome::running;
}

}  // namespace quorlix::systems
