// One screen of the synthetic game folder composed whole (background, tiles,
// entities, player) and compared with checked-in pictures, in the classic
// look and at HD scale 2 with nearest scaling.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "enhance/hd_asset_cache.h"
#include "enhance/upscale.h"
#include "presentation/render/bg_compose.h"
#include "presentation/render/entity_draw.h"
#include "tests/presentation/render/fixture_screen.h"
#include "tests/support/byte_copy.h"

namespace quorlix::presentation {
namespace {

using namespace test_render;

const std::string kRetro = "retro";

FrameBuffer compose(FixtureScreen& screen, int scale, enhance::HdAssetCache* cache) {
    FrameBuffer frame = make_frame(320 * scale, 200 * scale);
    RenderTarget target = target_over(frame);
    if (scale >= 2) {
        target.scale = scale;
        target.cache = cache;
        target.scaler = &kRetro;
    }
    draw_background(target, screen.state, screen.assets, {});
    draw_entities(target, screen.state, screen.assets, true);
    return frame;
}

// The picture as decoded RGBA pixels, or empty when the file is missing.
std::vector<std::uint8_t> read_png(const std::filesystem::path& path, int& w, int& h) {
    int channels = 0;
    stbi_uc* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (data == nullptr) return {};
    std::vector<std::uint8_t> out(data,
                                  data + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4U);
    stbi_image_free(data);
    return out;
}

void expect_matches_golden(const FrameBuffer& frame, const std::string& name) {
    const std::filesystem::path golden =
        std::filesystem::path(QUORLIX_SOURCE_DIR) / "tests/presentation/render/golden" / name;
    int w = 0;
    int h = 0;
    const std::vector<std::uint8_t> want = read_png(golden, w, h);
    const bool same = w == frame.width && h == frame.height && want == frame.pixels;
    if (!same) {
        const std::filesystem::path actual = std::filesystem::path(QUORLIX_BINARY_DIR) / name;
        stbi_write_png(actual.c_str(), frame.width, frame.height, 4, frame.pixels.data(), frame.width * 4);
        ADD_FAILURE() << name << " differs from the checked-in picture; the composed frame is at " << actual;
    }
}

TEST(ComposeScreen, FixtureScreenMatchesItsPictureInBothLooks) {
    quorlix::enhance::UpscaleStats stats;
    FixtureScreen screen = fixture_screen();
    const core::SystemsState before = screen.state;
    // The screen is busy: a walking monster, the player swinging.
    ASSERT_EQ(screen.state.screen, 0);
    ASSERT_GT(screen.state.attack_phase, 0);
    ASSERT_FALSE(screen.state.entities.empty());

    const FrameBuffer classic = compose(screen, 1, nullptr);
    expect_matches_golden(classic, "level1_screen0_classic.png");

    enhance::UpscaleStats cache_stats;

    enhance::HdAssetCache cache{{}, {}, {}, false, &cache_stats};
    const FrameBuffer hd = compose(screen, 2, &cache);
    expect_matches_golden(hd, "level1_screen0_hd2_nearest.png");
    // At whole-pixel positions the HD path is the classic frame enlarged.
    EXPECT_EQ(hd.pixels,
              quorlix::test::byte_copy(enhance::upscale_rgba(classic.pixels, 320, 200, 2, kRetro, stats)));
    EXPECT_EQ(screen.state.attack_phase, before.attack_phase);
}

}  // namespace
}  // namespace quorlix::presentation
