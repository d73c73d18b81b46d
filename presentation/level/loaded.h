// Everything one run of a surface level plays on: what was read for the level
// from the executable and the archives, the entity lists of the screens that
// are not bound, the HD asset cache and the simulation state.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/entity.h"
#include "core/state.h"
#include "enhance/hd_asset_cache.h"
#include "formats/dur.h"
#include "formats/mat.h"
#include "prepare/exe_caves.h"
#include "prepare/exe_objects.h"
#include "prepare/exe_tiles.h"
#include "presentation/level/level_def.h"
#include "presentation/render/bg_compose.h"
#include "presentation/render/frame_presenter.h"
#include "presentation/render/level_render_assets.h"
#include "systems/level_run.h"
#include "systems/level_start.h"
#include "systems/spawn.h"

namespace quorlix::presentation {

// bundle: the one borrowed pointer, `backgrounds`, is null by design when a
// level is loaded without a game session (tools and tests): its
// backgrounds are then made anew; everything else is owned here.
struct Loaded {
    // Drawable data; the screen-dependent members are replaced at every binding.
    LevelRenderAssets assets;
    // "CHARSET1.MAT", one glyph per character.
    std::vector<formats::Sprite> font;
    // The simulation state, the entity lists of the screens that are not
    // bound (by store key), the bound list's store key and the secret rooms'
    // bubbles: one owner, which also runs the turn's simulation steps.
    systems::LevelRun run{core::SystemsState{}, systems::ScreenStore{}, false};
    // Upscaled copies of this level's sprites and backgrounds; cleared by every load.
    enhance::HdAssetCache hd_cache;
    // The game session's upscaled backgrounds, lent for the run; none makes them anew.
    BgCaches* backgrounds = nullptr;
    // `tile_mat` followed by `extra_tile_mat`.
    std::vector<formats::Sprite> tile_sprites;
    std::vector<formats::Sprite> cave_sprites;
    prepare::L3CaveLayouts l3_caves;  // level 3 only
    std::vector<formats::Sprite> l3_cave_sprites;
    LevelDef def;
    prepare::LevelTiles tiles;
    std::vector<formats::TileCollision> shapes;
    // What the level's screens spawn from: the level start's input, kept for
    // the tests that count the spawned lists against it.
    systems::LevelObjects objects;
    int water_y = -1;  // water line of the enhanced level-5 glider screens; -1 not yet found
    // The quicksave result toast drawn by the HUD; it also says that a
    // setting from the pause menu could not be saved, and where a bug
    // report went.
    bool toast_shown = false;
    bool toast_ok = false;
    bool toast_load = false;        // it reports a failed quickload, not a save
    bool toast_settings = false;    // it reports a setting not saved into play.json
    std::uint32_t toast_until = 0;  // SDL tick count at which it ends
    std::string toast_text;         // not empty: shown instead of the flags' message

    core::SystemsState& state() { return run.state(); }
    const core::SystemsState& state() const { return run.state(); }
    const systems::ScreenStore& screen_store() const { return run.store(); }
    // Store key of the list now in `state().entities`; -1 when none.
    std::int32_t store_key() const { return run.bound_key(); }

    // What a present draws from: the level's state (or `shown`, a copy that
    // shows it a little differently), its drawable data and its font.
    LevelFrameView frame_view() const { return {state(), assets, font}; }
    LevelFrameView frame_view(const core::SystemsState& shown) const { return {shown, assets, font}; }
};

}  // namespace quorlix::presentation
