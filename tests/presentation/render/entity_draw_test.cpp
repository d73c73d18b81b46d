/*
 * Checks which sprites the entity drawing puts on a frame, in which order and where. A scene first
 * blits its numbered sprites and remembers the source key each one logs; later draws go to a
 * record-only target, and the logged keys are turned back into names with game positions, so a
 * test compares short strings instead of pixels. A scene has one log, which is emptied whenever a
 * new target is made, so the names must be read before that. One test also steps the level's
 * counters, to see that they agree with what was drawn.
 */
#include "presentation/render/entity_draw.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/object_type.h"
#include "enhance/hd_asset_cache.h"
#include "presentation/render/sprite_blit.h"
#include "systems/level_run.h"
#include "tests/presentation/render/render_fixtures.h"

namespace quorlix::presentation {
namespace {

using namespace test_render;
using core::Entity;
using core::ObjectType;
using core::SystemsState;
using Blits = std::vector<std::string>;

// Render targets hold a pointer to this string, so it has to outlive them; a temporary made in
// target() would dangle.
const std::string kRetro = "retro";

// Object sprite i is 4 wide and 4 + i % 5 high, its first row spelling i, so
// every sprite (and its mirrored and darkened blits) has its own source key.
formats::Sprite numbered_sprite(int i, int height) {
    // The low hex digit of i comes first and the high one second, so rows are unique up to i =
    // 255. Tile 0 has i = 200, which is 12 * 16 + 8 and gives "8c1.". Objects stay below 200 at
    // the default count, so no tile shares a key with an object.
    std::string first = "....";
    const char* digits = "0123456789abcdef";
    first[0] = digits[i % 16];
    first[1] = digits[(i / 16) % 16];
    first[2] = '1';
    test::MatImage image{4, static_cast<std::uint16_t>(height), {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Rows below the first hold a single pixel of colour 7, which steps right with y and
            // wraps after four rows.
            const char c = y == 0 ? first[static_cast<std::size_t>(x)] : (x == y % 4 ? '7' : '.');
            image.pixels.push_back(c == '.' ? test::kTransparent
                                            : static_cast<std::uint8_t>(c <= '9' ? c - '0' : c - 'a' + 10));
        }
    }
    return {image.width, image.height, formats::kSpriteFivePlanes, test::mat_planes(image)};
}

// Draws through a record-only HD target and names each logged blit as
// "o<n>" (object sprite), "t<n>" (tile), with "m" when mirrored or "d<M>"
// when darkened by M / 3, followed by its game position.
class EntityScene {
public:
    // The members further down are already built when this body runs, so learn() can draw through
    // the frame, cache and log. A smaller count gives a sheet that ends early, for tests of
    // missing sprites.
    explicit EntityScene(std::size_t objects = 160) {
        assets.palette = test_palette();
        for (std::size_t i = 0; i < objects; ++i) {
            assets.object_sprites.push_back(
                numbered_sprite(static_cast<int>(i), 4 + static_cast<int>(i % 5)));
        }
        for (int i = 0; i < 16; ++i) assets.tile_sprites.push_back(numbered_sprite(200 + i, 3));
        for (std::size_t i = 0; i < objects; ++i) {
            // Objects are learned in both directions because entities and the player can be
            // mirrored. Tiles are learned only as stored, so a mirrored tile would come out as
            // "?".
            learn(assets.object_sprites[i], assets.palette, "o" + std::to_string(i), true);
        }
        for (std::size_t i = 0; i < assets.tile_sprites.size(); ++i) {
            learn(assets.tile_sprites[i], assets.palette, "t" + std::to_string(i), false);
        }
        // Sprite 134 is the waiting figure, which is drawn with a darkened palette; a sheet too
        // short to hold it skips this step.
        if (objects > 134) {
            for (int m = 0; m <= 2; ++m) {  // 3 would be the plain palette
                std::vector<formats::Rgb> dark = assets.palette;
                for (formats::Rgb& c : dark) {
                    // Multiplying before dividing matters in whole numbers: a channel of 200 gives
                    // 0, 66 and 133 for m = 0, 1 and 2, while m / 3 first would give 0 each time.
                    // The drawing has to round the same way, or its key is not found.
                    c = {static_cast<std::uint8_t>(c.r * m / 3), static_cast<std::uint8_t>(c.g * m / 3),
                         static_cast<std::uint8_t>(c.b * m / 3)};
                }
                learn(assets.object_sprites[134], dark, "o134d" + std::to_string(m), false);
            }
        }
    }

