/*
 * Checks how one tick's movement and attack flags are made. On a live tick, keys and pad are
 * sampled and merged, with the stick held against a dead zone, and autofire then paces the attack
 * using a count carried from tick to tick. Taps noted between ticks join the next gathered tick
 * and are spent by it. A loaded replay takes the place of all live input and ends the run some
 * ticks after its last event.
 */
#include "presentation/input/frame_input.h"

#include <gtest/gtest.h>

#include <vector>

#include "presentation/input/input_devices.h"
#include "tests/presentation/input/virtual_pad.h"

namespace quorlix::presentation {
namespace {

// The braced lists expected in this file follow this field order: left, right, up, down, attack,
// up2. An empty list means no input at all.
bool same(const core::FrameInputs& a, const core::FrameInputs& b) {
    return a.left == b.left && a.right == b.right && a.up == b.up && a.down == b.down &&
           a.attack == b.attack && a.up2 == b.up2;
}

TEST(FrameInputMerge, StickDeadZoneIsExclusive) {
    struct Case {
        Sint16 x;
        Sint16 y;
        std::int32_t dead_zone;
        bool left, right, up, down;
    };
    // A direction counts only beyond the dead zone: with 8000, a stick at -8000 is idle and one at
    // -8001 goes left. With 32767, -32768 still counts as left but 32767 does not count as down.
    // The INT32_MIN row expects all four directions from a centred stick, and since negating that
    // value overflows 32 bits, the comparison needs a wider type.
    const Case cases[] = {
        {-8000, 0, 8000, false, false, false, false},
        {-8001, 0, 8000, true, false, false, false},
        {8001, 0, 8000, false, true, false, false},
        {8000, 0, 8000, false, false, false, false},
        {0, -8001, 8000, false, false, true, false},
        {0, 8001, 8000, false, false, false, true},
        {-32768, 32767, 32767, true, false, false, false},
        // A dead zone no stick can leave, whatever the configured extreme.
        {-32768, -32768, INT32_MAX, false, false, false, false},
        {0, 0, INT32_MIN, true, true, true, true},
    };
    for (const Case& c : cases) {
        InputSample s;
        // Without this the stick is ignored, and the rows that expect a direction would fail.
        s.pad.connected = true;
        s.pad.left_x = c.x;
        s.pad.left_y = c.y;
        const core::FrameInputs in = merge_sample(s, c.dead_zone);
        EXPECT_EQ(in.left != 0, c.left) << c.x << "," << c.y << " dz " << c.dead_zone;
        EXPECT_EQ(in.right != 0, c.right) << c.x << "," << c.y << " dz " << c.dead_zone;
        EXPECT_EQ(in.up != 0, c.up) << c.x << "," << c.y << " dz " << c.dead_zone;
        EXPECT_EQ(in.down != 0, c.down) << c.x << "," << c.y << " dz " << c.dead_zone;
    }
}

TEST(FrameInputMerge, WithoutAControllerTheStickNeverCounts) {
    InputDevices devices;
    // A dead zone of -1 or INT32_MIN would turn a centred stick into all four directions at once,
    // so these values show that an absent controller is ruled out before the stick is compared.
    for (const std::int32_t dead_zone : {-1, 0, INT32_MIN}) {
        InputSample s;  // what the sample reads with no controller open
        EXPECT_TRUE(same(merge_sample(s, dead_zone), {})) << dead_zone;
        s.keys.right = true;
        EXPECT_TRUE(same(merge_sample(s, dead_zone), {0, 1, 0, 0, 0, 0})) << dead_zone;
    }

    // The same through the live tick, keyboard idle and no controller open.
    test::start_sdl_input(devices.pad);
    // The live half means something only with no controller open, so the test stops here if one
    // was found.
    ASSERT_EQ(devices.pad.pad, nullptr);
    EXPECT_FALSE(devices.pad.read_pad_sample().connected);
    devices.pad.cfg.dead_zone = -1;
    // A replay with no events leaves the tick live.
    const InputReplay none;
    Autofire autofire;
    bool running = true;
    EXPECT_TRUE(same(gather_frame_inputs(devices, none, 0, "off", autofire, {}, running), {}));
}

TEST(FrameInputMerge, KeysDpadAndModifierRules) {
    InputSample s;
    s.keys.left = true;
    s.pad.dpad_down = true;
    s.pad.jump = true;
    s.pad.attack = true;
    core::FrameInputs in = merge_sample(s, 8000);
    // The pad's jump comes out as up, next to the left key, the d-pad's down and the attack.
    EXPECT_TRUE(same(in, {1, 0, 1, 1, 1, 0}));

    s.pad.modifier = true;  // mutes jump and attack, not the d-pad
    in = merge_sample(s, 8000);
    EXPECT_TRUE(same(in, {1, 0, 0, 1, 0, 0}));
    s.pad.dpad_up = true;
    s.keys.attack = true;
    in = merge_sample(s, 8000);
    // Up now comes from the d-pad and attack from the keyboard, while the modifier still mutes the
    // pad's own jump and attack buttons.
    EXPECT_TRUE(same(in, {1, 0, 1, 1, 1, 0}));
}

TEST(Autofire, ModeTexts) {
    // 0 means no waiting ticks between swings and is not the same as off, which is -1. The match
    // is exact, so another case or a trailing space also means off.
    EXPECT_EQ(autofire_interval("fast"), 0);
    EXPECT_EQ(autofire_interval("medium"), 2);
    EXPECT_EQ(autofire_interval("slow"), 4);
    for (const char* text : {"off", "", "Fast", "MEDIUM", "slow "})
        EXPECT_EQ(autofire_interval(text), -1) << text;
}

TEST(Autofire, PacesHeldAttackByMode) {
    struct Step {
        bool held;
        bool attacking;
    };
    struct Case {
        const char* mode;
        std::vector<Step> steps;
        std::vector<int> attack;
    };
    // A held tick with no attack under way adds to the count, and the attack goes out once the
    // count passes the interval: on the first such tick for fast (0), the third for medium (2) and
    // the fifth for slow (4). Ticks during a swing give 0 and do not count towards the wait.
    const Case cases[] = {
        // Held through an attack under way, then two waits and the next swing.
        {"medium", {{true, true}, {true, false}, {true, false}, {true, false}}, {0, 0, 0, 1}},
        {"fast", {{true, false}, {true, true}, {true, false}}, {1, 0, 1}},
        {"slow",
         {{true, false}, {true, false}, {true, false}, {true, false}, {true, false}},
         {0, 0, 0, 0, 1}},
        // Letting go resets the wait.
        {"medium",
         {{true, false}, {true, false}, {false, false}, {true, false}, {true, false}, {true, false}},
         {0, 0, 0, 0, 0, 1}},
        // Off (and any unknown text) passes the attack through, even during a swing.
        {"off", {{true, true}, {false, false}, {true, false}}, {1, 0, 1}},
        {"Fast", {{true, true}, {true, true}}, {1, 1}},
    };
    for (const Case& c : cases) {
        // One object serves all steps of a case, since the wait is carried in it from tick to
        // tick.
        Autofire autofire;
        std::vector<int> got;
        for (const Step& step : c.steps) {
            core::PlayerState player;
            player.attack_latch = step.attacking ? 1 : 0;
            got.push_back(pace_attack(step.held, c.mode, autofire, player));
        }
        EXPECT_EQ(got, c.attack) << c.mode;
        EXPECT_EQ(autofire.interval, autofire_interval(c.mode));
    }
}

TEST(Autofire, AttackPhaseAlsoCountsAsAttacking) {
    Autofire autofire;
    core::PlayerState player;
    // A phase other than 0 holds the attack back by itself, with attack_latch left at its default.
    player.attack_phase = 2;
    EXPECT_EQ(pace_attack(true, "fast", autofire, player), 0);
    player.attack_phase = 0;
    EXPECT_EQ(pace_attack(true, "fast", autofire, player), 1);
}

TEST(Autofire, HeldCountSaturates) {
    Autofire autofire;
    // One more held tick would overflow the signed count, so it has to stay at the maximum. It is
    // still far above slow's 4, so the attack goes out.
    autofire.held_ticks = INT32_MAX;
    EXPECT_EQ(pace_attack(true, "slow", autofire, core::PlayerState{}), 1);
    EXPECT_EQ(autofire.held_ticks, INT32_MAX);
}

TEST(GatherFrameInputs, ReplayStops18TicksAfterItsLastEvent) {
    InputDevices devices;
    InputReplay replay;
    ASSERT_TRUE(replay.load_text("{\"time_ms\":5500,\"key\":\"left\",\"action\":\"press\"}\n"));
    // 5500 ms at 55 ms a tick is tick 100.
    ASSERT_EQ(replay.last_frame, 100);
    Autofire autofire;
    autofire.held_ticks = 7;
    bool running = true;
    for (std::int32_t f = 0; f <= 118; ++f) {
        const core::FrameInputs in = gather_frame_inputs(devices, replay, f, "fast", autofire, {}, running);
        // Tick f reads the replay at f + 1, so left first shows at f = 99. It stays down because
        // no release follows.
        EXPECT_EQ(in.left, f + 1 >= 100 ? 1 : 0) << f;
        ASSERT_TRUE(running) << f;
    }
    // Tick 118, which is 100 + 18, still ran; 119 is the first to clear running.
    gather_frame_inputs(devices, replay, 119, "fast", autofire, {}, running);
    EXPECT_FALSE(running);
    EXPECT_EQ(autofire.interval, -1) << "a replayed tick leaves autofire alone";
    EXPECT_EQ(autofire.held_ticks, 7);
}

TEST(GatherFrameInputs, LiveTicksReadThePadStickAndDeadZone) {
    InputDevices devices;
    test::start_sdl_input(devices.pad);
    ::testing::internal::CaptureStdout();
    test::VirtualPad pad;
    ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(pad.ok());
    const InputReplay none;
    Autofire autofire;
    bool running = true;
    pad.set_axis(SDL_CONTROLLER_AXIS_LEFTX, -8000);
    EXPECT_EQ(gather_frame_inputs(devices, none, 0, "off", autofire, {}, running).left, 0);
    pad.set_axis(SDL_CONTROLLER_AXIS_LEFTX, -8001);
    EXPECT_EQ(gather_frame_inputs(devices, none, 1, "off", autofire, {}, running).left, 1);
    // The attack gives 0 on this first held tick because medium waits two. The interval check
    // below shows that the button did reach the pacing.
    pad.set_button(SDL_CONTROLLER_BUTTON_X, true);  // the attack button, paced by "medium"
    EXPECT_EQ(gather_frame_inputs(devices, none, 2, "medium", autofire, {}, running).attack, 0);
    EXPECT_EQ(autofire.interval, 2);

    InputReplay replay;  // a replay outranks the pad for the whole run
    // 55 ms is tick 1, so right is already down at tick 3. The stick is still pushed left and X is
    // still held, yet neither shows in the result.
    ASSERT_TRUE(replay.load_text("{\"time_ms\":55,\"key\":\"right\",\"action\":\"press\"}"));
    EXPECT_TRUE(
        same(gather_frame_inputs(devices, replay, 3, "off", autofire, {}, running), {0, 1, 0, 0, 0, 0}));
    EXPECT_TRUE(running);
    ::testing::internal::CaptureStdout();
    pad.detach();
    ::testing::internal::GetCapturedStdout();
    // Drops events still queued from the pad, so that they cannot reach a later test.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// Only the scancode is filled in, not the key symbol, so the presses are recognised by scancode
// alone.
SDL_Event key_down(SDL_Scancode scancode, Uint8 repeat = 0) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.repeat = repeat;
    event.key.keysym.scancode = scancode;
    return event;
}

SDL_Event button_down(SDL_GameControllerButton button) {
    SDL_Event event{};
    event.type = SDL_CONTROLLERBUTTONDOWN;
    event.cbutton.button = static_cast<Uint8>(button);
    return event;
}

// A key or button pressed and let go between two ticks gives its input for
// the next tick only; repeats, releases and other keys give nothing.
TEST(TickPresses, ATapBetweenTwoTicksCountsForTheNextTickOnly) {
    InputDevices devices;  // jump "a", attack "x", modifier "back"
    struct Case {
        const char* name;
        SDL_Event event;
        core::FrameInputs in;
    };
    SDL_Event key_up = key_down(SDL_SCANCODE_SPACE);
    key_up.type = SDL_KEYUP;
    const Case cases[] = {
        {"left key", key_down(SDL_SCANCODE_LEFT), {1, 0, 0, 0, 0, 0}},
        {"second right key", key_down(SDL_SCANCODE_D), {0, 1, 0, 0, 0, 0}},
        {"up key", key_down(SDL_SCANCODE_W), {0, 0, 1, 0, 0, 0}},
        {"down key", key_down(SDL_SCANCODE_DOWN), {0, 0, 0, 1, 0, 0}},
        {"attack key", key_down(SDL_SCANCODE_LCTRL), {0, 0, 0, 0, 1, 0}},
        {"a repeat", key_down(SDL_SCANCODE_SPACE, 1), {}},
        {"a release", key_up, {}},
        {"another key", key_down(SDL_SCANCODE_F6), {}},
        {"d-pad", button_down(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), {0, 1, 0, 0, 0, 0}},
        {"jump button", button_down(SDL_CONTROLLER_BUTTON_A), {0, 0, 1, 0, 0, 0}},
        {"attack button", button_down(SDL_CONTROLLER_BUTTON_X), {0, 0, 0, 0, 1, 0}},
        {"back button", button_down(SDL_CONTROLLER_BUTTON_B), {}},
    };
    const InputReplay none;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so a press left unspent in one row cannot leak into the next.
        TickPresses presses(devices);
        Autofire autofire;
        bool running = true;
        presses.note(c.event);
        EXPECT_TRUE(
            same(gather_frame_inputs(devices, none, 0, "off", autofire, {}, running, &presses), c.in));
        // The first gather has spent the press, so the same object must now add nothing.
        EXPECT_TRUE(same(gather_frame_inputs(devices, none, 1, "off", autofire, {}, running, &presses), {}));
    }
}

// Autofire paces a tapped attack as a held one; a replay spends the presses
// without using them, so none reaches the tick after it either.
TEST(TickPresses, TapsGoThroughAutofireAndAReplayIgnoresThem) {
    InputDevices devices;
    const InputReplay none;
    TickPresses presses(devices);
    Autofire autofire;
    bool running = true;
    presses.note(key_down(SDL_SCANCODE_SPACE));
    EXPECT_EQ(gather_frame_inputs(devices, none, 0, "fast", autofire, {}, running, &presses).attack, 1);
    EXPECT_EQ(autofire.held_ticks, 1);
    presses.note(key_down(SDL_SCANCODE_SPACE));
    // The count is at most 2 after two tapped ticks and slow needs more than 4, so this tap is
    // held back.
    EXPECT_EQ(gather_frame_inputs(devices, none, 1, "slow", autofire, {}, running, &presses).attack, 0);

    InputReplay replay;
    ASSERT_TRUE(replay.load_text("{\"time_ms\":55,\"key\":\"right\",\"action\":\"press\"}"));
    presses.note(key_down(SDL_SCANCODE_LEFT));
    EXPECT_TRUE(same(gather_frame_inputs(devices, replay, 3, "off", autofire, {}, running, &presses),
                     {0, 1, 0, 0, 0, 0}));
    // A live tick again: if the replayed tick had only skipped the left tap without spending it,
    // it would show up here.
    EXPECT_TRUE(same(gather_frame_inputs(devices, none, 4, "off", autofire, {}, running, &presses), {}));
}

}  // namespace
}  // namespace quorlix::presentation
