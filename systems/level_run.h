// The turn of a running platform level: one owner of the game state, the
// per-screen entity store and the secret rooms' bubbles, which runs every
// rule of a loop turn in its order and reports what the drawing acts on.
//
// The level loop calls `step` at the place of the tick in its turn (after it
// has gathered the tick's inputs) and acts on what it reports: a screen
// change is already made (the screens floor draws it from the state before,
// `before_change`, and the state now), the raised sounds play, a secret
// room's redrawn tile list is shown; then it ends the tick with `step_shown_counters`
// and draws it (the drawing only reads the state), and calls `end_turn`
// after the trace line. A turn that draws nothing (the headless harness)
// makes exactly the same calls, so both agree.
//
// One `step`, in order: the level timer (unless frozen); the positions
// before the tick; the birds' bounds; the tick; the caller's hook; the
// god-mode top-up; the post-frame steps; the developer completion hook; the
// widescreen margin monsters' walk; the level end (which clears a pending
// screen change and reports nothing else), or game over and the sounds; the
// screen change (begin, the trunk descent's digits, clear the transients,
// bind the new screen with its collision, finish, place the margin monsters
// at the new neighbours' posts); a secret room's tile list; the bubbles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/entity.h"
#include "core/rng.h"
#include "core/state.h"
#include "systems/bubbles.h"
#include "systems/level_steps.h"
#include "systems/margin_monsters.h"
#include "systems/screen_collision.h"
#include "systems/secret_tiles.h"
#include "systems/sim_switches.h"

namespace quorlix::systems {

struct SaveState;

// Store keys: level screen s is s; a screen of 100 and above is secret room
// s + 1900 while the secret mode is set, else cave s + 900 (the secret mode
// alone decides).
std::int32_t screen_store_key(std::int32_t screen, bool in_secret);

// Where and how a level starts.
struct LevelStart {
    std::int32_t level = 1;  // internal level
    std::int32_t start_screen = 0;
    std::int32_t start_x = 40;  // the level's start point
    std::int32_t start_y = 100;
    // A developer's start position ("QUORLIX_START_XY"): the player only,
    // the safe position stays at the start point.
    std::optional<std::pair<std::int32_t, std::int32_t>> placed;
    // Carried from the previous level; none keeps the base state's.
    std::optional<std::int32_t> lives;
    std::optional<std::int64_t> score;
    bool enhanced = false;
    bool god = false;
    std::optional<std::int32_t> food;  // "QUORLIX_FORCE_FOOD", when 0 or more
    bool from_save = false;            // a save is applied next: no appearing effect
};

// The state of a level as it starts, before its screen is bound: `base`
// with no entities, the player at the start point (also the safe position,
// on screen 0) standing and unhurt, the level-start sign on the first
// screen, the carried lives and score, god mode's top-up, a forced food
// count, and in the enhanced look without a save the appearing effect at
// the player. The words a start does not set keep `base`'s.
core::SystemsState level_start_state(const LevelStart& start, core::SystemsState base = {});

// What the level loop decides for one turn.
struct TurnOptions {
    bool frozen = false;           // the power-up cheat picker is open: the tick is frozen, the timer waits
    std::int32_t margin = 0;       // widescreen margin the birds may fly out through
    bool complete_level = false;   // the developer completion hook matched this tick
    // The wide canvas is on: its margin monsters walk (unless frozen) and a
    // screen change places them anew.
    bool margin_monsters = false;
    // Runs right after the tick, before the god-mode top-up.
    std::function<void(core::SystemsState&)> after_tick;
    // What a screen bound by this turn collides with.
    LevelGeometry geometry;
};

// The one-shot sound requests of a turn, in the order they play.
struct TurnSounds {
    bool hit = false;             // "SFX_HIT"
    bool generic = false;         // "SFX_GENERIC"
    bool jump_apex = false;       // "SFX_JUMP_APEX" (a springboard)
    bool long_jump_apex = false;  // "SFX_JUMP_APEX" (a long jump)

    // The effect names to play, in order.
    std::vector<std::string_view> names() const;

    bool operator==(const TurnSounds&) const = default;
};

// What the presentation acts on after a turn.
struct TurnReport {
    TurnSounds sounds;
    bool screen_changed = false;  // the screen changed: draw it from `before_change` to the state now
    ScreenChangeStart change;     // how the change began (its warp and requests)
    bool descent = false;         // the change rode level 3's trunk down
    bool secret_tiles = false;    // a secret room's tile list was drawn anew: `secret_tiles`
    bool level_done = false;      // the level ends now; nothing else of the turn runs
    bool game_over = false;       // the loop stops after this turn

    bool operator==(const TurnReport&) const = default;
};

// The counters that `step_shown_counters` steps, as they stood before it: the picture
// composed for the tick shows them so (the swing, the cave-exit effects, the
// food count and, in its HUD, the level-start sign); later pictures of the
// tick show the stepped ones.
struct ShownCounters {
    std::int32_t attack_phase = 0;
    std::int32_t vanish_timer = 0;
    std::int32_t appear_timer = 0;
    std::int32_t intro_countdown = 0;
    std::int32_t food = 0;

