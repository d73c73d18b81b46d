#include "enhance/picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>

#include "enhance/partial_upscale.h"
#include "enhance/upscale.h"
#include "tests/support/rgba_grid.h"

namespace quorlix::enhance {
namespace {

// Pictures start unzeroed unless asked; in the sanitizer builds the fresh
// bytes hold a pattern, which turns every picture test into a check that
// nothing reads a byte it did not write.
TEST(Picture, FreshBytesAreLeftAloneAndZeroesAreAskedFor) {
    constexpr std::size_t kBytes = 4096;
    const Rgba zeroed(kBytes, 0);
    EXPECT_EQ(std::count(zeroed.begin(), zeroed.end(), 0), static_cast<std::ptrdiff_t>(kBytes));
    Rgba grown;
    grown.resize(kBytes, 0);
    EXPECT_EQ(grown, zeroed);
    const Rgba copied(zeroed.begin(), zeroed.end());
    EXPECT_EQ(copied, zeroed);
    if (kDirtyPixels) {
        const Rgba fresh(kBytes);
        const auto dirty = DefaultInitAllocator<std::uint8_t>::kDirtyPixelByte;
        EXPECT_EQ(std::count(fresh.begin(), fresh.end(), dirty), static_cast<std::ptrdiff_t>(kBytes));
    }
}

// A lazily upscaled picture whose output started dirty ends the same as the
// whole picture upscaled at once, at the factor and profile of the wide
// transitions.
TEST(Picture, LazyOutputOverDirtyBytesEqualsAWholeUpscale) {
    quorlix::enhance::UpscaleStats stats;
    const Rgba pic = test::busy_picture(120, 40, 9);
    for (const char* name : {"xbrz", "omniscale"}) {
        LazyUpscaler lazy(pic, 120, 40, 6, name, stats);
        for (int x = 0; x < 120; x += 48) lazy.ensure(x, x + 48);
        ASSERT_TRUE(lazy.complete());
        EXPECT_EQ(lazy.output(), upscale_rgba(pic, 120, 40, 6, name, stats)) << name;
    }
}

}  // namespace
}  // namespace quorlix::enhance
