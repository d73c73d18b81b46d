// Sound setups named by the card a 1991 player would have owned: each card is
// a pair of a music device and an SFX backend.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "presentation/audio/host_midi.h"
#include "presentation/audio/synth_search.h"

namespace quorlix::presentation {

struct SoundCard {
    const char* name;
    const char* music_device;
    const char* sfx_backend;
};

inline constexpr std::array<SoundCard, 7> kSoundCards = {{
    {"auto", "auto", "auto"},
    {"sb", "opl", "sb-dac"},  // FM music, digitised effects
    {"adlib", "opl", "opl"},
    {"mt32", "mt32-builtin", "mt32-sfx"},
    {"gm", "gm-builtin", "gm-sfx"},
    {"midi", "gm-host", "midi"},  // an external device fed General MIDI
    {"off", "none", "none"},
}};

// Exact, case-sensitive match; nullptr for any other name.
const SoundCard* find_sound_card(std::string_view name);

// Which cards can work on this machine, for the settings menu.
struct SoundCardAvail {
    bool mt32 = false;  // some ROM folder holds a CM-32L or MT-32 pair (names only)
    bool gm = false;    // a SoundFont was found
    bool midi = false;  // the host has a MIDI output port
};

// Probes afresh on every call, so that ROMs, SoundFonts or MIDI devices
// added while the game runs show the next time a menu asks.
SoundCardAvail probe_sound_cards(const std::string& rom_dir, const std::string& soundfont,
                                 const SynthPlaces& places, const MidiOutFactory& midi_out = rtmidi_out_port);

}  // namespace quorlix::presentation
