/*
 * Turns two blit logs and the extra rectangles into a region without overlaps. BlitDiff::region
 * gathers the differing blits' rectangles with this frame's and the previous frame's extras in a
 * scratch list, then passes that list through the disjoint cover. It reads the previous frame's
 * data but does not advance it.
 */
#include "presentation/render/dirty_rects.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace quorlix::presentation {

void add_dirty(std::vector<DirtyRect>& list, DirtyRect rect, int width, int height) {
    rect.x0 = std::max(rect.x0, 0);
    rect.y0 = std::max(rect.y0, 0);
    rect.x1 = std::min(rect.x1, width);
    rect.y1 = std::min(rect.y1, height);
    if (!rect.empty()) list.push_back(rect);
}

// A blit inserted early shifts all later ones: A,B,C against A,X,B,C yields B,X,C,B,C. Repeats and
// overlaps are left for disjoint_cover to remove.
void diff_blits(const std::vector<BlitRecord>& previous, const std::vector<BlitRecord>& current,
                std::vector<DirtyRect>& out) {
    const std::size_t n = std::max(previous.size(), current.size());
    for (std::size_t i = 0; i < n; ++i) {
        const bool had = i < previous.size();
        const bool has = i < current.size();
        if (had && has && previous[i] == current[i]) continue;
        if (had) out.push_back(previous[i].rect);
        if (has) out.push_back(current[i].rect);
    }
}

// For (0,0)-(10,10) and (5,5)-(15,15) the edges are 0, 5, 10, 15, and the bands give (0,0)-(10,5),
// (0,5)-(15,10) and (5,10)-(15,15).
std::vector<DirtyRect> disjoint_cover(std::span<const DirtyRect> rects) {
    std::vector<std::int32_t> edges;
    for (const DirtyRect& r : rects) {
        if (r.empty()) continue;
        edges.push_back(r.y0);
        edges.push_back(r.y1);
    }
    std::sort(edges.begin(), edges.end());
    // Without duplicates each band has a positive height; with no edges the loop is skipped and
    // the result is empty.
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    std::vector<DirtyRect> out;
    std::vector<std::pair<std::int32_t, std::int32_t>> spans;
    std::vector<std::size_t> above;  // rectangles produced or extended in the band above
    std::vector<std::size_t> here;
    for (std::size_t j = 1; j < edges.size(); ++j) {
        const std::int32_t top = edges[j - 1];
        const std::int32_t bottom = edges[j];
        // Every y0 and y1 is an edge, so a rectangle spans the band or misses it.
        spans.clear();
        for (const DirtyRect& r : rects) {
            if (!r.empty() && r.y0 <= top && r.y1 >= bottom) spans.emplace_back(r.x0, r.x1);
        }
        std::sort(spans.begin(), spans.end());
        here.clear();
        std::size_t k = 0;
        while (k < spans.size()) {
            const std::int32_t a = spans[k].first;
            std::int32_t b = spans[k].second;
            // Touching spans join as well, so 0-10 and 10-20 become 0-20. The max keeps a nested
            // span from shortening the run.
            for (++k; k < spans.size() && spans[k].first <= b; ++k) b = std::max(b, spans[k].second);
            // A rectangle grows downward only if its x range is identical and it ends where this
            // band starts. Indices are kept because push_back may move the elements of out.
            const auto grows = std::find_if(above.begin(), above.end(), [&](std::size_t i) {
                return out[i].x0 == a && out[i].x1 == b && out[i].y1 == top;
            });
            if (grows != above.end()) {
                out[*grows].y1 = bottom;
                here.push_back(*grows);
            } else {
                out.push_back({a, top, b, bottom});
                here.push_back(out.size() - 1);
            }
        }
        std::swap(above, here);
    }
    return out;
}

const std::vector<DirtyRect>& BlitDiff::region(const std::vector<BlitRecord>& current,
                                               std::span<const DirtyRect> extras) {
    scratch.clear();
    diff_blits(previous_log, current, scratch);
    scratch.insert(scratch.end(), extras.begin(), extras.end());
    // What covered a HUD box last frame is redrawn even when the box moved or vanished.
    scratch.insert(scratch.end(), previous_extras.begin(), previous_extras.end());
    result = disjoint_cover(scratch);
    return result;
}

bool dirty_on(const RenderSwitches& switches) {
    return switches.dirty != 0;
}

}  // namespace quorlix::presentation
