/*
 * Checks the omniscale picture scaler, mostly by comparing its output byte for byte with a slower
 * second evaluation of the same rules. That evaluation folds each output pixel into the top-left
 * quarter of its source pixel, turns the differences to the neighbours into a bit pattern and
 * blends by the first rule whose tests match. Its rule table is parsed from text, and one test
 * holds that table against the scaler's own. The remaining tests check properties directly, such
 * as exact flat areas, repeated borders, mirror symmetry, equal bytes on different thread counts
 * and refused input.
 */
#include "enhance/omniscale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "enhance/row_pool.h"
#include "enhance/upscale.h"
#include "tests/support/png_io.h"
#include "tests/support/test_pictures.h"

namespace quorlix::enhance {
namespace {

// The pattern tests of rules 1 to 17 written out a second time, as text, so a
// slip in the scaler's table shows up as a mismatch here.
const char* const kPatternText[17] = {
    "bf:37 db:13",
    "db:49 ef:6d",
    "0b:0b fe:4a fe:1a",
    "6f:2a 5b:0a bf:3a df:5a 9f:8a cf:8a ef:4e 3f:0e fb:5a bb:8a 7f:5a af:8a eb:8a",
    "0b:08",
    "0b:02",
    "2f:2f",
    "bf:37 db:13",
    "db:49 ef:6d",
    "bf:8f 7e:0e",
    "7e:2a ef:ab",
    "1b:03 4f:43 8b:83 6b:43",
    "4b:09 8b:89 1f:19 3b:19",
    "fb:6a 6f:6e 3f:3e fb:fa df:de df:1e",
    "4f:4b 9f:1b 2f:0b be:0a ee:0a 7e:0a eb:4b 3b:1b",
    "0b:01",
    "0b:00",
};

// Each item is mask:value in hex, two digits a side, so the numbers start at offsets 0 and 3.
// "db:13" becomes {0xdb, 0x13} and passes when (pattern & 0xdb) == 0x13; a bit missing from the
// mask is a neighbour the test ignores. Item order is kept, because the table test compares entry
// by entry.
std::vector<std::array<unsigned, 2>> parse_tests(const char* text) {
    std::vector<std::array<unsigned, 2>> out;
    std::istringstream in(text);
    std::string item;
    while (in >> item) {
        out.push_back({static_cast<unsigned>(std::stoul(item.substr(0, 2), nullptr, 16)),
                       static_cast<unsigned>(std::stoul(item.substr(3, 2), nullptr, 16))});
    }
    return out;
}

// A plain per-pixel evaluation of the rules, straight from their description:
// no quarter caching, no copy shortcuts, D formed eagerly.
class Reference {
public:
    using C = std::array<float, 4>;

    // With all_equal set, diff() answers false for every pair, so a run shows what the rules give
    // when no two pixels count as different. The picture is held by reference and must outlive
    // this object.
    Reference(const Rgba& pic, int w, int h, bool all_equal)
        : pic_(pic), w_(w), h_(h), all_equal_(all_equal) {
        for (int r = 0; r < 17; ++r) {
            rules_[static_cast<std::size_t>(r)] = parse_tests(kPatternText[r]);
        }
    }

    // Position (i, j) in the f by f block of source pixel (x, y) lands at (x * f + i, y * f + j).
    // Each position is worked out from scratch, so no result depends on an earlier one. f must be
    // at least 1, since pixel() divides by it.
    Rgba run(int f) {
        Rgba out(static_cast<std::size_t>(w_ * f) * static_cast<std::size_t>(h_ * f) * 4U);
        for (int y = 0; y < h_; ++y) {
            for (int x = 0; x < w_; ++x) {
                for (int j = 0; j < f; ++j) {
                    for (int i = 0; i < f; ++i) {
                        const C v = pixel(x, y, i, j, f);
                        const std::size_t at =
                            (static_cast<std::size_t>(y * f + j) * static_cast<std::size_t>(w_ * f) +
                             static_cast<std::size_t>(x * f + i)) *
                            4U;
                        for (int ch = 0; ch < 4; ++ch) {
                            // Adding a half before the truncating cast rounds to nearest: a
                            // channel of 0.5 gives 127.5 + 0.5 and is stored as 128. The limits on
                            // both sides keep the value within a byte.
                            const float t = v[static_cast<std::size_t>(ch)] * 255.0f + 0.5f;
                            out[at + static_cast<std::size_t>(ch)] =
                                t < 0.0f ? 0
                                         : static_cast<std::uint8_t>(static_cast<int>(std::min(255.0f, t)));
                        }
                    }
                }
            }
        }
        return out;
    }

