// MDI songs: Standard MIDI chunks whose tracks also carry AdLib meta events.
//
// File layout (big-endian):
//   offset  size  field
//   0       4     "MThd"
//   4       4     header length H (at least 6)
//   8       2     format (not read)
//   10      2     number of track chunks N
//   12      2     division: ticks per quarter note
//   8 + H   ...   N chunks: "MTrk", 4-byte length L, L bytes of events
//
// AdLib meta event: FF 7F <count> <data>, data bytes 0-2 a manufacturer id,
// bytes 3-4 the AdLib event type T (big-endian):
//   T  length  rest
//   1  34      5 channel, 6-18 modulator, 19-31 carrier, 32/33 waveforms
//   2  6       5 a one-byte value
//   3  6       5 a one-byte value
// The 13 operator bytes in file order: key-scale level, frequency multiple,
// feedback, attack, sustain level, sustaining, decay, release, output level,
// amplitude modulation, vibrato, key-scale rate, FM.
//
// Parsing never throws for bad data: a broken song comes back with `ok` false
// and no events, which the OPL player treats as silence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/bytes.h"

namespace quorlix::formats {

// One operator of an AdLib instrument, each value cut to its register width.
struct MdiOplOperatorState {
    std::uint8_t ksl = 0;
    std::uint8_t multiple = 0;
    std::uint8_t feedback = 0;
    std::uint8_t attack = 0;
    std::uint8_t sustain = 0;
    std::uint8_t sustaining = 0;
    std::uint8_t decay = 0;
    std::uint8_t release = 0;
    std::uint8_t total_level = 0;
    std::uint8_t am = 0;
    std::uint8_t vibrato = 0;
    std::uint8_t ksr = 0;
    std::uint8_t connection = 0;  // 1 = additive synthesis (the file's FM byte was 0)
    std::uint8_t waveform = 0;

    bool operator==(const MdiOplOperatorState&) const = default;
};

// Values of `MdiStreamEvent::kind`.
inline constexpr std::uint8_t kMdiChannelMessage = 0;
inline constexpr std::uint8_t kMdiTempo = 1;
inline constexpr std::uint8_t kMdiAdlib = 2;

struct MdiStreamEvent {
    std::int32_t tick = 0;  // absolute within its track
    std::uint8_t kind = kMdiChannelMessage;
    std::uint8_t status = 0;  // channel messages: the status, running status filled in
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;        // 0 for one-byte messages
    std::uint32_t tempo = 0;       // tempo events: microseconds per quarter note
    std::int32_t adlib_type = -1;  // AdLib events: T, or -1 when the data is shorter than 5 bytes
    std::int32_t channel = -1;     // the instrument's channel of a complete T = 1 event
    std::int32_t value = 0;        // byte 5 of a complete T = 2 or 3 event
    bool has_instrument = false;   // a complete T = 1 event: the operators below are set
    MdiOplOperatorState modulator;
    MdiOplOperatorState carrier;
};

struct MdiEventStream {
    bool ok = false;
    std::int32_t ticks_per_quarter = 0;
    // Every track's events, the first track's in file order, then the second's;
    // not merged by time, each track's ticks counted from 0.
    std::vector<MdiStreamEvent> events;
};

MdiEventStream parse_mdi_events(ByteSpan data);

// Reads the events in data[pos, end) and appends them to `out`. True when the
// track was read to its end (a track cut inside a delta time or inside the data
// of a system-exclusive or meta event counts as read); false on a structural
// error, leaving the events read before it appended. A range outside `data` is
// a structural error.
bool parse_mdi_track(ByteSpan data, std::size_t pos, std::size_t end, MdiEventStream& out);

}  // namespace quorlix::formats
