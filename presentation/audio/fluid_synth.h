// The General MIDI soft synth: FluidSynth playing a SoundFont.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "presentation/audio/pcm_midi_synth.h"
#include "presentation/audio/synth_search.h"

namespace quorlix::presentation {

// The library's calls this synth makes, each through one thin wrapper; an
// empty entry is skipped. Tests fill their own.
// bundle: the entry points of a library loaded at run time, or a test's own
struct FluidApi {
    void* (*new_settings)() = nullptr;
    int (*setnum)(void* settings, const char* name, double value) = nullptr;
    void* (*new_synth)(void* settings) = nullptr;
    int (*sfload)(void* synth, const char* path, int reset_presets) = nullptr;
    int (*noteon)(void* synth, int channel, int key, int velocity) = nullptr;
    int (*noteoff)(void* synth, int channel, int key) = nullptr;
    int (*program)(void* synth, int channel, int program) = nullptr;
    int (*cc)(void* synth, int channel, int control, int value) = nullptr;
    int (*bend)(void* synth, int channel, int value) = nullptr;
    int (*write_s16)(void* synth, int frames, void* left, int left_offset, int left_step, void* right,
                     int right_offset, int right_step) = nullptr;
    void (*del_synth)(void* synth) = nullptr;
    void (*del_settings)(void* settings) = nullptr;
    int (*setint)(void* settings, const char* name, int value) = nullptr;
};

// The linked FluidSynth library.
const FluidApi& fluid_library_api();

class FluidSynth final : public PcmMidiSynth {
public:
    FluidSynth(const FluidApi& api, void* settings, void* synth)
        : api_(api), settings_(settings), synth_(synth) {}
    ~FluidSynth() override;
    FluidSynth(const FluidSynth&) = delete;
    FluidSynth& operator=(const FluidSynth&) = delete;

    // By the status's high nibble: note off, note on, control change, program
    // change, pitch bend; key and channel pressure, system messages and data
    // bytes are ignored.
    void send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) override;
    void render(std::span<std::int16_t> out) override;

private:
    const FluidApi& api_;
    void* settings_;
    void* synth_;
};

// Finds the SoundFont (see find_soundfont), reports it and starts a synth at
// `rate` on it. Null when none is found or the library refuses it. The
// SoundFont's samples are loaded as its presets are chosen, not all at once:
// a large SoundFont would otherwise hold every instrument's samples in memory
// for a tune that plays a dozen.
std::unique_ptr<PcmMidiSynth> start_soundfont_synth(const std::string& soundfont, const SynthPlaces& places,
                                                    int rate, const FluidApi& api = fluid_library_api());

}  // namespace quorlix::presentation
