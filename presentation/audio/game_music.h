// The game's songs by file name: what the title, the level and boss loops, the
// tallies and the endings call. Every function does nothing when there is no
// audio object or it has no music backend, so callers never test for audio.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quorlix::presentation {

class SdlAudio;

// The song of each display level 1..7 (the archives' member names).
inline constexpr std::array<const char*, 7> kLevelMusic = {"ZUL1.MDI", "ROCKY.MDI", "BOY16.MDI", "ROCKY.MDI",
                                                           "ZUL6.MDI", "ROCKY.MDI", "ZUL8.MDI"};

// Plays MDI bytes the caller holds; `name` (any case) picks the song's
// instrument mapping for the MIDI backends.
void play_mdi(SdlAudio* audio, const std::vector<std::uint8_t>* mdi, const std::string& name);
// Reads the archives and plays the member with exactly this name.
void play_game_music(SdlAudio* audio, const std::string& game_dir, const std::string& member);
// The level's own song; nothing outside 1..7.
void play_level_music(SdlAudio* audio, const std::string& game_dir, int display_level);

}  // namespace quorlix::presentation
