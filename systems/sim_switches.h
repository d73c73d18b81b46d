// The developer switches the simulation acts on. The application reads them
// from the environment once, at start-up, and hands them down with the game
// options; the rules never look at the environment themselves.
#pragma once

namespace quorlix::systems {

struct SimSwitches {
    // "QUORLIX_FORCE_L3_DESCENT" present: on level 3, screen 17, the
    // post-frame steps satisfy the trunk descent's conditions.
    bool force_l3_descent = false;
    // "QUORLIX_LOG_L2_SPAWN" present: every runner entering the level-2 fight
    // is logged to standard error.
    bool log_l2_spawn = false;
};

}  // namespace quorlix::systems