    static ShownCounters of(const core::SystemsState& state);
    // `state` as these counters show it: `state` itself when they agree,
    // else a copy made in `scratch`.
    const core::SystemsState& over(const core::SystemsState& state, core::SystemsState& scratch) const;

    bool operator==(const ShownCounters&) const = default;
};

// Takes a one-shot request: only a flag that is exactly 1 is taken (and
// cleared); any other value is left alone.
bool take_request(std::uint8_t& flag);

class LevelRun {
public:
    // `state` as the level load made it; `store` holds every screen's spawned
    // list; `rng` is the game's generator as the spawning left it. Binds
    // nothing: the level load binds its start screen.
    LevelRun(core::SystemsState state, ScreenStore store, bool god, SimSwitches switches = {},
             core::Rng rng = {});

    TurnReport step(const core::FrameInputs& in, const TurnOptions& options = {});

    // Makes `screen` the one the rules play on: its entities (`bind_entities`),
    // the drawn sprite of its monsters brought up to date and its collision.
    void bind_screen(std::int32_t screen, const LevelGeometry& geometry);

    // Puts the bound entity list back into the store and takes out the list
    // of `screen` (a cave or a secret room by the state's secret mode now);
    // the first secret room seeds the bubbles. The state's screen becomes
    // `screen`. Returns the new store key.
    std::int32_t bind_entities(std::int32_t screen);

    // The bubbles of a secret room move one tick (enhanced look, once seeded).
    void step_bubbles();

    // The state as the last screen change found it, right after it began:
    // the new screen's number and the player's place, still with the old
    // screen's entities and collision. The outgoing picture is drawn from it.
    const core::SystemsState& before_change() const { return before_change_; }

    // The secret room's tile list, as the last turn in one drew it.
    const std::vector<TilePlace>& secret_tiles() const { return secret_tiles_; }

    // The end of the tick, after the screen change and the bubbles: the
    // swing counts down when the tick's drawing reaches its weapon step
    // (`object_sprites` in the level's sheet, see systems/weapon_step.h),
    // then the cave-exit effects, the food count when the tick shows the
    // game's HUD (`hud_shown`), and the level-start sign. Returns the
    // counters as they stood before, for the tick's picture.
    ShownCounters step_shown_counters(std::size_t object_sprites, bool hud_shown);

    // Quirk: a screen change scrolled on the wide canvas draws the player on
    // the new screen, and that drawing counted the swing down once more; the
    // loop calls this after such a transition so wide runs play as before.
    void repeat_swing_step(std::size_t object_sprites);

    // The last step of a turn, after its trace line: the transition wait
    // counts down, so the line and the next turn's snapshot see the tick's
    // own wait.
    void end_turn();

    core::SystemsState& state() { return state_; }
    const core::SystemsState& state() const { return state_; }
    const ScreenStore& store() const { return store_; }
    std::int32_t bound_key() const { return bound_key_; }
    // The drawing places the bubbles between two ticks' positions on its own
    // copies (see `lerp_fluid_bubbles`).
    const FluidBubbleSystem& bubbles() const { return bubbles_; }
    bool bubbles_ready() const { return bubbles_ready_; }
    bool god() const { return god_; }
    // God mode switched in the pause menu: the turn's top-up and the state's
    // flag together.
    void set_god(bool god) {
        god_ = god;
        state_.god = god ? 1 : 0;
    }
    // The monsters walking in the widescreen margins.
    const MarginMonsters& margin_monsters() const { return margin_monsters_; }
    // Places them at the posts of the bound screen's neighbours when the
    // wide canvas is `on` (as the level's view opens, or its margins do),
    // else takes them away. A screen change does the same by itself.
    void place_margin_monsters(bool on, const LevelGeometry& geometry);
    const SimSwitches& switches() const { return switches_; }
    // The game's generator: every draw of the level's rules comes from it,
    // and save states store and restore it.
    core::Rng& rng() { return rng_; }
    const core::Rng& rng() const { return rng_; }

    // The screen change the state asks for, as `step` makes it after a tick
    // that moved the player to another screen (`from_screen` is where the
    // turn began): begin it, keep `before_change`, roll the trunk descent's
    // digits, clear the transients, bind the new screen, finish it, lay
    // a descended trunk into the collision and place the margin monsters
    // (`margin_monsters`: the wide canvas is on). Fills the report's change.
    void change_screen(std::int32_t from_screen, const LevelGeometry& geometry, TurnReport& report,
                       bool margin_monsters = false);

    // The saved fields laid over the run: the state's header, the generator
    // and the stored lists (a stored list the save names but the store lacks
    // is left out).
    friend void load_saved_fields(const SaveState& save, LevelRun& run);

private:
    core::SystemsState state_;
    core::SystemsState before_change_;
    std::vector<TilePlace> secret_tiles_;
    ScreenStore store_;
    core::Rng rng_;
    std::int32_t bound_key_ = -1;  // none bound yet
    FluidBubbleSystem bubbles_;
    bool bubbles_ready_ = false;
    bool god_ = false;
    SimSwitches switches_;
    MarginMonsters margin_monsters_;
};

}  // namespace quorlix::systems