    // At scale 2 half a game pixel survives as an odd output position. The target points at the
    // scene's frame, cache and log, so it must not outlive the scene.
    RenderTarget target() {
        RenderTarget t;
        t.pixels = frame_.pixels.data();
        t.width = frame_.width;
        t.height = frame_.height;
        t.scale = 2;
        t.cache = &cache_;
        t.scaler = &kRetro;
        t.record_only = true;
        log_.clear();
        t.blit_log = &log_;
        return t;
    }

    // A sprite or palette that was not learned shows as "?", so an unexpected blit fails the
    // comparison instead of going unseen.
    Blits names() const {
        Blits out;
        for (const BlitRecord& r : log_) {
            const auto found = names_.find(r.key);
            out.push_back((found == names_.end() ? std::string("?") : found->second) + " " + half(r.x) + "," +
                          half(r.y));
        }
        return out;
    }

    // Each call starts with an empty log, so two results do not mix. Tests that have to set fields
    // of the target use target() and names() themselves.
    Blits draw(const SystemsState& s, bool with_player = true) {
        RenderTarget t = target();
        draw_entities(t, s, assets, with_player);
        return names();
    }

    const std::vector<BlitRecord>& log() const { return log_; }

    LevelRenderAssets assets;

private:
    // Undoes the scale of 2: 24 becomes "12" and 25 becomes "12.5".
    static std::string half(int v) { return std::to_string(v / 2) + (v % 2 != 0 ? ".5" : ""); }

    void learn(const formats::Sprite& sprite, const std::vector<formats::Rgb>& palette,
               const std::string& name, bool mirrored_too) {
        for (bool mirror : {false, true}) {
            if (mirror && !mirrored_too) break;
            RenderTarget t = target();
            blit_sprite(t, sprite, palette, 0.0F, 0.0F, mirror);
            // The log was cleared by target() just above, so record 0 is this blit. The key does
            // not depend on the position, which is why a sprite learned at 0,0 is recognised
            // wherever it is drawn later.
            names_[log_.at(0).key] = name + (mirror ? "m" : "");
        }
    }

