// The game's AdLib sound effects: three instrument voices from the executable,
// each keyed on a fresh emulated OPL3 for a fixed time and then released.
//
// A voice as the executable stores it, 28 words: 0..12 the first operator,
// 13..25 the second, 26 and 27 their wave selects. Operator order: key-scale
// level, frequency multiplier, feedback, attack, sustain level, sustaining,
// decay, release, output level, tremolo, vibrato, key-scale rate, connection.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "prepare/exe_caves.h"
#include "presentation/audio/opl3_chip.h"

namespace quorlix::presentation {

struct OplSfxDef {
    std::string_view id;  // e.g. "SFX_HIT"; constant text
    std::array<int, 13> first_operator{};
    std::array<int, 13> second_operator{};
    int first_wave = 0;           // 0..3
    int second_wave = 0;          // 0..3
    int note = 0;                 // MIDI-style note number
    int velocity = 0;             // 0..127; larger counts as 127
    int channel = 0;              // OPL channel 0..8
    int feedback_connection = 0;  // the byte for the channel's 0xC0 register
    int key_on_ms = 0;
    int release_ms = 0;
};

// The effects the executable's voices make, in catalogue order; empty when
// its voices were not read (no effect then has an AdLib rendition).
using OplSfxCatalogue = std::vector<OplSfxDef>;

// SFX_HIT, SFX_JUMP_APEX, SFX_GENERIC from the executable's voices.
OplSfxCatalogue adlib_sfx_catalogue(const prepare::AdlibSfxVoices& voices);
// Exact match of the id (case matters); null when not catalogued.
const OplSfxDef* opl_sfx_lookup(const OplSfxCatalogue& catalogue, std::string_view id);
std::vector<std::string> opl_sfx_ids(const OplSfxCatalogue& catalogue);

// Interleaved stereo at `rate`: the key-on part, then the release part. Empty
// when the definition cannot be played (channel, wave, note or rate out of range).
std::vector<std::int16_t> render_adlib_sfx(const OplSfxDef& def, int rate, const Opl3WriteHook& hook = {});

}  // namespace quorlix::presentation