    // Collects rule numbers over all runs of this object. 1 to 17 are the pattern rules, 18 is the
    // fallback's usual result and 19 the fallback keeping the centre because of its bias count.
    std::set<int> rules_seen;

private:
    // Coordinates outside the picture are clamped, so edge pixels repeat outwards without limit.
    // The fallback's fetches two steps away rely on this too.
    C colour(int x, int y) const {
        x = std::clamp(x, 0, w_ - 1);
        y = std::clamp(y, 0, h_ - 1);
        const std::size_t at =
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(w_) + static_cast<std::size_t>(x)) * 4U;
        return {pic_[at] / 255.0f, pic_[at + 1] / 255.0f, pic_[at + 2] / 255.0f, pic_[at + 3] / 255.0f};
    }

    // Alpha (index 3) is not read, so pixels that differ only in alpha count as equal. Two pixels
    // are different as soon as one of three weighted sums is further apart than its limit. The
    // additions are grouped on purpose: float sums depend on their order, and a value close to a
    // limit could fall on the other side.
    bool diff(const C& a, const C& b) const {
        if (all_equal_) {
            return false;
        }
        const float a1 = (0.25f * a[0] + 0.25f * a[1]) + 0.25f * a[2];
        const float b1 = (0.25f * b[0] + 0.25f * b[1]) + 0.25f * b[2];
        const float a2 = 0.25f * a[0] - 0.25f * a[2];
        const float b2 = 0.25f * b[0] - 0.25f * b[2];
        const float a3 = (0.25f * a[1] - 0.125f * a[0]) - 0.125f * a[2];
        const float b3 = (0.25f * b[1] - 0.125f * b[0]) - 0.125f * b[2];
        return std::fabs(a1 - b1) > 0.018f || std::fabs(a2 - b2) > 0.002f || std::fabs(a3 - b3) > 0.005f;
    }

    // t = 0 gives a and t = 1 gives b. t is not clamped here; the callers pass values from 0 to 1.
    static C mix(const C& a, const C& b, float t) {
        C r;
        for (std::size_t k = 0; k < 4; ++k) {
            r[k] = a[k] * (1.0f - t) + b[k] * t;
        }
        return r;
    }

    // The weights passed in add up to 1 at every call, so equal inputs keep their colour.
    static C sum3(const C& a, float wa, const C& b, float wb, const C& c, float wc) {
        C r;
        for (std::size_t k = 0; k < 4; ++k) {
            r[k] = (a[k] * wa + b[k] * wb) + c[k] * wc;
        }
        return r;
    }

    // Rules are numbered from 1 but stored from 0. One matching test is enough for the rule to
    // apply.
    bool any(int rule, unsigned pattern) const {
        for (const auto& t : rules_[static_cast<std::size_t>(rule - 1)]) {
            if ((pattern & t[0]) == t[1]) {
                return true;
            }
        }
        return false;
    }

