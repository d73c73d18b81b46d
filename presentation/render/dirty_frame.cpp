/*
 * Composes a frame by copying a background and drawing the scene over it, whole or just where the
 * scene changed. The partial path runs the scene twice: a record-only pass fills the blit log, the
 * log's difference from the previous frame gives a region, and a second pass paints inside that
 * region once the background is restored there. The whole path copies the background and draws
 * once, logging as it paints. Both paths end by storing the log, extras, key and mode that the
 * next call compares against, so consecutive calls depend on each other. The reference path builds
 * its picture in a separate buffer and leaves that state alone.
 */
#include "presentation/render/dirty_frame.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>

namespace quorlix::presentation {

namespace {

// Adds the lifetime of its scope to the total on destruction, so the braces around a copy set what
// is measured. A null total turns the adding off.
class CopyTimer {
public:
    explicit CopyTimer(double* total) : total_(total), start_(std::chrono::steady_clock::now()) {}
    ~CopyTimer() {
        if (total_ != nullptr) {
            *total_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        }
    }
    CopyTimer(const CopyTimer&) = delete;
    CopyTimer& operator=(const CopyTimer&) = delete;

private:
    double* total_;
    std::chrono::steady_clock::time_point start_;
};

// Four bytes per pixel, widened before multiplying so that large dimensions don't overflow int:
// 320 x 200 gives 256000. A zero or negative side gives 0.
std::size_t byte_size(int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4U;
}

// Copies each rectangle's rows from the background into the frame; the
// rectangles are kept inside the frame whatever the extras said.
void restore(std::vector<std::uint8_t>& frame, std::span<const std::uint8_t> background, int width,
             int height, const std::vector<DirtyRect>& region) {
    // Both buffers must hold height rows of this stride; compose checks their sizes before it
    // takes the path that calls this.
    const std::size_t stride = static_cast<std::size_t>(width) * 4U;
    for (const DirtyRect& r : region) {
        const int x0 = std::max(r.x0, 0);
        const int x1 = std::min(r.x1, width);
        const int y0 = std::max(r.y0, 0);
        const int y1 = std::min(r.y1, height);
        // An inverted x range would turn into a huge unsigned length below. An inverted y range
        // needs no test, since the row loop then never runs.
        if (x0 >= x1) continue;
        const std::size_t len = static_cast<std::size_t>(x1 - x0) * 4U;
        for (int y = y0; y < y1; ++y) {
            const std::size_t at = static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x0) * 4U;
            std::memcpy(frame.data() + at, background.data() + at, len);
        }
    }
}

}  // namespace

const std::vector<DirtyRect>* DirtyFrame::compose(const Background& background, const MakeTarget& make_target,
                                                  const Draw& draw, std::span<const DirtyRect> extras,
                                                  bool incremental, double* background_copy_seconds) {
    return compose(frame_, background, make_target, draw, extras, incremental, background_copy_seconds);
}

const std::vector<DirtyRect>* DirtyFrame::compose(std::vector<std::uint8_t>& out,
                                                  const Background& background, const MakeTarget& make_target,
                                                  const Draw& draw, std::span<const DirtyRect> extras,
                                                  bool incremental, double* background_copy_seconds) {
    const std::size_t size = byte_size(background.width, background.height);
    const std::vector<DirtyRect>* result = nullptr;
    // The previous call must have been incremental too, so the first call, and the first after a
    // forced whole composition, composes whole.
    const bool take_incremental =
        incremental && previous_incremental_ && background.key == previous_key_ && out.size() == size;
    current_log_.clear();
    if (take_incremental && background.pixels.size() == size) {
        RenderTarget recorder = make_target(out.data());
        recorder.blit_log = &current_log_;
        recorder.record_only = true;
        recorder.restrict_rects = nullptr;
        draw(recorder);
        // Must run before the swap at the end, while diff_ still holds the previous frame's log
        // and extras.
        const std::vector<DirtyRect>& region = diff_.region(current_log_, extras);
        {
            CopyTimer timer(background_copy_seconds);
            restore(out, background.pixels, background.width, background.height, region);
        }
        RenderTarget painter = make_target(out.data());
        // The record pass has already filled current_log_, and the next frame compares logs by
        // position, so this pass must not log again.
        painter.blit_log = nullptr;
        painter.record_only = false;
        painter.restrict_rects = &region;
        draw(painter);
        result = &region;
    } else {
        // A whole composition; a background of the wrong size is copied as far as the frame allows.
        out.resize(size, 0);
        {
            CopyTimer timer(background_copy_seconds);
            const std::size_t n = std::min(size, background.pixels.size());
            // An empty vector or span may have a null data pointer, which memcpy must not be given
            // even for zero bytes.
            if (n > 0) std::memcpy(out.data(), background.pixels.data(), n);
        }
        RenderTarget painter = make_target(out.data());
        // Logged here as well, so the next frame can be compared with a whole composition.
        painter.blit_log = &current_log_;
        painter.record_only = false;
        painter.restrict_rects = nullptr;
        draw(painter);
    }
    // The old log's storage comes back as current_log_ and is cleared at the start of the next
    // call.
    std::swap(current_log_, diff_.previous_log);
    diff_.previous_extras.assign(extras.begin(), extras.end());
    previous_key_ = background.key;
    previous_incremental_ = incremental;
    return result;
}

const std::vector<std::uint8_t>& DirtyFrame::reference(std::span<const std::uint8_t> background,
                                                       const MakeTarget& make_target, const Draw& draw,
                                                       const Finish& finish) {
    return reference(background, frame_.size(), make_target, draw, finish);
}

const std::vector<std::uint8_t>& DirtyFrame::reference(std::span<const std::uint8_t> background,
                                                       std::size_t size, const MakeTarget& make_target,
                                                       const Draw& draw, const Finish& finish) {
    reference_.assign(background.begin(), background.end());
    reference_.resize(size, 0);
    RenderTarget target = make_target(reference_.data());
    target.blit_log = nullptr;
    target.record_only = false;
    target.restrict_rects = nullptr;
    // Before any composition the buffer is empty: nothing to draw into.
    if (byte_size(target.width, target.height) <= reference_.size()) draw(target);
    // Calling an empty std::function would throw.
    if (finish) finish(reference_);
    return reference_;
}

}  // namespace quorlix::presentation