    FrameBuffer frame_ = make_frame(640, 400);
    enhance::UpscaleStats upscale_;
    enhance::HdAssetCache cache_{{}, {}, {}, false, &upscale_};
    std::vector<BlitRecord> log_;
    std::map<std::uint64_t, std::string> names_;
};

// Fields not passed in keep the defaults of Entity, so a test sets only those its rule depends on.
Entity entity(ObjectType type, int x, int y, int sprite) {
    Entity e;
    e.type = type;
    e.x = x;
    e.y = y;
    e.sprite = sprite;
    return e;
}

// On level 1, screen 3 neither the released glider nor the food sign shows; tests that want them
// change level and screen.
SystemsState player_at(int x, int y, int sprite) {
    SystemsState s;
    s.level = 1;
    s.screen = 3;
    s.x = x;
    s.y = y;
    s.sprite = sprite;
    return s;
}

// One state switches on many kinds of blit at once. The full list fixes which sprite covers which,
// since later blits lie over earlier ones.
TEST(EntityDraw, BlitsComeInTheGamesOrder) {
    EntityScene scene;
    SystemsState s = player_at(100, 80, 40);
    s.level = 5;
    s.screen = 12;
    Entity lift = entity(ObjectType::lift, 20, 0, 0);
    // The lift takes its height from track_y; the entity's own y of 0 appears nowhere in the
    // result.
    lift.track_y = 90;
    Entity dying = entity(ObjectType::walker, 50, 100, 11);  // sprite 11 is 5 high
    // The ground line is y + probe_dy = 130, and a sprite 5 high stands on it at 125.
    dying.probe_dy = 30;
    dying.dying_sprite = 10;
    dying.state = core::state_value(core::MonsterState::stunned);
    dying.hits = 3;
    dying.mirror = 1;
    Entity snapper = entity(ObjectType::snapping_hazard, 0, 0, 20);
    snapper.part_sprite = 21;
    snapper.part_x = 60;
    snapper.part_y = 61;
    // With a part present the main sprite goes to main_x and main_y, so the snapper's own 0,0 is
    // not used.
    snapper.main_x = 62;
    snapper.main_y = 63;
    Entity bubble = entity(ObjectType::roaming_scenery, 70, 71, 22);
    bubble.part_sprite = 23;
    bubble.part_x = 72;
    bubble.part_y = 73;
    bubble.overlay_sprite = 24;
    bubble.home_x = 74;
    bubble.home_y = 75;
    Entity thrower = entity(ObjectType::item_thrower, 80, 81, 25);
    thrower.carrying = 1;
    thrower.carry_x = 82;
    thrower.carry_y = 83;
    thrower.mirror = 1;
    s.entities = {lift, dying, snapper, bubble, thrower};
    s.in_secret = 1;
    s.hazard_dir = 1;
    s.hazard_x = 120;
    s.hazard_y = 30;
    s.fireball_dir = 2;
    s.fireball_x = 130;
    s.fireball_y = 40;
    s.score_popups[3] = {10, 140, 50, 33, 0, 0, {}, 1};
    s.score_popups[5] = {10, 150, 60, 35, 0, 0, {}, 2};  // moving byte not 1: not drawn
    s.lost_glider = 1;
    s.lost_glider_x = 160;
    s.lost_glider_y = 70;
    // Together with level 5 and screen 12 this brings in the released glider. Its second sprite
    // sits 21 to the right: 170 + 21 = 191.
    s.glider_y = 20;
    s.glider_x = 170;
    s.hurt_timer = 20;
    s.hurt_blink = 1;
    s.attack_phase = 2;
    // Mirrors the body and the swing but not the hurt overlay. The swing then lies 14 to the left
    // and 15 up: 100 - 14 = 86 and 80 - 15 = 65.
    s.facing_left = 1;
    const Blits want = {
        "t0 20,90",    "t2 36,90",                                    // lift: two tiles on its track
        "o104 63,117", "o11 50,125",                                  // dying effect, then the sprite
        "o21 60,61",   "o20 62,63",                                   // part, then main
        "o22 70,71",   "o23 72,73",    "o24 74,75",                   // lava bubble, its part, overlay
        "o25m 80,81",  "o95 82,83",                                   // thrower and its carried item
        "o146 6,164",                                                 // secret-room sign
        "o108 120,30", "o108m 130,40",                                // hazard, fireball
        "o33 140,50",                                                 // the one moving popup
        "o117 160,70", "o124 181,70",  "o117 170,20", "o124 191,20",  // lost and released glider
        "o40m 100,80", "o128 95,69",   "o13m 86,65",                  // player, hurt overlay, swing
    };
    EXPECT_EQ(scene.draw(s), want);
}

// Parts, overlays and carried items go with their owner: if the owner is invisible, inactive or
// has no sprite in the sheet, they are left out too.
TEST(EntityDraw, HiddenEntitiesDrawNothingOfTheirOwn) {
    EntityScene scene;
    SystemsState s = player_at(0, 0, 40);
    Entity e = entity(ObjectType::roaming_scenery, 10, 10, 22);
    e.part_sprite = 23;
    e.overlay_sprite = 24;
    e.visible = 0;
    Entity t = entity(ObjectType::bobbing_thrower, 10, 10, 25);
    t.carrying = 1;
    t.active = 0;
    // The sheet holds sprites 0 to 159, so 160 is the first index outside it. Its overlay, 24,
    // does exist and must still not be drawn.
    Entity bad = entity(ObjectType::walker, 10, 10, 160);  // past the sheet
    bad.overlay_sprite = 24;
    s.entities = {e, t, bad};
    EXPECT_TRUE(scene.draw(s, false).empty());
}

TEST(EntityDraw, PositionRulesByType) {
    EntityScene scene;
    // Draws one entity without the player, so the result holds that entity's blits alone. It works
    // on a copy, and the tests below go on changing the same entity between calls.
    auto one = [&scene](Entity e) {
        SystemsState s = player_at(0, 0, 40);
        s.entities = {e};
        return scene.draw(s, false);
    };
    // Items standing on their y: the sprite's bottom is at y (sprite 24 is 8 high).
    EXPECT_EQ(one(entity(ObjectType::secret_item, 5, 150, 24)), Blits{"o24 5,142"});
    EXPECT_EQ(one(entity(ObjectType::power_up, 5, 150, 24)), Blits{"o24 5,142"});
    Entity food = entity(ObjectType::hidden_food, 5, 50, 24);
    // In state 1 the food shows 40 to the right of its x, 5 + 40 = 45; in state 0 it shows at x
    // itself. Its y is the top of the sprite, unlike the items above.
    food.state = 1;
    EXPECT_EQ(one(food), Blits{"o24 45,50"});
    food.state = 0;
    EXPECT_EQ(one(food), Blits{"o24 5,50"});
    // A dying sprite stands on the ground line and is never mirrored; the
    // sprite after the dying pair is an ordinary one.
    Entity dying = entity(ObjectType::walker, 5, 50, 11);
    // The ground line is 50 + 30 = 80; less the sprite's height of 5 that gives 75.
    dying.probe_dy = 30;
    dying.dying_sprite = 10;
    dying.mirror = 1;
    EXPECT_EQ(one(dying), Blits{"o11 5,75"});
    // The pair is dying_sprite and its successor, 10 and 11. Sprite 12 falls outside, so the
    // mirror flag and the plain y count again although probe_dy is still set.
    dying.sprite = 12;
    EXPECT_EQ(one(dying), Blits{"o12m 5,50"});
    // A lifted sprite moves by its lift, dying or not.
    dying.sprite = 11;
    // The lift replaces the ground line instead of adding to it: 50 - 6 = 44, not 75 - 6 = 69.
    dying.lift = -6;
    EXPECT_EQ(one(dying), Blits{"o11 5,44"});
    // A snapper whose part is not in the sheet draws neither sprite; one
    // without a part draws as usual.
    Entity snapper = entity(ObjectType::snapping_hazard, 5, 6, 20);
    snapper.part_sprite = 999;
    EXPECT_TRUE(one(snapper).empty());
    snapper.part_sprite = -1;
    EXPECT_EQ(one(snapper), Blits{"o20 5,6"});
    // Level 3 lifts use tiles 12 and 14; without them nothing is drawn.
    SystemsState l3 = player_at(0, 0, 40);
    l3.level = 3;
    Entity lift = entity(ObjectType::lift, 5, 0, 0);
    lift.track_y = 9;
    l3.entities = {lift};
    EXPECT_EQ(scene.draw(l3, false), (Blits{"t12 5,9", "t14 21,9"}));
    // Tiles 0 to 13 remain, so tile 12 could still be drawn and only 14 is missing; half a lift is
    // not shown.
    scene.assets.tile_sprites.resize(14);
    EXPECT_TRUE(scene.draw(l3, false).empty());
}

// The integer positions differ from the smooth ones or are left unset, so a blit that used them
// would show up. Entities and the hazard take their smooth positions from the state, the player's
// comes from the target.
TEST(EntityDraw, SmoothPassesUseTheInterpolatedPositions) {
    EntityScene scene;
    SystemsState s = player_at(100, 80, 40);
    Entity e = entity(ObjectType::item_thrower, 10, 10, 25);
    e.smooth.x = 12.5F;
    e.smooth.y = 11.0F;
    e.carrying = 1;
    e.smooth.carry_x = 30.0F;
    e.smooth.carry_y = 31.0F;
    s.entities = {e};
    s.hazard_dir = 1;
    s.smooth.hazard_x = 44.0F;
    s.smooth.hazard_y = 45.0F;
    RenderTarget t = scene.target();
    t.smooth = true;
    t.player_x = 101.5F;
    t.player_y = 79.0F;
    draw_entities(t, s, scene.assets, true);
    EXPECT_EQ(scene.names(), (Blits{"o25 12.5,11", "o95 30,31", "o108 44,45", "o40 101.5,79"}));

    // The released glider shows from the tick its integer height reaches -29,
    // whatever its interpolated twin says.
    SystemsState g = player_at(0, 0, 40);
    g.level = 5;
    g.screen = 12;
    g.smooth.glider_x = 50.0F;
    g.smooth.glider_y = 20.0F;
    // Both cases share the smooth height of 20, so the integer height alone decides whether the
    // glider shows, and the smooth position decides where.
    for (const auto& [glider_y, want] :
         std::vector<std::pair<int, Blits>>{{-30, {}}, {-29, {"o117 50,20", "o124 71,20"}}}) {
        g.glider_y = glider_y;
        RenderTarget st = scene.target();
        st.smooth = true;
        draw_entities(st, g, scene.assets, false);
        EXPECT_EQ(scene.names(), want) << glider_y;
    }
}

// The weapon's row follows the swing's phase; drawing leaves the phase alone
// (the turn counts it down), so a picture drawn twice is the same.
TEST(EntityDraw, TheSwingShowsTheRowOfItsPhase) {
    EntityScene scene;
    struct Case {
        int phase;
        // Switches on the axe and facing left together, so the rows cover both weapons and both
        // directions without listing each combination.
        bool axe_facing_left;
        int warp;
        Blits want;
    };
    // The offsets mirror with the facing: phase 2 is 14 to the side and 15 up (x 114 or 86, y 65),
    // phase 1 is 20 to the side and 3 down (x 120 or 80, y 83). Phase 0 means no swing.
    const std::vector<Case> cases = {
        {2, false, 0, {"o40 100,80", "o13 114,65"}},
        {1, false, 0, {"o40 100,80", "o6 120,83"}},
        {0, false, 0, {"o40 100,80"}},
        {2, true, 0, {"o40m 100,80", "o138m 86,65"}},
        {1, true, 0, {"o40m 100,80", "o136m 80,83"}},
        {2, true, 5, {"o40m 100,80"}},  // a warp hides the swing
        {7, true, 0, {"o40m 100,80"}},  // a phase the tables do not know
    };
    for (const Case& c : cases) {
        SystemsState s = player_at(100, 80, 40);
        s.attack_phase = c.phase;
        s.has_axe = s.facing_left = c.axe_facing_left ? 1 : 0;
        s.warp = c.warp;
        EXPECT_EQ(scene.draw(s), c.want) << c.phase;
        EXPECT_EQ(scene.draw(s), c.want) << c.phase;
        EXPECT_EQ(s.attack_phase, c.phase);
    }
}

// Sprites 38, 44 and 46 are drawn as stored even with facing_left set, while 43 is turned.
TEST(EntityDraw, PlayerSpritesMirrorExceptTheFixedOnes) {
    EntityScene scene;
    for (const auto& [sprite, want] : std::vector<std::pair<int, std::string>>{
             {43, "o43m 100,80"}, {44, "o44 100,80"}, {38, "o38 100,80"}, {46, "o46 100,80"}}) {
        SystemsState s = player_at(100, 80, sprite);
        s.facing_left = 1;
        EXPECT_EQ(scene.draw(s), Blits{want}) << sprite;
    }
    // Body offsets move the body only.
    SystemsState s = player_at(100, 80, 40);
    // The overlay is placed from the unshifted 100,80: climbing puts sprite 127 at 100 - 9 and 80
    // - 11. If it followed the body it would be at 94,67.
    s.sprite_dx = 3;
    s.sprite_dy = -2;
    s.hurt_timer = 16;
    s.climbing = 1;
    EXPECT_EQ(scene.draw(s), (Blits{"o40 103,78", "o127 91,69"}));
}

// At a timer of 10 the blink value decides: 1 shows the overlay, 0 and -128 do not. A plain test
// for nonzero would show it at -128.
TEST(EntityDraw, HurtOverlayBlinks) {
    EntityScene scene;
    SystemsState s = player_at(100, 80, 40);
    s.hurt_timer = 10;
    s.hurt_blink = 0;
    EXPECT_EQ(scene.draw(s), Blits{"o40 100,80"});
    s.hurt_blink = 1;
    EXPECT_EQ(scene.draw(s), (Blits{"o40 100,80", "o128 95,69"}));
    s.hurt_blink = -128;
    EXPECT_EQ(scene.draw(s), Blits{"o40 100,80"});
}

// The sign is made of two sprites. It needs food below 45, a classic HUD and the right screen for
// the level: 17 on level 3, 18 on level 7.
TEST(EntityDraw, ClassicFoodSignOnTheLevelEndScreens) {
    EntityScene scene;
    SystemsState s = player_at(0, 0, 40);
    s.level = 3;
    s.screen = 17;
    s.food = 44;
    EXPECT_EQ(scene.draw(s, false), (Blits{"o82 110,100", "o91 173,100"}));
    s.food = 45;
    EXPECT_TRUE(scene.draw(s, false).empty());
    // Food stays at 0 from here on, low enough for the sign, so the empty results below come from
    // the vector HUD or the screen alone.
    s.food = 0;
    scene.assets.vector_hud = true;
    EXPECT_TRUE(scene.draw(s, false).empty());
    scene.assets.vector_hud = false;
    s.screen = 18;
    EXPECT_TRUE(scene.draw(s, false).empty());
    s.level = 7;
    EXPECT_EQ(scene.draw(s, false).size(), 2U);
}

// Each early end of the player's drawing keeps the swing where it is: the
// turn's end asks the same question the drawing answers.
TEST(EntityDraw, EarlyEndsOfThePlayerDrawingDoNotCountTheSwing) {
    EntityScene scene;
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*set)(SystemsState&);
        Blits want;
        int phase_after;
    };
    const std::vector<Case> cases = {
        {"vanish 11: waiting figure",
         [](SystemsState& s) { s.vanish_timer = 11; },
         {"o134 102,80", "o13 114,65"},
         1},
        {"vanish 9: hidden", [](SystemsState& s) { s.vanish_timer = 9; }, {}, 2},
        {"appear 2: waiting figure",
         [](SystemsState& s) { s.appear_timer = 2; },
         {"o134 102,80", "o13 114,65"},
         1},
        {"appear 5: hidden", [](SystemsState& s) { s.appear_timer = 5; }, {}, 2},
        {"respawn pending", [](SystemsState& s) { s.respawn_pending = 1; }, {}, 2},
        {"level-1 glider", [](SystemsState& s) { s.gliding = 1; }, {"o116 100,50"}, 2},
        {"level-5 glider, hurt",
         [](SystemsState& s) {
             // On level 5 the glider is at the player's own height with its second sprite 21 to
             // the right, while the level-1 glider above is 30 higher than the player: 80 - 30 =
             // 50.
             s.level = 5;
             s.gliding = 1;
             s.hurt_timer = 20;
         },
         {"o116 100,80", "o124 121,80", "o140 106,90"},
         2},
        {"sprite past the sheet", [](SystemsState& s) { s.sprite = 170; }, {}, 2},
        {"dying shows its own sprite",
         [](SystemsState& s) {
             // The death phase wins over the running vanish timer, so the body shows. No swing
             // goes with it, and the phase drops from 2 straight to 0.
             s.death_phase = 3;
             s.vanish_timer = 5;
         },
         {"o40 100,80"},
         0},
    };
    for (const Case& c : cases) {
        SystemsState s = player_at(100, 80, 40);
        s.attack_phase = 2;
        c.set(s);
        EXPECT_EQ(scene.draw(s), c.want) << c.what;
        // The run starts from the state that was just drawn. It is given the sheet's size because
        // a missing sprite changes how the drawing ends.
        systems::LevelRun run(s, {}, false);
        run.step_shown_counters(scene.assets.object_sprites.size(), false);
        EXPECT_EQ(run.state().attack_phase, c.phase_after) << c.what;
    }
    // A level-1 sheet without the glider sprite shows the player instead.
    EntityScene short_sheet(110);
    SystemsState s = player_at(100, 80, 40);
    s.gliding = 1;
    s.attack_phase = 2;
    EXPECT_EQ(short_sheet.draw(s), (Blits{"o40 100,80", "o13 114,65"}));
    systems::LevelRun run(s, {}, false);
    run.step_shown_counters(short_sheet.assets.object_sprites.size(), false);
    EXPECT_EQ(run.state().attack_phase, 1);
}

