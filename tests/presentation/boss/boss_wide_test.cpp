// The boss arena on a wide window: the HD path over the cached wide
// background against the arena widened and upscaled with nearest copies.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "enhance/upscale.h"
#include "presentation/boss/boss_presenter.h"
#include "presentation/render/frame_stats.h"
#include "tests/presentation/render/render_fixtures.h"
#include "tests/presentation/render/sdl_rig.h"
#include "tests/support/scoped_env.h"

namespace quorlix::presentation {
namespace {

using test_render::first_difference;
using test_render::read_output;

constexpr int kScale = 2;
constexpr int kWide = 400;  // 320 + 2 * 40
const std::string kRetro = "retro";

struct BossWideRig {
    test::ScopedEnv margin{"QUORLIX_WS_FORCE_MARGIN", "40"};
    test_render::SdlRig rig{kWide * kScale, 200 * kScale};
    std::unique_ptr<LevelSurface> surface;
    std::unique_ptr<BossWidescreen> widescreen;
    BossAssets assets;  // the live arena, the glyphs and the palette of the lives number
    BossFight fight = make_boss_fight(6, 3, 0);
    BossHud hud;
    FrameBuffer frame = make_frame(320 * kScale, 200 * kScale);
    enhance::HdAssetCache cache;
    FrameStats stats;
    std::unique_ptr<BossArenaPresenter> presenter;

    BossWideRig() {
        if (!rig.ok()) return;
        ::testing::internal::CaptureStderr();  // no vector font: the classic lives number
        surface = std::make_unique<LevelSurface>(
            rig.services(), rig.window(), rig.renderer(), true, kScale, "Missing.ttf", kRetro,
            LogicalDims{kWide * kScale, 200 * kScale}, presentation::read_dev_switches());
        ::testing::internal::GetCapturedStderr();
        widescreen = std::make_unique<BossWidescreen>(*surface, true, LogicalDims{640, 400});
        assets.arena_live = test_render::random_frame(320, 200, 7, 3).pixels;
        assets.palette = test_render::test_palette();
        for (int c = 32; c < 128; ++c) assets.glyphs.push_back(test_render::solid_sprite(6, 7, 1));
        fight.l6.energy = 300;
        presenter = std::make_unique<BossArenaPresenter>(*surface, *widescreen, hud, frame, cache, stats);
    }

    BossScene scene() const { return {.fight = fight, .assets = assets}; }

    // The arena with the lives number, widened and upscaled with nearest copies.
    FrameBuffer expected() const {
        FrameBuffer native{320, 200, assets.arena_live};
        hud.draw_classic_lives(native, scene());
        std::vector<std::uint8_t> canvas;
        compose_widescreen(canvas, 40, native, nullptr, nullptr, boss_margin_fill());
        enhance::UpscaleStats stats;
        const enhance::Rgba up = enhance::upscale_rgba(canvas, kWide, 200, kScale, kRetro, stats);
        return FrameBuffer{kWide * kScale, 200 * kScale, {up.begin(), up.end()}};
    }
};

TEST(BossWidescreen, TheArenaFillsTheWideCanvasAndFollowsTheLiveArena) {
    BossWideRig r;
    REQUIRE_RIG(r.rig);
    ASSERT_TRUE(r.widescreen->active);
    EXPECT_EQ(r.widescreen->wide_width, kWide);
    r.presenter->present_any(r.scene(), true, true);
    EXPECT_EQ(first_difference(read_output(r.rig.renderer()), r.expected()), "");
    // The energy bar drains in the live arena and a life is lost: both show.
    for (int x = 270; x < 300; ++x) {
        for (int y = 0; y < 8; ++y) r.assets.arena_live[(static_cast<std::size_t>(y) * 320 + x) * 4] ^= 0xFF;
    }
    r.fight.player.lives = 2;
    r.presenter->present_any(r.scene(), true, true);
    EXPECT_EQ(first_difference(read_output(r.rig.renderer()), r.expected()), "");
    EXPECT_EQ(r.presenter->wide_bg_builds(), 2U);
    r.presenter->present_any(r.scene(), true, true);
    EXPECT_EQ(r.presenter->wide_bg_builds(), 2U) << "an unchanged arena keeps its background";
    // The native path shows the same picture.
    r.presenter->present_wide_native(r.scene(), FrameBuffer{320, 200, r.assets.arena_live}, true, true, true);
    EXPECT_EQ(first_difference(read_output(r.rig.renderer()), r.expected()), "");
}

}  // namespace
}  // namespace quorlix::presentation
