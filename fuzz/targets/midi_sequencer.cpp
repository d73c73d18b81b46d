/*
 * Loads each input into its own new sequencer, without playing it; no exception is caught.
 */
#include "presentation/audio/midi_sequencer.h"

#include "fuzz/fuzz_target.h"

QUORLIX_FUZZ_TARGET(midi_sequencer) {
    quorlix::presentation::MidiSequencer sequencer;
    sequencer.load({data, size});
}
