/*
 * SDL destroys a renderer's textures along with it, so the cached target is released and forgotten
 * first; a null or different renderer changes nothing.
 */
#include "presentation/render/sharp_filter.h"

namespace quorlix::presentation {

void release_sharp_filter(SharpFilterState& state, SDL_Renderer* renderer) {
    if (renderer == nullptr || state.renderer != renderer) return;
    if (state.target != nullptr) SDL_DestroyTexture(state.target);
    state.renderer = nullptr;
    state.target = nullptr;
    state.width = 0;
    state.height = 0;
}

}  // namespace quorlix::presentation