    // The order of the rules is part of the result, as the first match returns. (i, j) is the
    // position inside the block, and its centre is measured in source pixels from 0 to 1.
    C pixel(int x, int y, int i, int j, int f) {
        float px = (static_cast<float>(i) + 0.5f) / static_cast<float>(f);
        float py = (static_cast<float>(j) + 0.5f) / static_cast<float>(f);
        int sx = 1;
        int sy = 1;
        // Folds the position into the top-left quarter, so the rules are written for that quarter
        // alone. With f = 3 and i = 2, px = 0.833 becomes 0.167 and sx = -1 swaps left and right
        // in the fetches below. The test is strict, so a middle position of exactly 0.5 is not
        // folded.
        if (px > 0.5f) {
            sx = -1;
            px = 1.0f - px;
        }
        if (py > 0.5f) {
            sy = -1;
            py = 1.0f - py;
        }
        // ps is the width of the soft band across an edge and shrinks as the factor grows.
        // Distances such as px - 2 * py change sqrt(5) times as fast as true distance, so their
        // band ps5 is wider by that factor.
        const float ps = 1.4142135f / static_cast<float>(f);
        const float ps5 = ps * 2.236068f;
        // w4 is the pixel itself, and w0 is the neighbour diagonally beyond the corner nearest to
        // the position. After a fold w0 may be any of the four diagonal neighbours.
        const C w0 = colour(x - sx, y - sy), w1 = colour(x, y - sy), w2 = colour(x + sx, y - sy);
        const C w3 = colour(x - sx, y), w4 = colour(x, y), w5 = colour(x + sx, y);
        const C w6 = colour(x - sx, y + sy), w7 = colour(x, y + sy), w8 = colour(x + sx, y + sy);
        // The order here fixes the bit numbers used by the pattern text, with w4 left out: w5 is
        // bit 4 and w8 is bit 7. The test bf:37 thus asks that w0, w1, w2, w5 and w6 differ from
        // the centre, that w3 and w8 do not, and ignores w7.
        const C* ring[8] = {&w0, &w1, &w2, &w3, &w5, &w6, &w7, &w8};
        unsigned p = 0;
        for (unsigned b = 0; b < 8; ++b) {
            if (diff(*ring[b], w4)) {
                p |= 1U << b;
            }
        }
        // The colour on the far side of a cut corner. w0 takes part only if it matches both w1 and
        // w3; otherwise it is left out and the two are blended along the diagonal.
        const C d = diff(w0, w1) || diff(w0, w3)
                        ? mix(w1, w3, py - px + 0.5f)
                        : mix(mix(sum3(w1, 0.375f, w0, 0.25f, w3, 0.375f), w3, 2.0f * py), w1, 2.0f * px);
        const float h5 = ps5 / 2.0f;
        const float h1 = ps / 2.0f;
        // Used with the comma operator below, so the rule is recorded before the colour is
        // returned.
        auto seen = [this](int r) { rules_seen.insert(r); };

        // Rules 1 and 2 have the same pattern tests as rules 8 and 9. They must come first: the
        // later pair is meant for patterns whose extra colour comparison here failed.
        if (any(1, p) && diff(w1, w5)) return seen(1), mix(w4, w3, 0.5f - px);
        if (any(2, p) && diff(w7, w3)) return seen(2), mix(w4, w1, 0.5f - py);
        if (any(3, p) && diff(w3, w1)) return seen(3), w4;
        // The weight of w0 is (0.5 - px) * (0.5 - py), which stays below a quarter and reaches 0
        // at the middle of the pixel. At f = 2 it is 0.25 * 0.25 = 0.0625.
        if (any(4, p) && diff(w3, w1)) return seen(4), mix(w4, mix(w4, w0, 0.5f - px), 0.5f - py);
        // Mask 0b looks at w0, w1 and w3 only. Value 08 means that w3 alone differs, so w3 is kept
        // out of the blend.
        if (any(5, p)) {
            C half;
            for (std::size_t k = 0; k < 4; ++k) half[k] = w4[k] * 0.5f + w1[k] * 0.5f;
            return seen(5), mix(mix(sum3(w0, 0.375f, w1, 0.25f, w4, 0.375f), half, 2.0f * px), w4, 2.0f * py);
        }
        // Here w1 is the only one of w0, w1 and w3 that differs, so the blend leaves it out.
        if (any(6, p)) {
            C half;
            for (std::size_t k = 0; k < 4; ++k) half[k] = w4[k] * 0.5f + w3[k] * 0.5f;
            return seen(6), mix(mix(sum3(w0, 0.375f, w3, 0.25f, w4, 0.375f), half, 2.0f * py), w4, 2.0f * px);
        }
        // Rounds the corner with a circle of radius 0.5 around the pixel's middle. At f = 2, px =
        // py = 0.25 gives dist = 0.354 and a half band of 0.354, so d gets (0.354 - 0.5 + 0.354) /
        // 0.707, about 29 percent.
        if (any(7, p)) {
            seen(7);
            const float dist = std::sqrt((px - 0.5f) * (px - 0.5f) + (py - 0.5f) * (py - 0.5f));
            if (dist < 0.5f - h1) return w4;
            if (dist > 0.5f + h1) return d;
            return mix(w4, d, (dist - 0.5f + h1) / ps);
        }
        // A shallow edge along px = 2 * py, with w1 on the side towards the row above. Inside the
        // band the share of w1 grows evenly from 0 at -h5 to 1 at h5.
        if (any(8, p)) {
            seen(8);
            const float dist = px - 2.0f * py;
            if (dist > h5) return w1;
            const C r = mix(w3, w4, px + 0.5f);
            if (dist < -h5) return r;
            return mix(r, w1, (dist + h5) / ps5);
        }
        if (any(9, p)) {
            seen(9);
            const float dist = py - 2.0f * px;
            if (dist > h5) return w3;
            const C r = mix(w1, w4, px + 0.5f);
            if (dist < -h5) return r;
            return mix(r, w3, (dist + h5) / ps5);
        }
        // Both rules cut the corner with a sloping line, and differ in which axis counts double.
        // Small distances lie towards the corner and take d, large ones keep w4.
        for (int rule : {10, 11}) {
            if (any(rule, p)) {
                seen(rule);
                const float dist = rule == 10 ? px + 2.0f * py : py + 2.0f * px;
                if (dist > 1.0f + h5) return w4;
                if (dist < 1.0f - h5) return d;
                return mix(d, w4, (dist + h5 - 1.0f) / ps5);
            }
        }
        if (any(12, p)) return seen(12), mix(w4, w3, 0.5f - px);
        if (any(13, p)) return seen(13), mix(w4, w1, 0.5f - py);
        // The weight of w0 stays below one half. At f = 2 it is (1 - 0.25 - 0.25) / 2 = 0.25.
        if (any(14, p)) return seen(14), mix(w4, w0, (1.0f - px - py) / 2.0f);
        // Cuts the corner along px + py = 0.5, the line joining the middles of the pixel's top and
        // left sides.
        if (any(15, p)) {
            seen(15);
            const float dist = px + py;
            if (dist > 0.5f + h1) return w4;
            if (dist < 0.5f - h1) return d;
            return mix(d, w4, (dist + h1 - 0.5f) / ps);
        }
        // Only w0 differs among w0, w1 and w3, so the average of w1 and w3 stands in for it in the
        // four-way blend.
        if (any(16, p)) {
            C avg;
            for (std::size_t k = 0; k < 4; ++k) avg[k] = (w1[k] + w3[k]) / 2.0f;
            return seen(16), mix(mix(w4, w3, 0.5f - px), mix(w1, avg, 0.5f - px), 0.5f - py);
        }
        // w0, w1 and w3 all match the centre, which leaves a plain bilinear blend of the four.
        // Flat areas end up here.
        if (any(17, p)) return seen(17), mix(mix(w4, w3, 0.5f - px), mix(w1, w0, 0.5f - px), 0.5f - py);
        const float dist = px + py;
        // Past the band the answer is w4 whatever the bias would be, so the far pixels need not be
        // fetched. This exit is recorded as 18.
        if (dist > 0.5f + h1) return seen(18), w4;
        // Offsets from the centre, two steps out above and to the left. They follow the fold
        // through sx and sy, and fill bits 8 to 14 of the pattern.
        const int far[7][2] = {{-2, -2}, {-1, -2}, {0, -2}, {1, -2}, {-2, -1}, {-2, 0}, {-2, 1}};
        for (unsigned k = 0; k < 7; ++k) {
            if (diff(colour(x + far[k][0] * sx, y + far[k][1] * sy), w4)) {
                p |= 1U << (8 + k);
            }
        }
        // Starting at -7, the sum is above 0 once 8 or more of the 15 neighbours differ. The
        // centre then counts as a detail of its own and keeps its colour; with 7 or fewer its
        // corner is cut.
        int bias = -7;
        for (unsigned b = 0; b < 15; ++b) bias += (p >> b) & 1U;
        if (bias > 0) return seen(19), w4;
        seen(18);
        // The cut corner blends w1 and w3 without w0, then fades into w4 across the band.
        const C r = mix(w1, w3, py - px + 0.5f);
        if (dist < 0.5f - h1) return r;
        return mix(r, w4, (dist + h1 - 0.5f) / ps);
    }

