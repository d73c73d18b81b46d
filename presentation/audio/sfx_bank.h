// The sound-effect bank's preparations: short MIDI notes rendered through the
// music's soft synth, and the game's digitised VOC samples resampled to the
// mixer's rate. The AdLib renditions come from opl_sfx.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "presentation/audio/pcm_midi_synth.h"

namespace quorlix::presentation {

struct MidiSfx {
    const char* id;
    int channel;  // from 0; 9 is the General MIDI percussion channel
    int note;
    int velocity;
    int program;  // -1: no program change
    int note_on_ms;
    int second_note;  // -1: none
};

inline constexpr std::array<MidiSfx, 4> kMidiSfx = {{
    {"SFX_HIT", 9, 43, 127, -1, 150, -1},
    {"SFX_JUMP_APEX", 9, 73, 127, -1, 250, -1},
    {"SFX_GENERIC", 7, 79, 127, 46, 200, 77},
    {"SFX_WAIT_AND_PLAY", 9, 49, 100, -1, 400, -1},
}};

struct SfxVoc {
    const char* id;
    const char* file;  // in the game archives
};

inline constexpr std::array<SfxVoc, 3> kSfxVocs = {{
    {"SFX_HIT", "MASSUE2.VOC"},
    {"SFX_JUMP_APEX", "RESSORT.VOC"},
    {"SFX_GENERIC", "BONUS.VOC"},
}};

// Renders one effect on `synth` (note on, 100 ms of tail after the note off),
// mixed down to mono and peak-normalised.
std::vector<std::int16_t> render_midi_sfx(PcmMidiSynth& synth, const MidiSfx& sfx, int rate);

// Quiet renderings (peak 1..19999) are scaled up to a peak of 20000; louder
// and silent ones are left alone.
void normalise_sfx_peak(std::span<std::int16_t> samples);

// Unsigned 8-bit PCM at `from_rate` to 16-bit at `to_rate`: linear
// interpolation when going down, windowed sinc otherwise, with 2 ms ramps at
// both ends. Empty when a rate is not positive or nothing would come out.
std::vector<std::int16_t> resample_voc(std::span<const std::uint8_t> samples, int from_rate, int to_rate);

}  // namespace quorlix::presentation
