// What happens between the last tick of a won boss fight and the next level:
// the boss's defeat (level 2: the boss falls apart over 18 pictures; level
// 6: the player drops to the floor while the boss's right-hand part cycles;
// level 4 played its ride-off inside the fight), a fade of the last picture
// to black, then the score tally. Each part ends early when the window is
// closed. Main thread only; the waits block it (none when unthrottled).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/boss_state.h"
#include "enhance/hd_asset_cache.h"
#include "presentation/boss/boss_assets.h"
#include "presentation/boss/boss_fight.h"
#include "presentation/boss/boss_ops.h"
#include "presentation/boss/boss_presenter.h"
#include "presentation/boss/boss_smooth.h"
#include "presentation/boss/boss_view.h"
#include "presentation/render/frame.h"
#include "presentation/render/frame_stats.h"
#include "presentation/render/level_surface.h"
#include "presentation/render/screen_presenter.h"
#include "presentation/screens/fade.h"
#include "presentation/screens/text_screen.h"
#include "systems/boss_run.h"
#include "systems/score_tally.h"

namespace quorlix::presentation {

class SdlAudio;

inline constexpr std::uint32_t kL2VictoryFrameMs = 388;
using systems::kL2VictoryFrames;
inline constexpr int kBossFadeSteps = 18;

struct BossEnding {
    LevelSurface* surface = nullptr;
    enhance::HdAssetCache* cache = nullptr;
    BossArenaPresenter* presenter = nullptr;
    ScreenPresenter* tally_presenter = nullptr;
    const TextScreenDeps* tally_deps = nullptr;
    PresentFn present_fn;  // presents a 320x200 frame; false when the window was closed
    BossAssets* assets = nullptr;
    FrameBuffer* frame = nullptr;  // the fight's frame at output scale
    std::string shot_path;
    std::uint32_t frame_ms = 55;
    BossRunResult* result = nullptr;
    SdlAudio* audio = nullptr;
    std::string game_dir;
    bool enhanced = false;
    bool sfx = false;         // the tally plays its sound effect
    OptionalText tally_dump;  // the "QUORLIX_DUMP_TALLY" switch
    FrameStats* stats = nullptr;
    bool unthrottled = false;  // the run waits for nothing

    // How the scenes show the fight's frame and read the window; the boss
    // loop leaves them empty (the presenter's 320-wide path and the window's
    // events), tests record the pictures instead.
    std::function<void(bool show_count)> show;
    std::function<bool()> poll;  // false when the window is to close
    PaceClock clock;             // empty: SDL's
};

// What the ending borrows of the fight besides the record above. The run
// steps the scenes' counters (and the level-6 fall); the ending draws them.
struct BossEndingFight {
    systems::BossRun* run = nullptr;
    BossDrawer draw_victory_sprites;  // the fight operations' slot
    bool smooth = false;
    SmoothPacer* pacer = nullptr;
    SmoothPos* smooth_pos = nullptr;
    bool animate = true;  // play the scene (cleared for fixed-length scripted runs)
};

// Nothing unless the fight was won and not stopped. Sets `stop` (and `quit`)
// in the result when the window is closed or the tally fails.
void play_boss_ending(BossEnding& ending, const BossEndingFight& fight, systems::ScoreTally& tally);

// The two scenes, for tests: each shows its pictures through `ending.show`.
void play_l2_victory(BossEnding& ending, const BossEndingFight& fight);
void play_l6_victory(BossEnding& ending, const BossEndingFight& fight);

// The 320x200 picture the classic fade starts from: the frame itself, or on
// an HD frame every scale-th pixel of every scale-th row.
FrameBuffer fade_source(const FrameBuffer& frame, int scale);

}  // namespace quorlix::presentation
