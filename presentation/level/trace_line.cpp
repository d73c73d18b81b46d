/*
 * Turns the simulation state into JSON text, one object per line, for two logs. Each writer checks
 * its output first, then has its formatter build the whole line, newline included, and writes it
 * in one go. The state is only read.
 */
#include "presentation/level/trace_line.h"

#include <cinttypes>

#include "core/object_type.h"

namespace quorlix::presentation {

std::string trace_line(int frame, const core::SystemsState& s) {
    char line[640];
    // Several keys differ from the fields behind them: player_y_vel carries jump_profile and
    // gravity_flag carries jump_step. sprite_queue_count is a constant 0.
    std::snprintf(line, sizeof line,
                  "{\"frame\":%d,\"screen\":%d,\"player_x\":%d,\"player_y\":%d,\"player_y_vel\":%d,"
                  "\"facing_left\":%d,\"gravity_flag\":%d,\"walk_frame\":%d,\"club_flag\":%d,\"axe_flag\":%d,"
                  "\"energy\":%d,\"lives\":%d,\"score\":%" PRId64
                  ",\"food_count\":%d,\"death_flag\":%d,\"cave_flag\":%d,"
                  "\"timer\":%d,\"frame_counter\":%d,\"cave_warp_freeze\":%d,\"sprite_queue_count\":%d}\n",
                  frame, s.screen, s.x, s.y, s.jump_profile, s.facing_left, s.jump_step, s.walk_frame,
                  s.attack_phase, s.axe_flag, s.energy, s.lives, s.score, s.food, s.death_phase, s.in_cave,
                  s.timer, s.frame_counter, s.warp, 0);
    return line;
}

void write_trace_line(std::FILE* file, int frame, const core::SystemsState& state) {
    if (file == nullptr) return;
    const std::string line = trace_line(frame, state);
    std::fwrite(line.data(), 1, line.size(), file);
}

std::string draw_log_line(int tick, int sub, const core::SystemsState& s) {
    char part[128];
    std::snprintf(part, sizeof part, "{\"f\":%d,\"sub\":%d,\"px\":%d,\"py\":%d,\"ps\":%d,\"e\":[", tick, sub,
                  s.x, s.y, s.sprite);
    std::string line = part;
    // Stays empty until an active entity is written, so skipped ones leave no stray comma: one
    // inactive, then two active give "[..],[..]".
    const char* separator = "";
    for (const core::Entity& e : s.entities) {
        if (!e.active) continue;
        // Reuses `part`, whose header is already copied into `line`; hidden but active entities
        // are listed with a final 0.
        std::snprintf(part, sizeof part, "%s[%d,%d,%d,%d,%d]", separator, core::type_number(e.type), e.sprite,
                      e.x, e.y, e.visible ? 1 : 0);
        line += part;
        separator = ",";
    }
    line += "]}\n";
    return line;
}

void write_draw_log_line(StreamedOutput& log, int tick, int sub, const core::SystemsState& state) {
    if (!log) return;
    log.write(draw_log_line(tick, sub, state));
}

}  // namespace quorlix::presentation
