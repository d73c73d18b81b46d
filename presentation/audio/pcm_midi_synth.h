// A software MIDI synth that renders into the mixer's buffer: the MT-32
// emulation and the SoundFont synth sit behind it, and so does the test's
// recording synth.
#pragma once

#include <cstdint>
#include <span>

namespace quorlix::presentation {

class PcmMidiSynth {
public:
    virtual ~PcmMidiSynth() = default;
    // One short MIDI message; data bytes a message does not use are 0.
    virtual void send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) = 0;
    // Fills the whole span with interleaved stereo frames (left, right).
    virtual void render(std::span<std::int16_t> out) = 0;
};

}  // namespace quorlix::presentation
