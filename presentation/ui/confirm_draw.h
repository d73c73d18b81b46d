// Drawing the confirm dialog, in the same two layers as the menus: the
// classic layer into a frame, the HD layer as vector text onto a canvas
// over the panel and highlight the classic layer painted without text.
// Neither looks at `open`: callers draw the dialog only while it is open.
#pragma once

#include <vector>

#include "enhance/canvas.h"
#include "enhance/hd_text.h"
#include "formats/mat.h"
#include "presentation/ui/confirm_dialog.h"
#include "presentation/ui/menu_draw.h"
#include "presentation/render/frame.h"

namespace quorlix::presentation {

void draw_confirm(FrameBuffer& frame, const ConfirmDialog& dialog, const std::vector<formats::Sprite>& glyphs,
                  bool dim, bool text);

// The text size is changed for the call and put back before it returns.
void draw_confirm_vector(enhance::Canvas canvas, enhance::HdText& text, const ConfirmDialog& dialog,
                         MenuFrame frame);

}  // namespace quorlix::presentation
