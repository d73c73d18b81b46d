/*
 * Builds a BossHooks from already read play switches, field by field, in one factory function.
 */
#include "presentation/boss/boss_hooks.h"

namespace quorlix::presentation {

BossHooks BossHooks::from(const PlaySwitches& switches) {
    BossHooks h;
    h.pause_shot = switches.boss_pause_shot;
    // An absent or empty name keeps the default, pause_boss; the first test also guards the
    // dereference.
    if (switches.boss_pause_screen && !switches.boss_pause_screen->empty())
        h.pause_screen = *switches.boss_pause_screen;
    h.pause_midinterp = switches.boss_pause_midinterp;
    h.force_win = switches.force_win;
    h.force_l4_rideoff = switches.force_l4_rideoff;
    h.force_smooth = switches.force_smooth;
    h.real_shot = switches.real_shot;
    return h;
}

}  // namespace quorlix::presentation
