/*
 * Moves a fixed set of sixty bubbles that rise and sway; tick() replaces one in place, so the
 * count stays what init() made it.
 */
#include "systems/bubbles.h"

#include <cmath>

#include "core/rng.h"

namespace quorlix::systems {

float FluidBubbleSystem::unit() {
    return static_cast<float>(core::rng_draw(rng) % 1000) / 1000.0F;
}

FluidBubble FluidBubbleSystem::make(bool from_below) {
    FluidBubble b;
    // Seven draws, from here to the sprite, run in a fixed order, so one seed gives one set of
    // bubbles.
    b.base_x = 320.0F * unit();
    const float u2 = unit();
    b.y = from_below ? 175.0F + 45.0F * u2 : 200.0F * u2;
    b.speed = 1.0F + 2.0F * unit();
    b.phase = 6.2831855F * unit();
    b.phase_step = 0.05F + 0.1F * unit();
    b.amplitude = 0.5F + 1.5F * unit();
    b.sprite = 17 + (core::rng_draw(rng) & 1);
    b.x = std::sin(b.phase) * b.amplitude + b.base_x;
    // Starts level with the current position, so a replaced bubble keeps no trace of its old
    // place.
    b.prev_x = b.x;
    b.prev_y = b.y;
    return b;
}

void FluidBubbleSystem::init() {
    bubbles.clear();
    if (bubbles.capacity() < kCount) bubbles.reserve(kCount);
    for (std::size_t i = 0; i < kCount; ++i) bubbles.push_back(make(false));
}

void FluidBubbleSystem::tick() {
    for (auto& b : bubbles) {
        b.prev_x = b.x;
        b.prev_y = b.y;
        b.y -= b.speed;
        b.phase += b.phase_step;
        b.x = std::sin(b.phase) * b.amplitude + b.base_x;
        if (b.y < -8.0F) b = make(true);
    }
}

}  // namespace quorlix::systems