TEST(EntityDraw, TheWaitingFigureDarkensWithTheWaitAndNeverBeyondBlack) {
    EntityScene scene;
    struct Case {
        int wait;
        bool enhanced;
        std::string want;
    };
    // The figure loses a third of its brightness at a time: wait 3 is plain, 4 and 6 give two
    // thirds, 7 and 9 one third, 12 black. The factor stops at 0, since a negative one would wrap
    // in the colour bytes. Without enhanced the palette stays plain.
    const std::vector<Case> cases = {
        {3, true, "o134 102,80"},    {4, true, "o134d2 102,80"},       {6, true, "o134d2 102,80"},
        {7, true, "o134d1 102,80"},  {9, true, "o134d1 102,80"},       {12, true, "o134d0 102,80"},
        {40, true, "o134d0 102,80"}, {1000000, true, "o134d0 102,80"}, {5, false, "o134 102,80"},
    };
    for (const Case& c : cases) {
        SystemsState s = player_at(100, 80, 40);
        s.transition_wait = c.wait;
        s.enhanced = c.enhanced ? 1 : 0;
        EXPECT_EQ(scene.draw(s), Blits{c.want}) << c.wait;
    }
}

TEST(EntityDraw, ThePlayerClipsApplyOnlyWithThePlayer) {
    EntityScene scene;
    SystemsState s = player_at(100, 80, 40);
    RenderTarget t = scene.target();
    t.clip_left = 7;
    t.clip_right = 600;
    t.player_clip_left = 204;
    t.player_clip_right = 500;
    // The state has no entities, so this call logs nothing, and the log checked below holds only
    // the player of the second call although both use one target.
    draw_entities(t, s, scene.assets, false);
    EXPECT_EQ(t.clip_left, 7);
    EXPECT_EQ(t.clip_right, 600);
    draw_entities(t, s, scene.assets, true);
    EXPECT_EQ(t.clip_left, 204);
    EXPECT_EQ(t.clip_right, 500);
    // The player at x 100 (output 200 to 208) is cut at the player clip.
    ASSERT_EQ(scene.names(), Blits{"o40 100,80"});
    // The clip cuts the rectangle but not the logged position, which still reads 100,80.
    EXPECT_EQ(scene.log().at(0).rect.x0, 204);
}

