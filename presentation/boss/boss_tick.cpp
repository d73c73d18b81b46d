/*
 * Holds per-tick helpers that work from their arguments alone and keep no state between calls.
 */
#include "presentation/boss/boss_tick.h"

#include <cinttypes>
#include <cstdio>

#include "presentation/render/sprite_blit.h"

namespace quorlix::presentation {

std::string boss_trace_line(int frame, const core::BossPlayerState& p, int energy) {
    char line[512];
    // The arguments must stay in the order of the keys, and snprintf cuts the line rather than
    // write past the buffer.
    std::snprintf(line, sizeof line,
                  "{\"frame\":%d,\"screen\":0,\"player_x\":%d,\"player_y\":%d,\"player_y_vel\":0,"
                  "\"facing_left\":%d,\"gravity_flag\":0,\"walk_frame\":%d,\"club_flag\":%d,\"axe_flag\":0,"
                  "\"energy\":%d,\"lives\":%d,\"score\":%" PRId64
                  ",\"food_count\":0,\"death_flag\":%d,\"cave_flag\":0,"
                  "\"timer\":%d,\"frame_counter\":0,\"cave_warp_freeze\":0,\"sprite_queue_count\":0}\n",
                  frame, p.x, p.y, static_cast<int>(p.facing_left), p.walk_frame, p.attack_phase, energy,
                  p.lives, p.score, p.death_phase, p.timer);
    return line;
}

void draw_landing_marker(RenderTarget& target, const LandingMarker& marker, const BossAssets& assets,
                         float fraction) {
    // The sprite list must hold at least 118 entries, as the marker is index 117.
    if (!marker.active || assets.player_sprites.size() <= kLandingMarkerSprite) return;
    // Linear between the last two heights: from 100 to 96 at fraction 0.25 gives 99.
    const float y =
        static_cast<float>(marker.prev_y) + static_cast<float>(marker.y - marker.prev_y) * fraction;
    blit_sprite(target, assets.player_sprites[kLandingMarkerSprite], assets.backdrop_palette,
                static_cast<float>(marker.x), y, false);
}

bool boss_smooth_motion(const GameOptions& options, const BossHooks& hooks) {
    // Either a frame count or a shot request makes a run scripted. Forcing lifts only that ban;
    // smooth motion must still be on in the options.
    const bool scripted = options.play_frames > 0 || !options.play_shot.empty();
    return options.smooth_motion && (!scripted || hooks.force_smooth);
}

}  // namespace quorlix::presentation