    // A reference, not a copy: the picture has to stay alive and unchanged between runs.
    const Rgba& pic_;
    int w_;
    int h_;
    bool all_equal_;
    // Entry r holds the tests of rule r + 1.
    std::array<std::vector<std::array<unsigned, 2>>, 17> rules_;
};

// Packs red into the top byte and alpha into the lowest, so opaque black reads as 0x000000ff.
std::uint32_t pixel_at(const Rgba& pic, int w, int x, int y) {
    const std::size_t at =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4U;
    return static_cast<std::uint32_t>(pic[at]) << 24 | static_cast<std::uint32_t>(pic[at + 1]) << 16 |
           static_cast<std::uint32_t>(pic[at + 2]) << 8 | pic[at + 3];
}

// The size checks are ASSERTs because the loops after them index both tables by the same position.
// Tests within a rule must also stand in the same order.
TEST(OmniScale, PatternTableMatchesSecondTranscription) {
    const auto rules = omniscale_rules();
    ASSERT_EQ(rules.size(), 17U);
    for (std::size_t r = 0; r < rules.size(); ++r) {
        SCOPED_TRACE(r + 1);
        EXPECT_EQ(rules[r].number, static_cast<int>(r + 1));
        const auto expected = parse_tests(kPatternText[r]);
        ASSERT_EQ(rules[r].tests.size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k) {
            EXPECT_EQ(rules[r].tests[k].mask, expected[k][0]) << "test " << k;
            EXPECT_EQ(rules[r].tests[k].value, expected[k][1]) << "test " << k;
        }
    }
}

TEST(OmniScale, MatchesPlainEvaluationOfEveryRule) {
    std::set<int> seen;
    for (std::uint32_t seed = 0; seed < 6; ++seed) {
        // Sizes change with the seed, from 13 to 18 wide and 11 to 13 high. One Reference serves
        // all eight factors, so its rules_seen covers them together.
        const int w = 13 + static_cast<int>(seed);
        const int h = 11 + static_cast<int>(seed % 3);
        const Rgba pic = test::patterned_picture(w, h, seed);
        Reference ref(pic, w, h, false);
        for (int f = 1; f <= 8; ++f) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " factor " << f);
            const Rgba got = omniscale(pic, w, h, f);
            ASSERT_EQ(got, ref.run(f));
        }
        seen.insert(ref.rules_seen.begin(), ref.rules_seen.end());
    }
    // Every rule, and both outcomes of the fallback's diagonal bias, took part.
    for (int rule = 1; rule <= 19; ++rule) {
        EXPECT_TRUE(seen.count(rule)) << "rule " << rule << " never fired";
    }
}

