// The "sharp" output filter's state, one record in the session's render
// services: whether it is on, and the prescale target cached for one renderer.
//
// Whoever destroys a renderer first checks whether the cache belongs to it
// and, if so, destroys the cached target and clears the record.
#pragma once

#include <SDL.h>

namespace quorlix::presentation {

// bundle: owns the cached render target, made on first use for the renderer named
struct SharpFilterState {
    bool enabled = false;  // the output filter is "sharp"
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* target = nullptr;
    int width = 0;
    int height = 0;
};

// To be called before destroying `renderer`: when the cached target belongs
// to it, destroys the target and clears the record (the enabled flag stays).
void release_sharp_filter(SharpFilterState& state, SDL_Renderer* renderer);

}  // namespace quorlix::presentation
