/*
 * Draws surface screens other than the bound one from throwaway render assets and a throwaway
 * simulation state. The two composing functions start from the same builder, which joins the
 * level's shared art with the screen's own palette, tiles and stored static objects; one of them
 * then adjusts entities and tiles before drawing. The background warmer instead borrows the live
 * assets for a moment and puts them back. The preview class copies the live state and wakes
 * monsters in the copy.
 */
#include "presentation/level/offscreen.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/object_type.h"
#include "presentation/level/screen_binding.h"
#include "presentation/render/entity_draw.h"
#include "presentation/render/screen_tiles.h"
#include "presentation/render/sprite_warm.h"
#include "systems/entities.h"
#include "systems/margin_monsters.h"

namespace quorlix::presentation {

namespace {

using core::ObjectType;

// The level's tile set on surface screens (level 3 appends its cave sheet).
std::vector<formats::Sprite> surface_tiles(const Loaded& level) {
    std::vector<formats::Sprite> set = level.tile_sprites;
    // Quirk: level 3's tree shaft draws its trunk from the cave sheet.
    if (level.def.level == 3)
        set.insert(set.end(), level.l3_cave_sprites.begin(), level.l3_cave_sprites.end());
    return set;
}

// The sprite count passed here leaves out the cave sheet even when `tile_set` has it appended.
// With 60 tile sprites and 12 cave sprites on level 3 it is 60 while `tile_set` holds 72, so it
// marks where the cave sprites begin.
ScreenTileContext tile_context(const Loaded& level, const std::vector<formats::Sprite>& tile_set) {
    return ScreenTileContext{level.def.level,
                             level.assets.vector_hud_tiles,
                             level.def.show_background,
                             level.water_y,
                             static_cast<int>(level.tile_sprites.size()),
                             level.tiles,
                             tile_set};
}

// Null means the store has no list for that screen, which the callers treat as no entities. The
// pointer reaches into the level's own store, so it must not be kept across a change to that
// entry.
const std::vector<core::Entity>* stored(const Loaded& level, int screen) {
    const auto& store = level.screen_store();
    const auto it = store.find(screen);
    return it == store.end() ? nullptr : &it->second;
}

bool valid_surface_screen(const Loaded& level, int screen) {
    return screen >= 0 && static_cast<std::size_t>(screen) < level.tiles.screens.size();
}

}  // namespace

bool preview_static_type(ObjectType type) {
    switch (type) {
        case ObjectType::ladder:
        case ObjectType::static_hazard:
        case ObjectType::breakable_block:
        case ObjectType::deadly_block:
        case ObjectType::secret_item:
        case ObjectType::cave_entrance:
        case ObjectType::power_up:
        case ObjectType::cave_exit:
        case ObjectType::animated_object:
        case ObjectType::second_ladder:
        case ObjectType::breakable_rock:
        case ObjectType::springboard:
            return true;
        default:
            return false;
    }
}

void build_surface_screen_assets(const Loaded& level, int screen, LevelRenderAssets& assets,
                                 core::SystemsState& state) {
    const LevelRenderAssets& bound = level.assets;
    assets.vector_hud_tiles = bound.vector_hud_tiles;
    assets.vector_hud = bound.vector_hud;
    assets.background = bound.background;
    assets.show_background = level.def.show_background;
    // The strip belongs to the level, not to a screen: the screen drawn here
    // looks as it will once bound.
    assets.top_strip = bound.top_strip;
    assets.palette = surface_palette(level, screen);
    // The tile set must be in place before the tile list is built, because the context below is
    // made from it.
    assets.tile_sprites = surface_tiles(level);
    assets.object_sprites = bound.object_sprites;
    assets.fill_colour = bound.fill_colour;
    assets.base_tile_count =
        build_screen_tiles(tile_context(level, assets.tile_sprites), screen, assets.tiles);

    state.level = level.state().level;
    state.screen = screen;
    state.food = level.state().food;
    state.sprite = -1;
    // Matching objects are appended, so the caller has to pass a fresh state or older entities
    // would stay in the picture.
    if (const std::vector<core::Entity>* list = stored(level, screen)) {
        for (const core::Entity& e : *list) {
            if (e.active != 0 && preview_static_type(e.type)) state.entities.push_back(e);
        }
    }
}

std::vector<core::Entity> collect_spawn_post_monsters(const Loaded& level, int screen) {
    return systems::monsters_at_posts(level.screen_store(), screen);
}

void compose_surface_screen_static(const Loaded& level, int screen, FrameBuffer& out, LevelRenderAssets* keep,
                                   const std::vector<LevelRenderAssets::TileDraw>* extra, bool live_entities,
                                   bool with_post_monsters) {
    core::SystemsState state;
    LevelRenderAssets assets;
    build_surface_screen_assets(level, screen, assets, state);
    // `live_entities` wins when both flags are set: the monsters at their posts would otherwise
    // join the same monsters from the stored list.
    if (with_post_monsters && !live_entities) {
        std::vector<core::Entity> monsters = collect_spawn_post_monsters(level, screen);
        state.entities.insert(state.entities.end(), monsters.begin(), monsters.end());
    }
    if (live_entities) {
        // The stored list holds the static objects too, so the ones already put in by the builder
        // are dropped first or they would be drawn twice.
        state.entities.clear();
        if (const std::vector<core::Entity>* list = stored(level, screen)) {
            for (const core::Entity& e : *list) {
                if (e.active != 0) state.entities.push_back(e);
            }
        }
    }
    if (extra != nullptr && !extra->empty()) {
        // The insertion point is the prefix length held between 0 and the list's size. With a
        // prefix of 5, 8 tiles and 3 extras, the extras go in at index 5 and the prefix becomes 8,
        // so they count as part of it.
        const std::size_t at =
            std::min(static_cast<std::size_t>(std::max(assets.base_tile_count, 0)), assets.tiles.size());
        assets.tiles.insert(assets.tiles.begin() + static_cast<std::ptrdiff_t>(at), extra->begin(),
                            extra->end());
        assets.base_tile_count = static_cast<int>(at + extra->size());
    }
    out = make_frame(core::kScreenWidth, core::kScreenHeight);
    RenderTarget target = target_over(out);
    draw_background(target, state, assets, {});
    draw_entities(target, state, assets, false);
    // The move comes last because both draw calls still read the assets.
    if (keep != nullptr) *keep = std::move(assets);
}

void compose_surface_screen_wide_native(const Loaded& level, int screen, int margin,
                                        const FrameBuffer* picture, std::vector<std::uint8_t>& out) {
    core::SystemsState state;
    LevelRenderAssets assets;
    build_surface_screen_assets(level, screen, assets, state);
    compose_static_wide_bg_native(state, assets, margin, nullptr, nullptr, picture, out, SeamTiles{});
}

std::unique_ptr<StaticBgWarmer> start_neighbour_bg_warm(Loaded& level, int scale,
                                                        const std::string& profile) {
    const core::SystemsState& state = level.state();
    if (level.backgrounds == nullptr || scale < 2 || state.in_secret != 0 || state.in_cave != 0)
        return nullptr;
    // On screen 4 facing right the candidates are 5, then 3. On screen 0 facing left, -1 is
    // rejected as no screen and 1 is tried.
    const int ahead = state.facing_left != 0 ? state.screen - 1 : state.screen + 1;
    const int behind = state.facing_left != 0 ? state.screen + 1 : state.screen - 1;
    for (const int candidate : {ahead, behind}) {
        if (!valid_surface_screen(level, candidate)) continue;
        std::vector<LevelRenderAssets::TileDraw> tiles;
        int prefix = build_screen_tiles(tile_context(level, level.assets.tile_sprites), candidate, tiles);
        // The warmer composes with the bound screen's palette and tile set;
        // only the tile list is the neighbour's.
        std::swap(level.assets.tiles, tiles);
        // From here the locals hold the bound screen's tiles and prefix until the second pair of
        // swaps returns them. That happens before the test of the warmer, so the level has its own
        // list back whether the warmer is returned or dropped.
        std::swap(level.assets.base_tile_count, prefix);
        auto warmer = std::make_unique<StaticBgWarmer>(*level.backgrounds, state, level.assets, scale,
                                                       profile, level.hd_cache.counters());
        std::swap(level.assets.tiles, tiles);
        std::swap(level.assets.base_tile_count, prefix);
        // A warmer that is done as soon as it is made has no work left for this screen, so the
        // next candidate gets its turn.
        if (!warmer->done()) return warmer;
    }
    return nullptr;
}

SpawnPostPreview::SpawnPostPreview(const Loaded& level) : state_(level.state()) {
    // `s` refers to the copy, so the player position is read from it and waking a monster leaves
    // the level's list alone.
    const core::SystemsState& s = state_;
    for (core::Entity& e : state_.entities) {
        if (e.visible != 0 || e.active == 0 || !core::is_monster_type(e.type) ||
            e.state != core::MonsterState::waiting || !systems::wakes_for(e, s.x, s.y)) {
            continue;
        }
        systems::wake(e, s.x);
        ++woken_;
    }
}

}  // namespace quorlix::presentation
