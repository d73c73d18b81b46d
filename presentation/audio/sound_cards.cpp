#include "presentation/audio/sound_cards.h"

#include <map>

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
    // A cache per ROM folder and font: the run's places are read once; ports are read at the first probe.
    static std::map<std::string, SoundCardAvail> cache;  // cache: the same folder and font probe the same
    const std::string key = rom_dir + "\n" + soundfont;
    if (const auto it = cache.find(key); it != cache.end()) return it->second;
    SoundCardAvail avail;
    for (const std::string& dir : rom_search_dirs(rom_dir, places)) {
        const std::vector<std::string> files = dir_files(dir);
        if (has_rom_pair(files, kCm32lPair) || has_rom_pair(files, kMt32Pair)) {
            avail.mt32 = true;
            break;
        }
    }
    avail.gm = !find_soundfont(soundfont, places).empty();
    avail.midi = !host_midi_list_ports(midi_out).empty();
    cache[key] = avail;
    return avail;
}

}  // namespace quorlix::presentation
