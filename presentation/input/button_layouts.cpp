/*
 * Copies a layout row into binding strings and rewrites one exact set (b, a, b, back, start),
 * changing its back role to "a".
 */
#include "presentation/input/button_layouts.h"

namespace quorlix::presentation {

PadBindings bindings_of(const ButtonLayout& layout) {
    return {layout.jump, layout.attack, layout.confirm, layout.back, layout.pause};
}

void upgrade_round1_nintendo(PadBindings& pad) {
    if (pad.jump == "b" && pad.attack == "a" && pad.confirm == "b" && pad.back == "back" &&
        pad.pause == "start") {
        pad.back = "a";
    }
}

}  // namespace quorlix::presentation
