// Pictures of the level's other surface screens, made without binding them:
// the neighbours shown in the margins of a wide window, the outgoing and
// incoming pictures of the transitions and the panorama, and the upscaled
// backgrounds warmed ahead for the screen the player walks towards. Each is
// drawn from a private copy of the screen's render assets and a preview
// simulation state that holds only what drawing needs; the live state is
// never touched. `SpawnPostPreview` is such a copy of the bound screen's
// state, with the waiting monsters the next tick wakes already awake.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/entity.h"
#include "core/state.h"
#include "presentation/level/loaded.h"
#include "presentation/render/bg_compose.h"
#include "presentation/render/frame.h"
#include "presentation/render/level_render_assets.h"

namespace quorlix::presentation {

// The object types a preview state keeps from a screen's stored list (the
// static ones: ladders, hazards, blocks, items, exits, springboards).
bool preview_static_type(core::ObjectType type);

// A surface screen's render assets and a preview state (level, screen, food,
// no player, the stored static objects appended to its entities).
void build_surface_screen_assets(const Loaded& level, int screen, LevelRenderAssets& assets,
                                 core::SystemsState& state);

// The screen's stored monsters as they stand at their posts.
std::vector<core::Entity> collect_spawn_post_monsters(const Loaded& level, int screen);

// The screen at 320x200 into `out`: background, tiles and the entities the
// flags ask for (the stored list as it was left, or else the monsters at
// their posts); `extra` tiles go in right after the synthetic prefix, and
// the screen's assets are moved into `keep` when given.
void compose_surface_screen_static(const Loaded& level, int screen, FrameBuffer& out, LevelRenderAssets* keep,
                                   const std::vector<LevelRenderAssets::TileDraw>* extra, bool live_entities,
                                   bool with_post_monsters);

// The screen's native wide static background, without neighbour pictures.
void compose_surface_screen_wide_native(const Loaded& level, int screen, int margin,
                                        const FrameBuffer* picture, std::vector<std::uint8_t>& out);

// A warmer for the first neighbouring screen (ahead of the player first)
// whose upscaled static background is not cached yet, or none. The bound
// screen's tile list is swapped out for the neighbour's while the warmer is
// made, and put back.
std::unique_ptr<StaticBgWarmer> start_neighbour_bg_warm(Loaded& level, int scale, const std::string& profile);

// The level's state as one frame draws it with the monsters the coming tick
// wakes already out of hiding: a copy; the level is only read.
class SpawnPostPreview {
public:
    explicit SpawnPostPreview(const Loaded& level);

    const core::SystemsState& state() const { return state_; }
    std::size_t woken() const { return woken_; }

private:
    core::SystemsState state_;
    std::size_t woken_ = 0;
};

}  // namespace quorlix::presentation
