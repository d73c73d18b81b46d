/*
 * Looks up a card in the fixed table and works out which cards the host can serve, leaving folders
 * and files to the synth search.
 */
#include "presentation/audio/sound_cards.h"

#include "presentation/audio/synth_search.h"

namespace quorlix::presentation {

const SoundCard* find_sound_card(std::string_view name) {
    for (const SoundCard& card : kSoundCards) {
        if (name == card.name) return &card;
    }
    return nullptr;
}

SoundCardAvail probe_sound_cards(const std::string& rom_dir, const std::string& soundfont,
                                 const SynthPlaces& places, const MidiOutFactory& midi_out) {
    SoundCardAvail avail;
    for (const std::string& dir : rom_search_dirs(rom_dir, places)) {
        const std::vector<std::string> files = dir_files(dir);
        // Both files of a pair must sit in the same folder; halves found in two folders do not add
        // up.
        if (has_rom_pair(files, kCm32lPair) || has_rom_pair(files, kMt32Pair)) {
            avail.mt32 = true;
            break;
        }
    }
    avail.gm = !find_soundfont(soundfont, places).empty();
    avail.midi = !host_midi_list_ports(midi_out).empty();
    return avail;
}

}  // namespace quorlix::presentation