// In a picture one or two pixels wide or high, most fetches around a pixel are clamped, so
// opposite neighbours can be the same source pixel.
TEST(OmniScale, ThinPicturesMatchPlainEvaluation) {
    for (auto [w, h] :
         {std::pair{1, 7}, std::pair{7, 1}, std::pair{2, 3}, std::pair{3, 2}, std::pair{2, 2}}) {
        const Rgba pic = test::patterned_picture(w, h, static_cast<std::uint32_t>(w * 10 + h));
        for (int f = 1; f <= 6; ++f) {
            EXPECT_EQ(omniscale(pic, w, h, f), Reference(pic, w, h, false).run(f))
                << w << "x" << h << " factor " << f;
        }
    }
}

TEST(OmniScale, RepeatedNeighbourhoodsMatchPlainEvaluation) {
    // Blocks of repeated neighbourhoods are reused within a call and kept for
    // later calls at the same factor. Run on one thread so the calls share
    // what was kept: a picture full of repeats, the same again, the same
    // with one pixel changed (its neighbours' neighbourhoods differ from
    // kept ones only there, in some only two steps out), a noisy picture
    // whose rows give up on kept blocks, and the first picture once more.
    ScopedRowPool pool(1);
    constexpr int kW = 40;
    constexpr int kH = 20;
    const Rgba tiles = test::game_like_frame(kW, kH);
    Rgba changed = tiles;
    // The pixels within two steps, columns 18 to 22 and rows 15 to 19, all lie inside the picture,
    // so no clamping blurs which neighbourhoods changed.
    test::put_rgba(changed, kW, 20, 17, 0x123456ffU);
    const Rgba noise = test::patterned_picture(kW, kH, 8);
    struct Picture {
        const char* name;
        const Rgba* pic;
    };
    const Picture order[] = {{"tiles", &tiles},
                             {"tiles again", &tiles},
                             {"changed", &changed},
                             {"noise", &noise},
                             {"tiles last", &tiles}};
    // One even and one odd factor; each runs the whole sequence, so the repeats come at a factor
    // already used.
    for (int f : {2, 5}) {
        for (const Picture& p : order) {
            EXPECT_EQ(omniscale(*p.pic, kW, kH, f), Reference(*p.pic, kW, kH, false).run(f))
                << p.name << " factor " << f;
        }
    }
    // Factors above the largest kept block size are shaded afresh.
    EXPECT_EQ(omniscale(tiles, kW, kH, 9), Reference(tiles, kW, kH, false).run(9));
}

