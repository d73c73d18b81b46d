// What changed between two consecutive frames: rectangles clamped to the
// frame, the positional comparison of two blit logs, and the conversion of
// overlapping rectangles into a disjoint cover, so each changed pixel is
// redrawn and uploaded once.
#pragma once

#include <span>
#include <vector>

#include "presentation/base/dev_switches.h"
#include "presentation/render/frame.h"

namespace quorlix::presentation {

// Appends `rect` clamped to [0, width) x [0, height) unless that is empty.
// Neither merges nor removes duplicates.
void add_dirty(std::vector<DirtyRect>& list, DirtyRect rect, int width, int height);

// Appends the clip rectangles of the entries that differ position by
// position: for each index where the logs do not hold equal records, the
// previous entry's rectangle (when there is one) and then the current one's.
void diff_blits(const std::vector<BlitRecord>& previous, const std::vector<BlitRecord>& current,
                std::vector<DirtyRect>& out);

// Pairwise disjoint, non-empty rectangles covering exactly the pixels of the
// non-empty input rectangles, built band by band from the top; the result
// depends only on the covered pixels, not on how they were described.
std::vector<DirtyRect> disjoint_cover(std::span<const DirtyRect> rects);

// What the previous frame leaves for the next one. The owner swaps each
// frame's new log into `previous_log` and copies its extras into
// `previous_extras` after the frame.
struct BlitDiff {
    std::vector<BlitRecord> previous_log;
    std::vector<DirtyRect> previous_extras;
    std::vector<DirtyRect> scratch;
    std::vector<DirtyRect> result;

    // The disjoint cover of the log differences, the extras and the previous
    // extras; valid until the next call.
    const std::vector<DirtyRect>& region(const std::vector<BlitRecord>& current,
                                         std::span<const DirtyRect> extras);
};

// Whether the dirty-rectangle paths may be taken: only the `QUORLIX_DIRTY`
// value 0 turns them off.
bool dirty_on(const RenderSwitches& switches);

}  // namespace quorlix::presentation
