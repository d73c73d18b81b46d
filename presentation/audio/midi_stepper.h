// Steps a loaded MIDI sequence through one block of time. The mixer counts in
// output frames (units per second = its rate), the host-MIDI thread in
// milliseconds (1000); the rule is the same: every event due within the block
// is sent at once, the time already waited toward the next event is carried,
// and at the song's end All Notes Off goes to the 16 channels before the song
// starts over from its start tick and start tempo.
#pragma once

#include <cstdint>
#include <functional>

#include "presentation/audio/midi_sequencer.h"

namespace quorlix::presentation {

using MidiSend = std::function<void(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)>;

// Time per MIDI tick at the sequence's current tempo and division.
double midi_units_per_tick(const MidiSequencer& seq, double units_per_second);

// Sends (0xB0 + c, 123, 0) for c = 0..15 in order.
void midi_all_notes_off(const MidiSend& send);

// One block of `budget` units. Does nothing for an empty sequence or a
// budget of 0 or less. A pass through the song that holds less than one unit
// of time ends the block at the song's end, so a song whose events have no
// time between them is played once per block instead of spinning.
void step_midi_sequence(MidiSequencer& seq, double budget, double units_per_second, const MidiSend& send);

}  // namespace quorlix::presentation
