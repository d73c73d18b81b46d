// One Standard MIDI song as a flat list of timed short messages, and where its
// playback stands. The mixer steps it in output frames, the host-MIDI thread in
// milliseconds; both send due events, retune on tempo changes and loop the song
// from its start tick and start tempo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/bytes.h"

namespace quorlix::presentation {

struct MidiEventMsg {
    std::uint32_t tick = 0;   // absolute, from the start of the track
    std::uint8_t status = 0;  // 0x80..0xEF, or 0 for a tempo change
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;  // 0 for one-data-byte messages and tempo changes
    int tempo = 0;           // microseconds per quarter note; never 0 for a tempo change

    bool is_tempo() const { return tempo != 0; }
};

inline constexpr int kMidiDefaultDivision = 96;
inline constexpr int kMidiDefaultTempo = 500000;
// The event list never grows beyond this.
inline constexpr std::size_t kMidiMaxEvents = 0x100000;

struct MidiSequencer {
    std::vector<MidiEventMsg> events;
    int division = kMidiDefaultDivision;  // ticks per quarter note
    std::size_t next = 0;
    std::uint32_t tick = 0;  // of the last event played; after loading, the first event's
    int tempo = kMidiDefaultTempo;
    int start_tempo = kMidiDefaultTempo;
    std::uint32_t start_tick = 0;
    double carried = 0;  // time already waited toward the next event, in the stepper's unit
    // Time the steppers have counted since the song last started over; a pass
    // that holds no time ends the stepper's block instead of looping for ever.
    double pass_time = 0;

    // Reads the first track after the header. True when at least one event was
    // read; a malformed event ends the song there, keeping what came before.
    bool load(formats::ByteSpan data);
};

}  // namespace quorlix::presentation
