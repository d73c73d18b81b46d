/*
 * Creates zeroed frames and builds drawing views over them; a view borrows the frame's pixel
 * pointer, so resizing or destroying the frame's pixels leaves it dangling.
 */
#include "presentation/render/frame.h"

#include <cstddef>

namespace quorlix::presentation {

FrameBuffer make_frame(int width, int height) {
    FrameBuffer frame;
    // A negative size becomes 0, so the product below cannot wrap to a huge allocation.
    frame.width = width > 0 ? width : 0;
    frame.height = height > 0 ? height : 0;
    frame.pixels.assign(static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height) * 4U,
                        0);
    return frame;
}

RenderTarget target_over(FrameBuffer& frame) {
    RenderTarget target;
    target.pixels = frame.pixels.data();
    target.width = frame.width;
    target.height = frame.height;
    return target;
}

RenderTarget hd_target(std::uint8_t* pixels, int width, int height, const HdSource& hd, int x_offset) {
    RenderTarget target;
    target.pixels = pixels;
    target.width = width;
    target.height = height;
    target.scale = hd.scale;
    target.cache = hd.cache;
    target.scaler = hd.scaler;
    target.backgrounds = hd.backgrounds;
    target.x_offset = x_offset;
    return target;
}

RenderTarget hd_target(FrameBuffer& frame, bool hd_on, const HdSource& hd) {
    // The width decides whether the HD parts are lent: at scale 3 only a 960-wide frame gets them,
    // and a 320-wide one is drawn at scale 1.
    if (!hd_on || frame.width != 320 * hd.scale) return target_over(frame);
    return hd_target(frame.pixels.data(), frame.width, frame.height, hd);
}

}  // namespace quorlix::presentation