TEST(EntityDraw, MirroredLavaBubbles) {
    EntityScene scene;
    SystemsState s = player_at(0, 0, 40);
    Entity e = entity(ObjectType::roaming_scenery, 150, 20, 22);
    e.mirror = 1;
    e.part_sprite = 23;
    e.part_x = 160;
    e.part_y = 30;
    // Has the bubble's sprite but another type, which shows that the copies are chosen by type.
    Entity other = entity(ObjectType::walker, 10, 10, 22);
    s.entities = {e, other};
    RenderTarget t = scene.target();
    draw_mirrored_lava_bubbles(t, s, scene.assets, false, false);
    EXPECT_TRUE(scene.names().empty());
    t = scene.target();
    // The copies lie 128 to each side: the body at 150 gives 22 and 278, the part at 160 gives 32
    // and 288. The first flag asks for the left copy and the second for the right one; both body
    // copies come before those of the part.
    draw_mirrored_lava_bubbles(t, s, scene.assets, true, true);
    EXPECT_EQ(scene.names(), (Blits{"o22m 22,20", "o22m 278,20", "o23 32,30", "o23 288,30"}));
    t = scene.target();
    draw_mirrored_lava_bubbles(t, s, scene.assets, false, true);
    EXPECT_EQ(scene.names(), (Blits{"o22m 278,20", "o23 288,30"}));
}

}  // namespace
}  // namespace quorlix::presentation
