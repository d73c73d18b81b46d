/*
 * Finds a song by level number or archive member name and starts it on the audio object. Calls
 * pass from play_level_music through play_game_music to play_mdi, and a member that is not found
 * arrives there as null and plays nothing.
 */
#include "presentation/audio/game_music.h"

#include <cctype>

#include "formats/mdi_midi.h"
#include "prepare/game_archives.h"
#include "presentation/audio/sdl_audio.h"

namespace quorlix::presentation {

void play_mdi(SdlAudio* audio, const std::vector<std::uint8_t>* mdi, const std::string& name) {
    if (audio == nullptr || mdi == nullptr || !audio->has_music()) return;
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    audio->play_music(*mdi, formats::mdi_track_id(lower));
}

void play_game_music(SdlAudio* audio, const std::string& game_dir, const std::string& member) {
    if (audio == nullptr || !audio->has_music()) return;
    // Built anew for each call, and only once music is known to be available.
    const prepare::GameArchives archives(game_dir);
    const auto it = archives.members.find(member);
    play_mdi(audio, it != archives.members.end() ? &it->second : nullptr, member);
}

void play_level_music(SdlAudio* audio, const std::string& game_dir, int display_level) {
    if (display_level < 1 || display_level > 7) return;
    // Level 7 reads index 6, "ZUL8.MDI".
    play_game_music(audio, game_dir, kLevelMusic[static_cast<std::size_t>(display_level - 1)]);
}

}  // namespace quorlix::presentation
