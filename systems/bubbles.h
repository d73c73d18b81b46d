// The rising bubbles of the secret rooms in the enhanced look. They draw from
// a generator of their own so they never disturb the game's sequence.
#pragma once

#include <cstdint>
#include <vector>

namespace quorlix::systems {

struct FluidBubble {
    float x = 0.0F;
    float y = 0.0F;
    float speed = 0.0F;       // pixels risen per tick, 1-3
    float phase = 0.0F;       // sway angle in radians
    float phase_step = 0.0F;  // 0.05-0.15
    float amplitude = 0.0F;   // sway half-width, 0.5-2
    float base_x = 0.0F;      // centre of the sway, 0-320
    std::int32_t sprite = 0;  // 17 or 18
    float prev_x = 0.0F;
    float prev_y = 0.0F;
};
static_assert(sizeof(FluidBubble) == 40);

class FluidBubbleSystem {
public:
    static constexpr std::uint32_t kSeed = 11579877;  // 0xB0B1E5
    static constexpr std::size_t kCount = 60;

    std::uint32_t rng = kSeed;
    std::vector<FluidBubble> bubbles;

    // Replaces the list with 60 new bubbles (420 draws).
    void init();
    // Moves every bubble one tick; one that left the top comes back from below.
    void tick();

private:
    FluidBubble make(bool from_below);
    float unit();
};

}  // namespace quorlix::systems
