#include "fuzz/fuzz_target.h"
#include "presentation/audio/midi_sequencer.h"

QUORLIX_FUZZ_TARGET(midi_sequencer) {
    quorlix::presentation::MidiSequencer sequencer;
    sequencer.load(std::vector<std::uint8_t>(data, data + size));
}
