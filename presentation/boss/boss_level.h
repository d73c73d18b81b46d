// One boss fight from the loading screen to its result word: the arena and
// the fight are set up, then one game tick per loop pass on the main thread
// (events, inputs, one step of the boss rules, drawing with optional smooth
// sub-frames, the energy bar's upkeep, sound effects, the trace line, the
// scripted-run limits and tick pacing); a won fight then plays its victory
// ending and score tally. The game sequence calls it for display levels 2,
// 4 and 6 and reads the result word (`BossRunResult`).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>

#include "presentation/boss/boss_fight.h"
#include "presentation/game_options.h"

namespace quorlix::presentation {

class SdlAudio;

// What the game session lends a boss level for its run.
struct BossLevelIo {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SdlAudio* audio = nullptr;  // none: the fight is silent
    // Called with the tick counter at the start of every loop pass, before
    // the events are read (tests push their events here); may be empty.
    std::function<void(int tick)> before_pass;
};

// Plays display level 2, 4 or 6 with the carried lives and score, and writes
// them back (a won fight's include the tally's points). Returns the result
// word: 0 when the lives ran out or a scripted tick limit or shot ended the
// run; `stop` alone when the arena could not be loaded.
std::uint32_t run_boss_level(const GameOptions& options, int level, std::int32_t& lives, std::int64_t& score,
                             const BossLevelIo& io);

}  // namespace quorlix::presentation
