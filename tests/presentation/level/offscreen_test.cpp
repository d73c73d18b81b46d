#include "presentation/level/offscreen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/object_type.h"
#include "systems/entities.h"

namespace quorlix::presentation {
namespace {

// Every byte of the fields an entity's drawing or the tick could change.
std::string bytes_of(const std::vector<core::Entity>& list) {
    std::string out;
    for (const core::Entity& e : list) {
        out.append(reinterpret_cast<const char*>(&e.type), sizeof e.type);
        for (const std::int32_t v :
             {e.x, e.y, e.state, e.sprite, std::int32_t{e.mirror}, std::int32_t{e.visible},
              std::int32_t{e.active}, e.dir, e.anim, e.hits, e.respawns})
            out.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    return out;
}

struct Case {
    const char* what;
    int type = 10;  // a walker
    int y = 100;
    int state = 0;
    int visible = 0;
    int active = 1;
    bool woken = true;
};

// The player stands at (120, 100); the monsters around him wait or not.
TEST(SpawnPostPreview, WakesInACopyWhatTheComingTickWakesAndLeavesTheLevelAlone) {
    const Case cases[] = {
        {"level with the player", 10, 100},
        {"just inside above", 10, 86},
        {"just outside above", 10, 85, 0, 0, 1, false},
        {"just inside below", 10, 129},
        {"just outside below", 10, 130, 0, 0, 1, false},
        {"another monster type", 39, 100},
        {"already visible", 10, 100, 0, 1, 1, false},
        {"already walking", 10, 100, 3, 0, 1, false},
        {"removed", 10, 100, 0, 0, 0, false},
        {"not a monster", 6, 100, 0, 0, 1, false},
    };
    Loaded level;
    core::SystemsState& live = level.state();
    live.x = 120;
    live.y = 100;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        core::Entity e;
        e.type = core::object_type(static_cast<std::uint32_t>(cases[i].type));
        e.x = 20 + static_cast<int>(i) * 30;  // on both sides of the player
        e.y = cases[i].y;
        e.state = cases[i].state;
        e.visible = static_cast<std::uint8_t>(cases[i].visible);
        e.active = static_cast<std::uint8_t>(cases[i].active);
        e.appear_sprite = 50 + static_cast<int>(i);
        e.sprite = 7;
        live.entities.push_back(e);
    }
    const std::string before = bytes_of(live.entities);

    const SpawnPostPreview preview(level);
    EXPECT_EQ(bytes_of(live.entities), before) << "the level's list is never touched";
    const std::vector<core::Entity>& shown = preview.state().entities;
    ASSERT_EQ(shown.size(), live.entities.size());
    std::size_t woken = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        // The tick's own step is the oracle for a monster it wakes.
        core::Entity ticked = live.entities[i];
        systems::update_monster(ticked, systems::EntityTick{.player_x = live.x, .player_y = live.y});
        const core::Entity& expected = cases[i].woken ? ticked : live.entities[i];
        EXPECT_EQ(bytes_of({shown[i]}), bytes_of({expected}));
        EXPECT_EQ(shown[i].visible, cases[i].woken ? 1 : cases[i].visible);
        woken += cases[i].woken ? 1 : 0;
    }
    EXPECT_EQ(preview.woken(), woken);
    EXPECT_EQ(shown[0].dir, 0);  // left of the player: faces right, towards him
    EXPECT_EQ(shown[5].dir, 1);  // right of him: faces left

    // Near the left edge the tick wakes nobody.
    live.x = 2;
    EXPECT_EQ(SpawnPostPreview(level).woken(), 0U);
}

}  // namespace
}  // namespace quorlix::presentation