TEST(OmniScale, NeighbourhoodsDifferingTwoStepsOutGetTheirOwnBlocks) {
    // Two copies of a black and white patch, one above the other, that differ
    // only in the corner two steps up and left of the patch's centre, which
    // the fallback rule reads: the centres' blocks differ, so the lower one
    // must not be taken for a repeat of the upper one.
    const char* const kPatch[5] = {"00010", "00101", "01001", "11111", "00010"};
    constexpr int kW = 9;
    constexpr int kH = 20;
    Rgba both = test::flat_picture(kW, kH, 0x000000ffU);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            const bool white = kPatch[y][x] == '1';
            test::put_rgba(both, kW, 2 + x, 2 + y, white ? 0xffffffffU : 0x000000ffU);
            // The != flips the top-left corner only. For the centre's top-left quarter no pattern
            // rule matches, and the fallback counts 5 differing direct neighbours plus 2 further
            // out. That makes 7, bias 0, and the corner is cut. The white corner in the lower copy
            // makes it 8, bias 1, and the centre stays black.
            test::put_rgba(both, kW, 2 + x, 12 + y, white != (x == 0 && y == 0) ? 0xffffffffU : 0x000000ffU);
        }
    }
    ScopedRowPool pool(1);
    for (int f = 2; f <= 6; ++f) {
        // The patches start at rows 2 and 12, so their centres are source pixels (4, 4) and (4,
        // 14), which is where the blocks compared below begin.
        const Rgba got = omniscale(both, kW, kH, f);
        EXPECT_EQ(got, Reference(both, kW, kH, false).run(f)) << f;
        bool centres_differ = false;
        for (int y = 0; y < f; ++y) {
            for (int x = 0; x < f; ++x) {
                centres_differ = centres_differ || pixel_at(got, kW * f, 4 * f + x, 4 * f + y) !=
                                                       pixel_at(got, kW * f, 4 * f + x, 14 * f + y);
            }
        }
        EXPECT_TRUE(centres_differ) << f;
    }
}

TEST(OmniScale, UniformPictureStaysExact) {
    // The list includes partly and fully transparent colours: blending equal values must give back
    // every byte, even the colour of a pixel with alpha 0.
    for (std::uint32_t colour : {0x000000ffU, 0xffffffffU, 0x7f3a11c0U, 0x01020300U}) {
        const Rgba pic = test::flat_picture(5, 4, colour);
        for (int f = 2; f <= 6; ++f) {
            EXPECT_EQ(omniscale(pic, 5, 4, f), test::flat_picture(5 * f, 4 * f, colour)) << f;
        }
    }
}

TEST(OmniScale, OnePixelGivesABlock) {
    // Every neighbour is clamped to the one pixel, so no difference can be found.
    const Rgba pic = test::flat_picture(1, 1, 0x12345678U);
    for (int f = 1; f <= 6; ++f) {
        EXPECT_EQ(omniscale(pic, 1, 1, f), test::flat_picture(f, f, 0x12345678U)) << f;
    }
}

// A diagonal edge between two colours: smoothed only when they are "different".
Rgba two_colour_diagonal(std::uint32_t a, std::uint32_t b) {
    // Pixels with x < y get b; the diagonal itself stays a.
    Rgba pic = test::flat_picture(8, 8, a);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < y; ++x) {
            test::put_rgba(pic, 8, x, y, b);
        }
    }
    return pic;
}

TEST(OmniScale, CloseGreysAreNotDifferent) {
    // Greys 5 and 10 are 0.75 * 5 / 255 = 0.0147 apart in the first sum, under the limit of 0.018.
    // Greys 5 and 40 are 0.103 apart. The other two sums are 0 for greys, so the first one
    // decides.
    const Rgba close = two_colour_diagonal(0x050505ffU, 0x0a0a0affU);
    const Rgba apart = two_colour_diagonal(0x050505ffU, 0x282828ffU);
    for (int f = 2; f <= 4; ++f) {
        EXPECT_EQ(omniscale(close, 8, 8, f), Reference(close, 8, 8, true).run(f)) << f;
        EXPECT_NE(omniscale(apart, 8, 8, f), Reference(apart, 8, 8, true).run(f)) << f;
    }
}

