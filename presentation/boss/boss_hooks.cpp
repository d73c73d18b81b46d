#include "presentation/boss/boss_hooks.h"

#include <cstdlib>

#include "presentation/render/env_int.h"

namespace quorlix::presentation {

BossHooks BossHooks::from_env() {
    BossHooks h;
    if (const char* shot = std::getenv("QUORLIX_BOSS_PAUSE_SHOT")) h.pause_shot = shot;
    if (const char* screen = std::getenv("QUORLIX_BOSS_PAUSE_SCREEN"); screen != nullptr && *screen != '\0') {
        h.pause_screen = screen;
    }
    h.pause_midinterp = std::getenv("QUORLIX_BOSS_PAUSE_MIDINTERP") != nullptr;
    h.force_win = env_int("QUORLIX_FORCE_WIN", INT_MAX);
    h.force_l4_rideoff = env_int("QUORLIX_FORCE_L4_RIDEOFF", INT_MAX);
    h.force_smooth = env_int("QUORLIX_FORCE_SMOOTH", 0) == 1;
    h.real_shot = std::getenv("QUORLIX_REAL_SHOT") != nullptr;
    return h;
}

}  // namespace quorlix::presentation
