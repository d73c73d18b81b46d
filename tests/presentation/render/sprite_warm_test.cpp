/*
 * Checks that the HD blitter's pictures can be built ahead of time and are then found by the
 * blits. A warm turns the given sprites into plain and mirrored pictures, upscales those the cache
 * lacks and adds them; BackgroundSpriteWarm does the work on its own thread and adds the results
 * in finish. The tests compare warmed caches with ones filled on the calling thread and check that
 * a failure leaves the cache as it was. The last three cover parallel_indices, which spreads a
 * range of indices over workers.
 */
#include "presentation/render/sprite_warm.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <thread>

#include "enhance/row_pool.h"
#include "enhance/upscale.h"
#include "tests/presentation/render/fixture_screen.h"
#include "tests/presentation/render/render_fixtures.h"

namespace quorlix::presentation {
namespace {

using namespace test_render;

// Ten non-empty sprites, the last two symmetric, and an empty one.
std::vector<formats::Sprite> ten_sprites() {
    std::vector<formats::Sprite> s = {
        sprite_of({"12", "3."}),   sprite_of({"1.", "22"}), sprite_of({"123"}),
        sprite_of({"4..", ".5."}), sprite_of({".1", "23"}), sprite_of({"9a", ".b"}),
        sprite_of({"c.", "de"}),   sprite_of({"f1", "2."}), sprite_of({"1.1", "222"}),
        sprite_of({"3", "4"}),
    };
    // Placed in the middle, so a warm has to step over it and still reach the sprites behind it.
    s.insert(s.begin() + 3, formats::Sprite{0, 4, formats::kSpriteFivePlanes, {}});
    return s;
}

class SpriteWarm : public ::testing::Test {
protected:
    // The switch outlives a single test, so it is set back on after each one, even one cut short
    // by a failed ASSERT.
    void TearDown() override { enhance::set_parallel_rows_enabled(true); }
};

TEST_F(SpriteWarm, WarmingBuildsEachDistinctPictureOnceAndTheBlitsFindThem) {
    const auto pal = test_palette();
    const std::string profile = "retro";
    for (bool pool_on : {true, false}) {
        enhance::set_parallel_rows_enabled(pool_on);
        enhance::UpscaleStats cache_stats;
        enhance::HdAssetCache cache{{}, {}, {}, false, &cache_stats};
        // Eight sprites differ from their mirror image and two do not, which makes 8 * 2 + 2 = 18
        // pictures; the empty sprite adds none.
        EXPECT_EQ(warm_hd_sprite_cache(cache, ten_sprites(), pal, 3, profile), 18U);
        // The warm has to leave the switch as it found it, on or off.
        EXPECT_EQ(enhance::parallel_rows_enabled(), pool_on);
        EXPECT_EQ(warm_hd_sprite_cache(cache, ten_sprites(), pal, 3, profile), 0U);
        // A warm fills assets only. The source keys come from the blits below: ten sprites in two
        // orientations make 20 keys for 18 pictures.
        EXPECT_TRUE(cache.source_keys.empty());

        // Every blit of a warmed sprite, plain or mirrored, finds its picture without an upscale.
        FrameBuffer frame = make_frame(60, 60);
        RenderTarget t = target_over(frame);
        t.scale = 3;
        t.cache = &cache;
        t.scaler = &profile;
        // Taken after the warm, so the comparison behind the loop sees only upscales made by the
        // blits.
        const std::uint64_t calls = cache.counters().calls();
        for (const formats::Sprite& s : ten_sprites()) {
            blit_sprite(t, s, pal, 1.0F, 1.0F, false);
            blit_sprite(t, s, pal, 1.0F, 1.0F, true);
        }
        EXPECT_EQ(cache.counters().calls(), calls);
        EXPECT_EQ(cache.assets.size(), 18U);
        EXPECT_EQ(cache.source_keys.size(), 20U);
    }
}

// The folder's object sheet warmed with "xbrz" on the worker threads holds
// exactly the pictures the blitter would build on the main thread.
TEST_F(SpriteWarm, WarmedPicturesAreTheOnesTheBlitterWouldBuild) {
    const test_render::FixtureScreen screen = test_render::fixture_screen(1);
    const std::vector<formats::Sprite>& sprites = screen.assets.object_sprites;
    const std::string profile = "xbrz";
    enhance::UpscaleStats warmed_stats;
    enhance::HdAssetCache warmed{{}, {}, {}, false, &warmed_stats};
    enhance::set_parallel_rows_enabled(true);
    const std::size_t added = warm_hd_sprite_cache(warmed, sprites, screen.assets.palette, 2, profile);
    EXPECT_EQ(added, warmed.assets.size());
    EXPECT_GT(added, 0U);
    enhance::UpscaleStats direct_stats;
    enhance::HdAssetCache direct{{}, {}, {}, false, &direct_stats};
    for (const formats::Sprite& s : sprites) {
        for (bool mirror : {false, true}) {
            const std::vector<std::uint8_t> rgba = sprite_to_rgba(s, screen.assets.palette, mirror);
            // This must be the key the blitter looks up. If size, scale, profile or flag differed,
            // a warmed picture would sit in the cache and not be found.
            const std::uint64_t key = enhance::hd_asset_key(rgba, s.width, s.height, 2, profile, true);
            const auto found = warmed.assets.find(key);
            ASSERT_NE(found, warmed.assets.end());
            EXPECT_EQ(found->second.rgba, direct.get(rgba, s.width, s.height, 2, profile, true).rgba);
        }
    }
    // The loop found each direct picture among the warmed ones, so equal counts mean that the warm
    // built nothing extra.
    EXPECT_EQ(direct.assets.size(), warmed.assets.size());
}

TEST_F(SpriteWarm, ScaleOneAndEmptySetsWarmNothing) {
    enhance::UpscaleStats cache_stats;
    enhance::HdAssetCache cache{{}, {}, {}, false, &cache_stats};
    const auto pal = test_palette();
    // Scale 1 adds nothing although these sprites have pixels; the list further down adds nothing
    // at scale 2 because its sprite has none.
    EXPECT_EQ(warm_hd_sprite_cache(cache, ten_sprites(), pal, 1, "retro"), 0U);
    const std::vector<formats::Sprite> empty = {formats::Sprite{0, 0, formats::kSpriteFivePlanes, {}}};
    EXPECT_EQ(warm_hd_sprite_cache(cache, empty, pal, 2, "retro"), 0U);
    EXPECT_TRUE(cache.assets.empty());
}

// Two paths that must agree: the warm on its own thread, over the tile and
// object sets with the cache already holding some pictures, leaves the cache
// as the two warms in turn on the caller's thread do; the cache is untouched
// until `finish`, and an unknown profile fails there.
TEST_F(SpriteWarm, TheBackgroundWarmAddsWhatTheWarmsInTurnAdd) {
    const test_render::FixtureScreen screen = test_render::fixture_screen(1);
    const auto& pal = screen.assets.palette;
    const std::vector<formats::Sprite> all = ten_sprites();
    // Three sprites and the empty one, so the caches start partly filled and the later warms have
    // to skip what is already there.
    const std::vector<formats::Sprite> head(all.begin(), all.begin() + 4);
    for (const std::string profile : {"xbrz", "retro"}) {
        enhance::UpscaleStats in_turn_stats;
        enhance::HdAssetCache in_turn{{}, {}, {}, false, &in_turn_stats};
        warm_hd_sprite_cache(in_turn, head, pal, 2, profile);
        // Copied before the next warm, so both ways start from the same pictures.
        enhance::HdAssetCache background = in_turn;
        const std::size_t held = in_turn.assets.size();
        std::size_t added = warm_hd_sprite_cache(in_turn, ten_sprites(), pal, 2, profile);
        // This warm counts only what the one before did not add, so the sum is the number of new
        // distinct pictures, which finish has to return too.
        added += warm_hd_sprite_cache(in_turn, screen.assets.object_sprites, pal, 2, profile);

        BackgroundSpriteWarm warm({ten_sprites(), screen.assets.object_sprites}, pal, 2, profile, background);
        // The thread may be running or done at this point; in both cases its pictures must not
        // show before finish is called.
        EXPECT_EQ(background.assets.size(), held);
        EXPECT_EQ(warm.finish(background), added);
        ASSERT_EQ(background.assets.size(), in_turn.assets.size()) << profile;
        for (const auto& [key, asset] : in_turn.assets) {
            const auto found = background.assets.find(key);
            ASSERT_NE(found, background.assets.end()) << profile;
            EXPECT_EQ(found->second.rgba, asset.rgba) << profile;
            EXPECT_EQ(found->second.width, asset.width);
            EXPECT_EQ(found->second.height, asset.height);
        }
    }
    enhance::UpscaleStats cache_stats;
    enhance::HdAssetCache cache{{}, {}, {}, false, &cache_stats};
    // The constructor does not throw for the unknown profile; the error comes out of finish, on
    // the calling thread.
    BackgroundSpriteWarm failing({ten_sprites()}, test_palette(), 2, "no-such-profile", cache);
    EXPECT_THROW(failing.finish(cache), std::invalid_argument);
    EXPECT_TRUE(cache.assets.empty());
    // Dropped unfinished: the thread is waited for and nothing is added.
    { const BackgroundSpriteWarm dropped({ten_sprites()}, test_palette(), 3, "retro", cache); }
    EXPECT_TRUE(cache.assets.empty());
}

TEST_F(SpriteWarm, AFailingUpscaleReachesTheCallerAndChangesNothing) {
    enhance::UpscaleStats cache_stats;
    enhance::HdAssetCache cache{{}, {}, {}, false, &cache_stats};
    enhance::set_parallel_rows_enabled(true);
    EXPECT_THROW(warm_hd_sprite_cache(cache, ten_sprites(), test_palette(), 2, "no-such-profile"),
                 std::invalid_argument);
    EXPECT_TRUE(cache.assets.empty());
    // The switch must be on again even when the warm ends with an exception.
    EXPECT_TRUE(enhance::parallel_rows_enabled());
}

TEST(ParallelIndices, EveryIndexRunsExactlyOnce) {
    for (const auto& [n, workers] :
         std::vector<std::pair<std::size_t, int>>{{5, 8}, {100, 3}, {1, 4}, {0, 4}}) {
        // Atomic because workers can run at the same time. A skipped index would count 0 and a
        // repeated one 2; the cases include more workers than indices and no indices at all.
        std::vector<std::atomic<int>> calls(n);
        parallel_indices(n, workers, [&](std::size_t i) { calls[i].fetch_add(1); });
        for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(calls[i].load(), 1) << i << " of " << n;
    }
}

TEST(ParallelIndices, OneWorkerRunsInOrderOnTheCallingThread) {
    // Plain containers without a lock will do only because a single worker makes its calls one
    // after another on this thread.
    std::vector<std::size_t> order;
    std::set<std::thread::id> threads;
    parallel_indices(6, 1, [&](std::size_t i) {
        order.push_back(i);
        threads.insert(std::this_thread::get_id());
    });
    EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
}

TEST(ParallelIndices, AWorkerExceptionIsRethrownOnTheCallerAfterTheOthersStop) {
    std::atomic<int> running{0};
    std::atomic<int> finished{0};
    EXPECT_THROW(parallel_indices(64, 4,
                                  [&](std::size_t i) {
                                      // Index 5 is counted here but not as finished. However many
                                      // of the 64 calls start before the stop, the two counters
                                      // end exactly one apart once all started calls are over; a
                                      // call still under way could widen the gap.
                                      running.fetch_add(1);
                                      if (i == 5) throw std::bad_alloc();
                                      finished.fetch_add(1);
                                  }),
                 std::bad_alloc);
    // Every call that started has ended by the time the caller sees the error.
    EXPECT_EQ(running.load(), finished.load() + 1);
}

}  // namespace
}  // namespace quorlix::presentation
