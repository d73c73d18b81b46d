#include "presentation/render/frame.h"

#include <cstddef>

namespace quorlix::presentation {

FrameBuffer make_frame(int width, int height) {
    FrameBuffer frame;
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

}  // namespace quorlix::presentation
