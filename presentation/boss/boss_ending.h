// What happens between the last tick of a won boss fight and the next level:
// the boss's defeat (level 2: the boss falls apart over 18 pictures; level
// 6: the player drops to the floor while the boss's right-hand part cycles;
// level 4 played its ride-off inside the fight), a fade of the last picture
// to black, then the score tally. Each part ends early when the window is
// closed. Main thread only; the waits block it (none when unthrottled).
#pragma once

#include <cstdint>

#include "presentation/base/game_options.h"
#include "presentation/boss/boss_assets.h"
#include "presentation/boss/boss_fight.h"
#include "presentation/boss/boss_scene.h"
#include "presentation/boss/boss_smooth.h"
#include "presentation/boss/boss_view.h"
#include "presentation/level/smooth_motion.h"
#include "presentation/render/frame.h"
#include "presentation/render/frame_stats.h"
#include "systems/boss_run.h"
#include "systems/score_tally.h"

namespace quorlix::presentation {

class SdlAudio;

inline constexpr std::uint32_t kL2VictoryFrameMs = 388;
using systems::kL2VictoryFrames;
inline constexpr int kBossFadeSteps = 18;

// Where an ending shows itself. The game's is the fight's view on the window
// (`BossViewEndingScreen`); tests record the pictures instead.
class BossEndingScreen {
public:
    virtual ~BossEndingScreen() = default;

    // A target over the fight's frame at output scale, which the scenes draw into.
    virtual RenderTarget frame_target() = 0;
    // Shows the fight's frame (`show_count`: with the lives number); `drawn`
    // is the player's drawn position of a smooth sub-frame (inactive: none).
    virtual void show(bool show_count, const SmoothPos& drawn) = 0;
    // Reads the window's events; false when the window is to close.
    virtual bool poll() = 0;
    // The 320x200 picture the fade to black starts from: the fight's frame.
    virtual FrameBuffer fade_start() = 0;
    // Presents one 320x200 picture of the fade; false when the window was closed.
    virtual bool present(const FrameBuffer& picture) = 0;
    // Plays the score tally on its screen; false when it could not run or the window was closed.
    virtual bool play_tally(systems::ScoreTally& tally) = 0;
    // The clock the scenes wait on.
    virtual const Clock& clock() const = 0;
};

// The fight an ending plays on: the run steps the scenes' counters (and the
// level-6 fall); the ending draws them from the assets.
struct BossEnding {
    systems::BossRun& run;
    const BossAssets& assets;
    BossRunResult& result;  // `stop` (and `quit`) are set when the window closes or the tally fails
    FrameStats& stats;      // the fight's: each picture of a scene is a tick
    SmoothPacer& pacer;     // paces the level-6 fall's sub-frames
    int frame_ms = 55;
    bool smooth = false;
    bool unthrottled = false;  // the run waits for nothing
    bool animate = true;       // play the scene (cleared for fixed-length scripted runs)
};

// Nothing unless the fight was won and not stopped. Sets `stop` (and `quit`)
// in the result when the window is closed or the tally fails.
void play_boss_ending(BossEndingScreen& screen, const BossEnding& ending, systems::ScoreTally& tally);

// The two scenes, for tests: each shows its pictures through the screen.
void play_l2_victory(BossEndingScreen& screen, const BossEnding& ending);
void play_l6_victory(BossEndingScreen& screen, const BossEnding& ending);

// The game's screen: the fight's view on the window. It shows the frame
// through the view's arena presenter with the HUD of `shown` (the fight as
// last drawn), and plays the tally on the view's screen with the options'
// game folder, sound effects and dump switch.
class BossViewEndingScreen final : public BossEndingScreen {
public:
    BossViewEndingScreen(BossView& view, const BossScene& shown, const GameOptions& options, SdlAudio* audio,
                         const Clock& clock);

    RenderTarget frame_target() override;
    void show(bool show_count, const SmoothPos& drawn) override;
    bool poll() override;
    FrameBuffer fade_start() override;
    bool present(const FrameBuffer& picture) override;
    bool play_tally(systems::ScoreTally& tally) override;
    const Clock& clock() const override { return clock_; }

private:
    BossView& view_;
    const BossScene& shown_;
    const GameOptions& options_;
    SdlAudio* audio_;  // none without an audio device
    const Clock& clock_;
};

// The 320x200 picture the classic fade starts from: the frame itself, or on
// an HD frame every scale-th pixel of every scale-th row.
FrameBuffer fade_source(const FrameBuffer& frame, int scale);

}  // namespace quorlix::presentation
