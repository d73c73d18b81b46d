// One screen of the synthetic game folder, ready to draw: level 1's render
// assets (picture, palette, tile and object sheets, the screen's tile list)
// read from the folder's own files, and a game state reached by playing the
// level's first ticks through the headless driver.
#pragma once

#include <string>
#include <vector>

#include "core/state.h"
#include "formats/mat.h"
#include "formats/pc1.h"
#include "prepare/exe_tiles.h"
#include "presentation/render/level_render_assets.h"
#include "presentation/render/screen_tiles.h"
#include "systems/harness.h"
#include "tests/support/exe_builder.h"
#include "tests/support/fixture_game.h"
#include "tests/support/fixture_tiles.h"

namespace quorlix::presentation::test_render {

struct FixtureScreen {
    LevelRenderAssets assets;
    core::SystemsState state;
};

// Level 1: a walk to the right from the start point, a swing at the end.
inline FixtureScreen fixture_screen(int ticks = 16) {
    const test::WorldPlan world = test::fixture_world();
    const test::FixtureGame game = test::build_fixture_game(world);
    const auto member = [&game](const std::string& name) -> const formats::Bytes& {
        return game.find(name)->plain;
    };
    FixtureScreen out;
    LevelRenderAssets& a = out.assets;
    a.background = formats::parse_pc1(member("FOND1.PC1"));
    a.show_background = true;
    a.palette = a.background.palette;
    a.tile_sprites = formats::load_mat_sprites(member("ELEML1.MAT"), "ELEML1.MAT");
    a.object_sprites = formats::load_mat_sprites(member("L1SPR.MAT"), "L1SPR.MAT");
    const prepare::LevelTiles tiles = prepare::read_tile_table(game.exe, 1);
    const ScreenTileContext ctx{1,     false,         true, -1, static_cast<int>(a.tile_sprites.size()),
                                tiles, a.tile_sprites};
    a.base_tile_count = build_screen_tiles(ctx, 0, a.tiles);

    // Collision stamped from the fixture tile set's solid rows.
    const auto collision_for = [&world](std::int32_t key) {
        core::CollisionBitmap bitmap{};
        const auto& screens = world.level(1).screens;
        const std::int32_t source = key == 11 ? 10 : key;
        if (source < 0 || source >= static_cast<std::int32_t>(screens.size())) return bitmap;
        for (const auto& t : screens[static_cast<std::size_t>(source)].tiles) {
            const test::TileSpec spec = test::fixture_tile(t.tile);
            for (int row = 0; row < spec.solid_rows; ++row) {
                for (int dx = 0; dx < spec.width; ++dx) core::set_solid(bitmap, t.x + dx, t.y + row);
            }
        }
        return bitmap;
    };
    systems::HarnessLevel level;
    level.level = 1;
    level.start_x = 100;
    level.start_y = 66;
    systems::LevelHarness harness(
        systems::level_from_exe(game.exe, test::kLevel1Objects, level, collision_for));
    core::FrameInputs right;
    right.right = 1;
    core::FrameInputs swing;
    swing.attack = 1;
    for (int t = 0; t < ticks; ++t) harness.step(t == ticks - 1 ? swing : right);
    out.state = harness.state();
    return out;
}

}  // namespace quorlix::presentation::test_render