TEST(OmniScale, AlphaNeverMakesPixelsDifferent) {
    Rgba pic = two_colour_diagonal(0xc86432ffU, 0xc8643200U);
    for (int f = 2; f <= 4; ++f) {
        const Rgba got = omniscale(pic, 8, 8, f);
        EXPECT_EQ(got, Reference(pic, 8, 8, true).run(f)) << f;
        // Alpha is still blended: some output pixels are partly transparent.
        bool partial = false;
        // Starts at 3 and steps by 4 to visit alpha bytes only.
        for (std::size_t k = 3; k < got.size(); k += 4) {
            partial = partial || (got[k] != 0 && got[k] != 255);
        }
        EXPECT_TRUE(partial) << f;
    }
}

TEST(OmniScale, MiddleOfAnOddFactorUsesTheTopLeftQuarter) {
    // Seen from the top-left quarter of the centre the pattern selects the
    // shallow-slope rule with the row above as w1; from any other quarter the
    // centre would keep its own colour.
    Rgba pic = test::flat_picture(3, 3, 0x000000ffU);
    for (int x = 0; x < 3; ++x) {
        test::put_rgba(pic, 3, x, 0, 0xffffffffU);
    }
    test::put_rgba(pic, 3, 2, 1, 0xffffffffU);
    const Rgba got = omniscale(pic, 3, 3, 3);
    // (4, 4) is the middle of the centre pixel's block. The pattern is 0x17 and passes db:13, but
    // w1 and w5 are both white, so rule 1 declines and rule 8 takes it. There dist = 0.5 - 1 =
    // -0.5, just inside the band that begins at -0.527.
    const std::uint32_t centre = pixel_at(got, 9, 4, 4);
    // 255 * (0.5 - 1 + ps5 / 2) / ps5 with ps5 = sqrt(2) / 3 * sqrt(5) is about 6.5.
    EXPECT_EQ(centre, 0x070707ffU);
}

TEST(OmniScale, BorderRepeatsEdgePixels) {
    // Clamped fetches must see exactly what a picture padded by two copies of
    // its edge pixels holds, the fallback rule's two-away pixels included.
    const int w = 9;
    const int h = 7;
    const Rgba pic = test::patterned_picture(w, h, 3);
    const int pw = w + 4;
    const int ph = h + 4;
    Rgba padded(static_cast<std::size_t>(pw * ph) * 4U);
    for (int y = 0; y < ph; ++y) {
        for (int x = 0; x < pw; ++x) {
            // Padded columns 0, 1 and 2 all read source column 0, so the original begins at (2, 2)
            // and its scaled form at (2 * f, 2 * f).
            const std::uint32_t v =
                pixel_at(pic, w, std::clamp(x - 2, 0, w - 1), std::clamp(y - 2, 0, h - 1));
            test::put_rgba(padded, pw, x, y, v);
        }
    }
    for (int f = 2; f <= 6; ++f) {
        const Rgba small = omniscale(pic, w, h, f);
        const Rgba big = omniscale(padded, pw, ph, f);
        for (int y = 0; y < h * f; ++y) {
            for (int x = 0; x < w * f; ++x) {
                ASSERT_EQ(pixel_at(small, w * f, x, y), pixel_at(big, pw * f, x + 2 * f, y + 2 * f))
                    << "factor " << f << " at " << x << "," << y;
            }
        }
    }
}

// The nearest nine pixels are bound enough even for the fallback: in Reference the pixels two
// steps away are only counted, never blended.
TEST(OmniScale, OutputStaysInsideItsNeighbourhood) {
    const int w = 17;
    const int h = 12;
    const Rgba pic = test::patterned_picture(w, h, 11);
    for (int f = 2; f <= 6; ++f) {
        const Rgba got = omniscale(pic, w, h, f);
        for (int y = 0; y < h * f; ++y) {
            for (int x = 0; x < w * f; ++x) {
                const int sx = x / f;
                const int sy = y / f;
                for (int ch = 0; ch < 4; ++ch) {
                    int lo = 255;
                    int hi = 0;
                    for (int dy = -1; dy <= 1; ++dy) {
                        for (int dx = -1; dx <= 1; ++dx) {
                            const std::uint32_t v = pixel_at(pic, w, std::clamp(sx + dx, 0, w - 1),
                                                             std::clamp(sy + dy, 0, h - 1));
                            // Channel 0 is red at shift 24, channel 3 is alpha at shift 0.
                            const int c = static_cast<int>((v >> (24 - 8 * ch)) & 0xffU);
                            lo = std::min(lo, c);
                            hi = std::max(hi, c);
                        }
                    }
                    const int c = static_cast<int>((pixel_at(got, w * f, x, y) >> (24 - 8 * ch)) & 0xffU);
                    ASSERT_GE(c, lo) << "factor " << f << " at " << x << "," << y << " channel " << ch;
                    ASSERT_LE(c, hi) << "factor " << f << " at " << x << "," << y << " channel " << ch;
                }
            }
        }
    }
}

