// A player that walks the synthetic folder's level 1 from its start to its
// end, deciding each tick's inputs from the state: the headless simulation
// tests play it, and the tool that records the level's replay file.
#pragma once

#include <cstdlib>

#include "core/object_type.h"
#include "core/state.h"

namespace quorlix::test {

// A player that walks level 1 from its start to its end: it swings at hidden
// food, picks up what it revealed, clubs the walker and the thrower and
// collects the stunned walker, falls into the pits and empties the secret
// rooms before riding their lifts out, and keeps the glider aloft.
class LevelOneWalker {
public:
    core::FrameInputs next(const core::SystemsState& s) {
        core::FrameInputs in = decide(s);
        // A new swing needs the attack key released first.
        if (in.attack != 0 && (swung_ || s.attack_phase != 0)) in = {};
        swung_ = in.attack != 0;
        return in;
    }

private:
    static constexpr core::FrameInputs kRight{0, 1, 0, 0, 0, 0};
    static constexpr core::FrameInputs kLeft{1, 0, 0, 0, 0, 0};
    static constexpr core::FrameInputs kSwing{0, 0, 0, 0, 1, 0};
    static constexpr core::FrameInputs kWait{};

    static core::FrameInputs towards(int px, int target) { return px < target ? kRight : kLeft; }

    core::FrameInputs decide(const core::SystemsState& s) const {
        if (s.gliding != 0) {
            core::FrameInputs in = kRight;
            in.up = s.y > 100 ? 1 : 0;
            return in;
        }
        const int px = s.x;
        if (s.in_secret != 0) {
            for (const auto& e : s.entities) {
                if (e.active != 0 && e.type == core::ObjectType::secret_item) return towards(px, e.x);
            }
            return kLeft;  // to the lift
        }
        for (const auto& e : s.entities) {
            if (e.active == 0) continue;
            if (e.type == core::ObjectType::walker && e.state == 3 && e.x - px > 3 && e.x - px < 36)
                return kSwing;
            if (e.type == core::ObjectType::walker && e.state == 5) return towards(px, e.x + 5);
            if (e.type == core::ObjectType::item_thrower && e.state < 3 && e.x - 36 < px && px < e.x + 30)
                return kSwing;
        }
        for (const auto& e : s.entities) {
            if (e.active == 0 || e.type != core::ObjectType::hidden_food) continue;
            if (e.state == 1) return px <= e.x + 25 ? kRight : px >= e.x + 55 ? kLeft : kWait;
            if (e.state == 2) return std::abs(px - e.x) < 6 ? kSwing : towards(px, e.x);
        }
        return kRight;
    }

    bool swung_ = false;
};

}  // namespace quorlix::test
