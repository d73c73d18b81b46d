#include "presentation/render/sharp_filter.h"

namespace quorlix::presentation {

SharpFilterState& sharp_filter() {
    static SharpFilterState state;
    return state;
}

void release_sharp_filter(SDL_Renderer* renderer) {
    SharpFilterState& state = sharp_filter();
    if (renderer == nullptr || state.renderer != renderer) return;
    if (state.target != nullptr) SDL_DestroyTexture(state.target);
    state.renderer = nullptr;
    state.target = nullptr;
    state.width = 0;
    state.height = 0;
}

}  // namespace quorlix::presentation
