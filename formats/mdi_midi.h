// Turning an MDI song into a one-track Standard MIDI file for the MT-32 and
// General MIDI backends, which cannot use the songs' AdLib instruments.
//
// The first track is converted: AdLib meta events are dropped, the track opens
// with a program and full channel volume per song channel (from a per-song
// table of MT-32 programs, optionally translated to General MIDI), and with
// remapping on the song's channels fold onto channels 1-6 and the percussion
// channel 9, each source channel playing one note at a time. The output keeps
// the input's "MThd" chunk as it was.
//
// Nothing throws for bad data: input that is not an MDI song comes back
// unchanged, and a damaged track is converted up to the damage.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "formats/bytes.h"

namespace quorlix::formats {

// The song id of an archive member name ("mort.mdi" is 0 ... "zul8.mdi" is 8),
// matched exactly and case-sensitively; -1 for any other name.
int mdi_track_id(const std::string& name);

// Channel key (source channel + 1) to MT-32 program, in key order; null for a
// song without programs.
const std::map<int, int>* roland_program_map(int id);

// The General MIDI program for an MT-32 program; programs without a
// counterpart in the table come back unchanged.
int mt32_to_gm(int program);

// Output channel for each source channel 0-15 of a song.
const std::array<std::uint8_t, 16>& channel_remap(int id);

// Appends a MIDI variable-length quantity; values of 2^28 or more are written
// as 2^28 - 1, the largest four bytes hold.
void write_vlq(Bytes& out, std::uint64_t value);

// `remap` folds the channels and drops aftertouch, control changes, channel
// pressure and pitch bends; `general_midi` translates the opening programs.
Bytes build_gm_midi(ByteSpan mdi, int track_id, bool remap, bool general_midi);

}  // namespace quorlix::formats
