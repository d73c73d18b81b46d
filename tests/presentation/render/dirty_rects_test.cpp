#include "presentation/render/dirty_rects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "presentation/render/env_int.h"

namespace quorlix::presentation {
namespace {

using Rects = std::vector<DirtyRect>;

TEST(DirtyRects, AddDirtyClampsToTheFrameAndDropsEmptyRectangles) {
    Rects list;
    add_dirty(list, {400, 10, 420, 20}, 320, 200);  // wholly outside
    add_dirty(list, {5, 5, 5, 9}, 320, 200);        // x0 = x1
    add_dirty(list, {-3, 0, 0, 10}, 320, 200);      // nothing left after clamping
    EXPECT_TRUE(list.empty());
    add_dirty(list, {-10, -10, 400, 300}, 320, 200);
    add_dirty(list, {-10, -10, 400, 300}, 320, 200);  // duplicates are kept
    EXPECT_EQ(list, (Rects{{0, 0, 320, 200}, {0, 0, 320, 200}}));
}

TEST(DirtyRects, DisjointCoverGoldens) {
    struct Case {
        const char* what;
        Rects in;
        Rects out;
    };
    const std::vector<Case> cases = {
        {"overlap", {{0, 0, 10, 10}, {5, 5, 15, 15}}, {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}},
        {"side by side", {{0, 0, 4, 4}, {4, 0, 8, 4}}, {{0, 0, 8, 4}}},
        {"stacked, equal x", {{0, 0, 4, 4}, {0, 4, 4, 8}}, {{0, 0, 4, 8}}},
        {"stacked, other x", {{0, 0, 4, 4}, {1, 4, 4, 8}}, {{0, 0, 4, 4}, {1, 4, 4, 8}}},
        {"gap between runs", {{0, 0, 4, 2}, {0, 3, 4, 5}}, {{0, 0, 4, 2}, {0, 3, 4, 5}}},
        {"empties ignored", {{3, 3, 3, 9}, {0, 0, 2, 2}, {5, 5, 1, 9}}, {{0, 0, 2, 2}}},
        {"nothing", {}, {}},
        {"contained", {{0, 0, 10, 10}, {2, 2, 4, 4}}, {{0, 0, 10, 10}}},
    };
    for (const Case& c : cases) EXPECT_EQ(disjoint_cover(c.in), c.out) << c.what;
}

// Random rectangle sets on a small grid: the cover is disjoint and non-empty,
// covers exactly the same pixels, and does not depend on the input's order
// or on how the pixels were split into rectangles.
TEST(DirtyRects, DisjointCoverProperties) {
    std::mt19937 rng(140);
    constexpr int kW = 40;
    constexpr int kH = 30;
    const auto paint = [](const Rects& rects) {
        std::vector<int> grid(kW * kH, 0);
        for (const DirtyRect& r : rects) {
            if (r.empty()) continue;
            for (int y = r.y0; y < r.y1; ++y) {
                for (int x = r.x0; x < r.x1; ++x) grid[static_cast<std::size_t>(y * kW + x)] += 1;
            }
        }
        return grid;
    };
    for (int round = 0; round < 300; ++round) {
        Rects in;
        const int n = static_cast<int>(rng() % 12);
        for (int i = 0; i < n; ++i) {
            const int x0 = static_cast<int>(rng() % kW);
            const int y0 = static_cast<int>(rng() % kH);
            in.push_back({x0, y0, x0 + static_cast<int>(rng() % (kW - x0 + 1)),
                          y0 + static_cast<int>(rng() % (kH - y0 + 1))});
        }
        const Rects out = disjoint_cover(in);
        std::vector<int> want = paint(in);
        for (int& v : want) v = v > 0 ? 1 : 0;
        for (const DirtyRect& r : out) EXPECT_FALSE(r.empty());
        EXPECT_EQ(paint(out), want) << "round " << round;  // disjoint: no pixel counted twice

        Rects shuffled = in;
        std::shuffle(shuffled.begin(), shuffled.end(), rng);
        EXPECT_EQ(disjoint_cover(shuffled), out);
        // The same pixels described by the cover itself, split at a column.
        Rects split;
        for (const DirtyRect& r : out) {
            const int mid = (r.x0 + r.x1) / 2;
            split.push_back({r.x0, r.y0, mid, r.y1});
            split.push_back({mid, r.y0, r.x1, r.y1});
        }
        EXPECT_EQ(disjoint_cover(split), out);
    }
}

BlitRecord blit(std::uint64_t key, int x, int y, int w = 4, int h = 4) {
    return {key, x, y, {x, y, x + w, y + h}};
}

TEST(BlitDiffs, TheRegionIsWhatChangedPositionByPosition) {
    BlitDiff diff;
    diff.previous_log = {blit(1, 0, 0), blit(2, 10, 0), blit(3, 20, 0)};
    // Identical logs, no extras.
    EXPECT_TRUE(diff.region(diff.previous_log, {}).empty());
    // The last entry gone: only its rectangle.
    const std::vector<BlitRecord> shorter = {blit(1, 0, 0), blit(2, 10, 0)};
    EXPECT_EQ(diff.region(shorter, {}), (Rects{{20, 0, 24, 4}}));
    // Any field differing counts, the key included.
    const std::vector<BlitRecord> rekeyed = {blit(1, 0, 0), blit(9, 10, 0), blit(3, 20, 0)};
    EXPECT_EQ(diff.region(rekeyed, {}), (Rects{{10, 0, 14, 4}}));

    // A blit put in front of n different blits shifts them all: every old
    // and every new rectangle is dirty.
    diff.previous_log = {blit(1, 0, 0), blit(2, 10, 10), blit(3, 20, 20)};
    const std::vector<BlitRecord> front = {blit(4, 30, 30), blit(1, 0, 0), blit(2, 10, 10), blit(3, 20, 20)};
    std::vector<DirtyRect> positions;
    diff_blits(diff.previous_log, front, positions);
    EXPECT_EQ(positions.size(), 7U);
    EXPECT_EQ(diff.region(front, {}),
              (Rects{{0, 0, 4, 4}, {10, 10, 14, 14}, {20, 20, 24, 24}, {30, 30, 34, 34}}));
}

TEST(BlitDiffs, ExtrasStayDirtyForOneMoreFrame) {
    BlitDiff diff;
    const std::vector<BlitRecord> log = {blit(1, 0, 0)};
    diff.previous_log = log;
    const Rects hud = {{100, 0, 120, 8}};
    EXPECT_EQ(diff.region(log, hud), hud);
    diff.previous_extras = hud;
    EXPECT_EQ(diff.region(log, {}), hud);
    diff.previous_extras.clear();
    EXPECT_TRUE(diff.region(log, {}).empty());
}

TEST(EnvInt, ReadsWholeNumbersOnly) {
    struct Case {
        const char* text;
        int want;
    };
    const std::vector<Case> cases = {
        {nullptr, 7},       {"", 7},     {"   ", 7},   {"12abc", 7},      {"12 x", 7}, {"abc", 7},
        {"99999999999", 7}, {" 12", 12}, {"12\n", 12}, {"12 \t\r\n", 12}, {"-5", -5},  {"+3", 3},
        {"0", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_env_int(c.text, 7), c.want) << (c.text ? c.text : "(unset)");
}

}  // namespace
}  // namespace quorlix::presentation
