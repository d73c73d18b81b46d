// The power-up cheat picker of a platform level: a small list of the six
// bonus kinds; while it is open the level draws and paces but the simulation
// is frozen.
#pragma once

#include <SDL.h>

#include <functional>
#include <vector>

#include "enhance/canvas.h"
#include "enhance/hd_text.h"
#include "formats/mat.h"
#include "presentation/render/frame.h"

namespace quorlix::presentation {

struct CheatPicker {
    bool open = false;
    int row = 0;

    // Whether it took the key; a chosen row (0 to 5) goes to `grant`.
    bool handle_key(SDL_Keycode key, const std::function<void(int)>& grant);
    void draw_native(FrameBuffer& frame, const std::vector<formats::Sprite>& glyphs) const;
    void draw_hd(enhance::Canvas canvas, const enhance::HdText& text) const;
};

}  // namespace quorlix::presentation
