/*
 * Feeds hand-built Standard MIDI Files to the sequencer's loader and compares the events and
 * playback state it leaves. Most inputs sit in a table that gives the raw track bytes beside the
 * expected result, including files that must be refused. Two further tests cover the limit on the
 * number of events and systematically damaged copies of a valid file.
 */
#include "presentation/audio/midi_sequencer.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "tests/support/byte_writer.h"
#include "tests/support/mutate.h"

namespace quorlix::presentation {
namespace {

using test::Bytes;
using test::ByteWriter;
using Msg = std::tuple<std::uint32_t, int, int, int, int>;  // tick, status, data1, data2, tempo

// Writes the 14-byte header and one chunk per track, with the track bytes copied as given and no
// end-of-track event added. The format is 1 for several tracks and 0 otherwise. Only the first
// chunk's tag can be replaced.
Bytes smf(std::uint16_t division, const std::vector<Bytes>& tracks, const char* first_chunk = "MTrk") {
    ByteWriter w;
    w.text("MThd").u32be(6).u16be(tracks.size() > 1 ? 1 : 0).u16be(static_cast<std::uint32_t>(tracks.size()));
    w.u16be(division);
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        w.text(i == 0 ? first_chunk : "MTrk")
            .u32be(static_cast<std::uint32_t>(tracks[i].size()))
            .bytes(tracks[i]);
    }
    return w.take();
}

std::vector<Msg> messages(const MidiSequencer& s) {
    std::vector<Msg> out;
    for (const MidiEventMsg& e : s.events) out.emplace_back(e.tick, e.status, e.data1, e.data2, e.tempo);
    return out;
}

// The last two fields are where playback begins: the tick of the first event and the tempo in
// microseconds per quarter note.
struct SmfCase {
    const char* name;
    Bytes data;
    bool loads;
    int division;
    std::vector<Msg> events;
    std::uint32_t start_tick;
    int start_tempo;
};

std::vector<SmfCase> smf_cases() {
    const Bytes note{0x00, 0x90, 0x3C, 0x40};
    std::vector<SmfCase> c;
    c.push_back({"division 0 plays at 96", smf(0, {note}), true, 96, {{0, 0x90, 0x3C, 0x40, 0}}, 0, 500000});
    // The load fails, yet the division of 120 has already been read from the header and stays set.
    c.push_back({"first chunk not a track", smf(120, {note}, "XTrk"), false, 120, {}, 0, 500000});
    c.push_back({"second track ignored",
                 smf(96, {note, {0x00, 0x91, 0x40, 0x40}}),
                 true,
                 96,
                 {{0, 0x90, 0x3C, 0x40, 0}},
                 0,
                 500000});
    // Status 0x90 survives both the text event and the sysex. The deltas 0x10 and 0x20 add up to
    // ticks 16 and 48, and the last note keeps its velocity 0 as a note on.
    c.push_back({"running status across meta and sysex",
                 smf(96, {{0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x01, 0x02, 'h',  'i', 0x10,
                           0x3E, 0x41, 0x00, 0xF0, 0x02, 0x7E, 0xF7, 0x20, 0x40, 0x00}}),
                 true,
                 96,
                 {{0, 0x90, 0x3C, 0x40, 0}, {16, 0x90, 0x3E, 0x41, 0}, {48, 0x90, 0x40, 0x00, 0}},
                 0,
                 500000});
    // The bytes 04 93 E0 are 300000, which sits at tick 0 and so becomes the start tempo; 07 A1 20
    // is 500000 at tick 96 and stays an ordinary event.
    c.push_back({"tempo at tick 0 is the start tempo",
                 smf(96, {{0x00, 0xFF, 0x51, 0x03, 0x04, 0x93, 0xE0, 0x00, 0x90, 0x3C, 0x40, 0x60, 0xFF, 0x51,
                           0x03, 0x07, 0xA1, 0x20}}),
                 true,
                 96,
                 {{0, 0, 0, 0, 300000}, {0, 0x90, 0x3C, 0x40, 0}, {96, 0, 0, 0, 500000}},
                 0,
                 300000});
    // The delta 0x83 0x60 is 3 * 128 + 96 = 480. Playback starts at that tick, so the leading
    // silence is skipped.
    c.push_back({"first event late",
                 smf(96, {{0x83, 0x60, 0x90, 0x3C, 0x40}}),
                 true,
                 96,
                 {{480, 0x90, 0x3C, 0x40, 0}},
                 480,
                 500000});
    c.push_back({"truncated event keeps earlier ones",
                 smf(96, {{0x00, 0x90, 0x3C, 0x40, 0x00, 0x80, 0x3C}}),
                 true,
                 96,
                 {{0, 0x90, 0x3C, 0x40, 0}},
                 0,
                 500000});
    // A data byte with no status before it ends the track, and a song left without events does not
    // load.
    c.push_back({"running status with none set", smf(96, {{0x00, 0x3C, 0x40}}), false, 96, {}, 0, 500000});
    c.push_back({"program change and pressure take one byte",
                 smf(96, {{0x00, 0xC5, 0x0A, 0x00, 0xD5, 0x30, 0x00, 0xE5, 0x00, 0x40}}),
                 true,
                 96,
                 {{0, 0xC5, 0x0A, 0, 0}, {0, 0xD5, 0x30, 0, 0}, {0, 0xE5, 0x00, 0x40, 0}},
                 0,
                 500000});
    c.push_back({"tempo 0 is dropped",
                 smf(96, {{0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x00, 0x00, 0x90, 0x3C, 0x40}}),
                 true,
                 96,
                 {{0, 0x90, 0x3C, 0x40, 0}},
                 0,
                 500000});
    Bytes huge_header = smf(96, {note});
    // Bytes 4 to 7 hold the header length, so it becomes 0xFFFFFF06 and the track would lie far
    // beyond the data.
    huge_header[4] = huge_header[5] = huge_header[6] = 0xFF;
    c.push_back({"header length near 4 GB", huge_header, false, 96, {}, 0, 500000});
    Bytes huge_track = smf(96, {note});
    // Bytes 18 to 21 hold the track length, after the 14-byte header and the 4-byte tag. The
    // reader stops at the end of the data instead and keeps the note.
    huge_track[18] = huge_track[19] = huge_track[20] = huge_track[21] = 0xFF;
    c.push_back(
        {"track length beyond the data", huge_track, true, 96, {{0, 0x90, 0x3C, 0x40, 0}}, 0, 500000});
    c.push_back({"too short", Bytes{'M', 'T', 'h', 'd'}, false, 96, {}, 0, 500000});
    return c;
}

TEST(MidiSequencer, ReadsTheByteTable) {
    for (const SmfCase& c : smf_cases()) {
        SCOPED_TRACE(c.name);
        MidiSequencer s;
        // Stale values from an earlier song: load must reset them, even when it refuses the file.
        s.next = 5;
        s.carried = 3;
        EXPECT_EQ(s.load(c.data), c.loads);
        EXPECT_EQ(s.division, c.division);
        EXPECT_EQ(messages(s), c.events);
        EXPECT_EQ(s.start_tick, c.start_tick);
        EXPECT_EQ(s.tick, c.start_tick);
        EXPECT_EQ(s.start_tempo, c.start_tempo);
        EXPECT_EQ(s.tempo, c.start_tempo);
        EXPECT_EQ(s.next, 0U);
        EXPECT_EQ(s.carried, 0.0);
    }
}

TEST(MidiSequencer, KeepsTheFirstMillionEvents) {
    Bytes track{0x00, 0x90, 0x3C, 0x40};
    // Each repeat is a running-status note one tick later, so event number k, counted from 0, lies
    // at tick k. The list is 5 events longer than the limit.
    for (std::size_t i = 1; i < kMidiMaxEvents + 5; ++i) track.insert(track.end(), {0x01, 0x3C, 0x40});
    MidiSequencer s;
    ASSERT_TRUE(s.load(smf(96, {track})));
    ASSERT_EQ(s.events.size(), kMidiMaxEvents);
    EXPECT_EQ(s.events.back().tick, kMidiMaxEvents - 1);
}

TEST(MidiSequencer, DamagedFilesOnlyShortenTheSong) {
    // Holds a tempo, a program change, a note, a running-status note, a sysex, a pitch bend and an
    // end of track, so damage can hit each of these kinds.
    const Bytes valid =
        smf(96, {{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xC0, 0x05, 0x00, 0x90, 0x3C, 0x40, 0x60,
                  0x3C, 0x00, 0x00, 0xF0, 0x01, 0xF7, 0x10, 0xE0, 0x00, 0x40, 0x00, 0xFF, 0x2F, 0x00}});
    MidiSequencer whole;
    ASSERT_TRUE(whole.load(valid));
    test::for_each_damaged(valid, [](const Bytes& damaged) {
        MidiSequencer s;
        const bool ok = s.load(damaged);
        // Load succeeds exactly when it kept at least one event; a tempo event has status 0 and
        // the others a real status byte.
        EXPECT_EQ(ok, !s.events.empty());
        for (const MidiEventMsg& e : s.events) EXPECT_TRUE(e.is_tempo() ? e.status == 0 : e.status >= 0x80);
    });
}

}  // namespace
}  // namespace quorlix::presentation
