// Sound setups named by the card a 1991 player would have owned: each card is
// a pair of a music device and an SFX backend.
#pragma once

#include <array>
#include <string_view>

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

// Which of the optional cards can work on this machine.
struct SoundCardAvail {
    bool mt32 = false;       // an MT-32 or CM-32L ROM pair was found
    bool soundfont = false;  // a General MIDI SoundFont was found
    bool host_midi = false;  // a host MIDI output port is present
};

}  // namespace quorlix::presentation
