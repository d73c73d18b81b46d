// A frame composed as a fixed background with a scene drawn over it. While
// the background stays the same, only the rectangles in which the scene's
// logged HD blits changed are restored from the background and drawn again.
// The composer knows nothing of what is drawn: its owner gives a function
// that makes a render target over a pixel buffer and one that draws the
// scene. Record-only passes and restrict rectangles act on HD blits only, so
// owners use it with HD targets (scale 2 or more, with cache and profile).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "presentation/render/dirty_rects.h"
#include "presentation/render/frame.h"
#include "presentation/render/image_dump.h"

namespace quorlix::presentation {

class DirtyFrame {
public:
    struct Background {
        std::span<const std::uint8_t> pixels;  // borrowed for the call
        std::uint64_t key = 0;                 // changes whenever the pixels change
        int width = 0;                         // output pixels
        int height = 0;
    };
    using MakeTarget = std::function<RenderTarget(std::uint8_t* pixels)>;
    using Draw = std::function<void(RenderTarget&)>;
    using Finish = std::function<void(std::vector<std::uint8_t>& pixels)>;

    // Composes the frame and returns the region that changed (owned here,
    // valid until the next call), or null when the whole frame was composed.
    // `extras` are treated as changed in this frame (the HUD boxes);
    // `incremental` false forces a whole composition. The time spent
    // restoring the background is added to `background_copy_seconds` when given.
    const std::vector<DirtyRect>* compose(const Background& background, const MakeTarget& make_target,
                                          const Draw& draw, std::span<const DirtyRect> extras,
                                          bool incremental, double* background_copy_seconds);
    // The same into a frame buffer its owner keeps, which must hold this
    // composer's previous result whenever `incremental` is true.
    const std::vector<DirtyRect>* compose(std::vector<std::uint8_t>& frame, const Background& background,
                                          const MakeTarget& make_target, const Draw& draw,
                                          std::span<const DirtyRect> extras, bool incremental,
                                          double* background_copy_seconds);

    // The same frame composed whole into a separate buffer, then `finish`
    // (may be empty) on it: the check of the incremental result. `size` is
    // the frame's byte size (the composer's own frame when not given).
    const std::vector<std::uint8_t>& reference(std::span<const std::uint8_t> background,
                                               const MakeTarget& make_target, const Draw& draw,
                                               const Finish& finish);
    const std::vector<std::uint8_t>& reference(std::span<const std::uint8_t> background, std::size_t size,
                                               const MakeTarget& make_target, const Draw& draw,
                                               const Finish& finish);

    const std::vector<std::uint8_t>& reference_pixels() const { return reference_; }
    const std::vector<std::uint8_t>& frame() const { return frame_; }
    std::vector<std::uint8_t>& frame() { return frame_; }

private:
    std::vector<std::uint8_t> frame_;
    std::vector<std::uint8_t> reference_;
    std::vector<BlitRecord> current_log_;
    BlitDiff diff_;
    std::uint64_t previous_key_ = 0;
    bool previous_incremental_ = false;
};

// With `folder` (the `QUORLIX_DUMP_STEADY` switch) set and not empty, writes
// the picture there as "steady_ws_%04d.bmp" (numbered by `count`, which
// every call advances) and, once it is written, appends "<file>
// <high-resolution counter>" to its "frames.txt"; a failure is said once.
void dump_steady_wide(const OptionalText& folder, DumpCount& count, std::span<const std::uint8_t> pixels,
                      int width, int height);

}  // namespace quorlix::presentation