// across_x swaps left and right, otherwise top and bottom are swapped. The size stays the same.
Rgba mirrored(const Rgba& pic, int w, int h, bool across_x) {
    Rgba out(pic.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            test::put_rgba(out, w, x, y,
                           across_x ? pixel_at(pic, w, w - 1 - x, y) : pixel_at(pic, w, x, h - 1 - y));
        }
    }
    return out;
}

TEST(OmniScale, MirrorSymmetric) {
    // Exact at factors whose block positions are binary fractions; odd factors
    // always read their middle row and column from the top-left quarter.
    const int w = 14;
    const int h = 10;
    const Rgba pic = test::patterned_picture(w, h, 5);
    // At 4 the positions are 0.125, 0.375, 0.625 and 0.875, and folding 0.875 gives exactly 0.125,
    // so mirrored pixels do the same arithmetic.
    for (int f : {2, 4}) {
        const Rgba out = omniscale(pic, w, h, f);
        for (bool across_x : {true, false}) {
            EXPECT_EQ(omniscale(mirrored(pic, w, h, across_x), w, h, f),
                      mirrored(out, w * f, h * f, across_x))
                << "factor " << f << (across_x ? " left-right" : " top-bottom");
        }
    }
}

TEST(OmniScale, SameBytesOnOneOrEightThreads) {
    const Rgba pic = test::game_like_frame(64, 70);
    Rgba one;
    Rgba eight;
    {
        // Each pool lives only in its own braces, so the first is gone before the second is set
        // up.
        ScopedRowPool pool(1);
        one = omniscale(pic, 64, 70, 5);
    }
    {
        ScopedRowPool pool(8);
        eight = omniscale(pic, 64, 70, 5);
    }
    EXPECT_EQ(one, eight);
}

// The patterned picture at every factor, compared with pictures looked at:
// smooth diagonal edges, rounded lone pixels, flat areas flat.
TEST(OmniScale, PatternedPictureGoldens) {
    const Rgba pic = test::patterned_picture(16, 16, 7);
    for (int f = 2; f <= 6; ++f) {
        const Rgba up = omniscale(pic, 16, 16, f);
        const test::RgbaImage image{16 * f, 16 * f, {up.begin(), up.end()}};
        // The factor is part of the name, giving each factor its own golden picture.
        const std::string name = "omniscale_pattern_x" + std::to_string(f) + ".png";
        EXPECT_EQ(test::compare_with_golden(test::golden_path("enhance", name), image), "") << f;
    }
}

TEST(OmniScale, EmptyAndInvalidPictures) {
    const Rgba none;
    // A zero or negative side yields an empty picture rather than an exception.
    for (auto [w, h] :
         {std::pair{0, 5}, std::pair{5, 0}, std::pair{0, 0}, std::pair{-3, 4}, std::pair{4, -1}}) {
        EXPECT_TRUE(omniscale(none, w, h, 3).empty()) << w << "x" << h;
    }
    const Rgba pic = test::flat_picture(4, 4, 0xffffffffU);
    EXPECT_THROW(omniscale(pic, 4, 4, 0), std::invalid_argument);
    EXPECT_THROW(omniscale(pic, 4, 4, -2), std::invalid_argument);
    // One byte short of the 64 that a 4 by 4 picture needs.
    EXPECT_THROW(omniscale(Rgba(pic.begin(), pic.end() - 1), 4, 4, 2), std::invalid_argument);
    // 6 * 2^29 is 3221225472 rows, more than a 32-bit int can hold.
    EXPECT_THROW(omniscale(pic, 4, 1 << 29, 6), std::invalid_argument);
}

// Ties the profile name "omniscale" to the scaler itself, so any extra step on the way through
// upscale_rgba that changed a byte would show.
TEST(OmniScale, IsTheProfilesScalerAtEveryFactor) {
    quorlix::enhance::UpscaleStats stats;
    const Rgba pic = test::patterned_picture(12, 9, 2);
    for (int f = 2; f <= 6; ++f) {
        EXPECT_EQ(upscale_rgba(pic, 12, 9, f, "omniscale", stats), omniscale(pic, 12, 9, f)) << f;
    }
}

}  // namespace
}  // namespace quorlix::enhance
