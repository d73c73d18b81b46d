// A level of the synthetic folder shown through a widescreen presenter on a
// headless window of (320 + 2m) x 200 times the scale, the margin forced.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "presentation/level/level_load.h"
#include "presentation/level/offscreen.h"
#include "presentation/level/screen_binding.h"
#include "presentation/play/level_view.h"
#include "presentation/render/level_surface.h"
#include "presentation/render/widescreen_presenter.h"
#include "tests/presentation/level/level_fixture.h"
#include "tests/presentation/render/sdl_rig.h"
#include "tests/support/scoped_env.h"

namespace quorlix::presentation::testing {

// The rig's level as the widescreen presenter asks for it: the loaded
// level's screens and monsters, no effects or overlays, a settable salt.
struct RigWideLevel final : WideLevel {
    Loaded& level;
    std::uint64_t salt = 0;

    explicit RigWideLevel(Loaded& loaded) : level(loaded) {}
    const core::SystemsState& state() const override { return level.state(); }
    const LevelRenderAssets& assets() const override { return level.assets; }
    const systems::MarginMonsters& margin_monsters() const override { return level.run.margin_monsters(); }
    void margins_opened() override { level.run.place_margin_monsters(true, level_geometry(level)); }
    enhance::HdAssetCache& hd_cache() override { return level.hd_cache; }
    BgCaches* backgrounds() override { return level.backgrounds; }
    int level_number() const override { return level.def.level; }
    int screen_count() const override { return static_cast<int>(level.tiles.screens.size()); }
    bool picture_background() const override { return level.def.show_background; }
    void render_screen(int screen, FrameBuffer& out, LevelRenderAssets* keep,
                       const std::vector<LevelRenderAssets::TileDraw>* extra, bool live_entities,
                       bool post_monsters) override {
        compose_surface_screen_static(level, screen, out, keep, extra, live_entities, post_monsters);
    }
    void draw_effects(RenderTarget&) override {}
    void draw_overlays(enhance::Canvas) override {}
    std::uint64_t overlay_salt() override { return salt; }
};

struct WideRig {
    static constexpr int kMargin = 40;
    static constexpr int kCanvas = 320 + 2 * kMargin;

    test::ScopedEnv forced{"QUORLIX_WS_FORCE_MARGIN", std::to_string(kMargin)};
    test_render::SdlRig rig;
    Loaded level;
    RigWideLevel wide_level{level};
    GameOptions options;
    std::unique_ptr<LevelSurface> surface;
    std::unique_ptr<WidescreenPresenter> wide;

    // `font` gives the surface the vector HUD's font from the source tree.
    WideRig(int scale, int level_number = 1, int screen = 1, bool font = false)
        : rig(kCanvas * scale, 200 * scale) {
        if (!rig.ok() || !load_level(fixture_folder(), level, level_number, screen)) return;
        level.hd_cache.stats = &rig.services().upscale;
        options.enhanced = true;
        options.hd_profile = "retro";  // nearest copies at every factor
        options.aspect = "widescreen";
        ::testing::internal::CaptureStderr();  // a missing font is reported
        // Without `font` no font is found, whatever the environment says.
        const test::ScopedEnv font_file(
            "QUORLIX_FONT", font ? std::optional<std::string>(std::string(QUORLIX_SOURCE_DIR) +
                                                              "/assets/fonts/FreckleFace-Regular.ttf")
                                 : std::nullopt);
        surface = std::make_unique<LevelSurface>(
            rig.services(), rig.window(), rig.renderer(), true, scale,
            font ? "FreckleFace-Regular.ttf" : "Missing.ttf", options.hd_profile,
            LogicalDims{kCanvas * scale, 200 * scale}, presentation::read_dev_switches());
        ::testing::internal::GetCapturedStderr();
        wide = std::make_unique<WidescreenPresenter>(*surface, options.aspect, wide_level);
        wide->update_cache();
        level.run.place_margin_monsters(wide->active, level_geometry(level));
        wide->load_backdrop();
    }

    bool ok() const { return wide != nullptr; }

    // What the HD (scale 2 and more) or native (scale 1) wide path shows.
    FrameBuffer shown() {
        wide->present({}, false);
        return test_render::read_output(rig.renderer());
    }
};

}  // namespace quorlix::presentation::testing
