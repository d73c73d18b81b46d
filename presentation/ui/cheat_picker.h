// The power-up cheat picker of a platform level: a small modal list of the
// six bonus kinds. The level opens it on the cheats key when cheats are on;
// while it is open every key goes here first, the level draws and paces but
// the simulation is frozen. The level view draws it as an overlay, with the
// bitmap font on the classic frame or with vector text in the Enhanced look.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "enhance/canvas.h"
#include "enhance/hd_text.h"
#include "formats/mat.h"
#include "presentation/render/frame.h"

namespace quorlix::presentation {

inline constexpr std::array<const char*, 6> kPowerupNames = {"SPRING",     "BOMB",   "TIMER",
                                                             "EXTRA LIFE", "SHIELD", "AXE"};

struct CheatPicker {
    bool open = false;
    int selected = 0;  // the highlighted row, 0 to 5

    // "> 1 SPRING" for the selected row, "  4 EXTRA LIFE" for the others.
    std::string row_label(int row) const;

    // Routes one key press; a chosen row (0 to 5) goes to `grant` and closes
    // the picker. True when the picker was open (the key is consumed).
    bool handle_key(int key, const std::function<void(int)>& grant);

    // Neither looks at `open`: the level view calls them while it is shown.
    void draw_hd(enhance::Canvas canvas, const enhance::HdText& text) const;
    void draw_native(FrameBuffer& frame, const std::vector<formats::Sprite>& glyphs) const;
};

}  // namespace quorlix::presentation
