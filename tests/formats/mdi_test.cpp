/*
 * Tests the parser that turns a song file into one flat list of events with absolute ticks. Most
 * tests build a track with the test writer, wrap it in a file, parse it and look at the fields of
 * the listed events. The stream's ok flag and its list go together: when a song fails, events
 * already read are thrown away. Which damage fails a song and which merely ends a track is the
 * main distinction to preserve.
 */
#include "formats/mdi.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/support/mdi_writer.h"
#include "tests/support/mutate.h"

namespace quorlix::formats {
namespace {

using test::mdi_file;
using test::MdiTrack;

MdiEventStream parse_one(const MdiTrack& track, std::uint16_t division = 96) {
    return parse_mdi_events(mdi_file(division, {track.bytes()}));
}

TEST(MdiHeader, RejectsShortOrForeignHeaders) {
    Bytes thirteen = mdi_file(96, {});
    thirteen.resize(13);
    Bytes short_header = mdi_file(96, {});
    // This is the low byte of the header length; 5 is less than the six bytes of format, track
    // count and division.
    short_header[7] = 5;
    Bytes riff = mdi_file(96, {});
    riff[0] = 'R', riff[1] = 'I', riff[2] = 'F', riff[3] = 'F';
    Bytes header_past_end = mdi_file(96, {});
    header_past_end[7] = 7;  // H = 7 needs 15 bytes, the file has 14
    for (const Bytes& bad : {thirteen, short_header, riff, header_past_end}) {
        const MdiEventStream s = parse_mdi_events(bad);
        EXPECT_FALSE(s.ok);
        EXPECT_EQ(s.ticks_per_quarter, 0);
        EXPECT_TRUE(s.events.empty());
    }
}

TEST(MdiHeader, NoTracksIsAnEmptySong) {
    // A header without tracks is valid, so ok, and not an empty list, tells a failed song from a
    // silent one.
    const MdiEventStream s = parse_mdi_events(mdi_file(480, {}));
    EXPECT_TRUE(s.ok);
    EXPECT_EQ(s.ticks_per_quarter, 480);
    EXPECT_TRUE(s.events.empty());
}

TEST(MdiHeader, LongerHeaderMovesTheFirstChunk) {
    MdiTrack t;
    t.note_on(0, 0, 60, 64);
    Bytes song = mdi_file(96, {t.bytes()});
    // The first chunk is looked for at 8 + header length, here 16, not at a fixed 14.
    song[7] = 8;  // two extra header bytes before "MTrk"
    song.insert(song.begin() + 14, {0xAA, 0xBB});
    const MdiEventStream s = parse_mdi_events(song);
    ASSERT_TRUE(s.ok);
    ASSERT_EQ(s.events.size(), 1U);
    EXPECT_EQ(s.events[0].data1, 60);
}

TEST(MdiHeader, MissingOrOverlongTrackChunksFailTheSong) {
    MdiTrack t;
    t.note_on(0, 0, 60, 64);
    Bytes wrong_id = mdi_file(96, {t.bytes()});
    wrong_id[14] = 'X';
    Bytes overlong = mdi_file(96, {t.bytes()});
    overlong[21] += 1;
    Bytes huge = mdi_file(96, {t.bytes()});
    // This length also covers overflow: 22 + 0xFFFFFFFF in 32 bits would wrap to 21 and seem to
    // fit.
    huge[18] = huge[19] = huge[20] = huge[21] = 0xFF;
    Bytes missing = mdi_file(96, {t.bytes()});
    missing[11] = 2;  // two tracks declared, one present
    for (const Bytes& bad : {wrong_id, overlong, huge, missing}) {
        const MdiEventStream s = parse_mdi_events(bad);
        EXPECT_FALSE(s.ok);
        EXPECT_TRUE(s.events.empty());
    }
}

TEST(MdiTrack, RunningStatusRepeatsTheLastChannelStatus) {
    MdiTrack t;
    t.raw({0x00, 0x90, 0x3C, 0x40, 0x10, 0x3E, 0x40});
    const MdiEventStream s = parse_one(t);
    ASSERT_TRUE(s.ok);
    ASSERT_EQ(s.events.size(), 2U);
    EXPECT_EQ(s.events[0].status, 0x90);
    EXPECT_EQ(s.events[0].data1, 0x3C);
    EXPECT_EQ(s.events[0].tick, 0);
    EXPECT_EQ(s.events[1].status, 0x90);
    EXPECT_EQ(s.events[1].data1, 0x3E);
    EXPECT_EQ(s.events[1].data2, 0x40);
    EXPECT_EQ(s.events[1].tick, 16);
    EXPECT_EQ(s.events[1].kind, kMdiChannelMessage);
    EXPECT_EQ(s.events[1].adlib_type, -1);
    EXPECT_EQ(s.events[1].channel, -1);
}

TEST(MdiTrack, OneByteMessagesAndSkippedEventsStillCountTheirDelta) {
    MdiTrack t;
    const std::uint8_t text[] = {'h', 'i'};
    const std::uint8_t sysex[] = {0x41, 0x10, 0xF7};
    // The text and sysex events are not listed, but their ticks count, so the last event is at 25.
    // Messages with one data byte get 0 as data2.
    t.program(5, 3, 17).meta(7, 0x01, text).sysex(11, sysex).raw({0x02, 0xD1, 0x33}).end_of_track(1);
    const MdiEventStream s = parse_one(t);
    ASSERT_TRUE(s.ok);
    ASSERT_EQ(s.events.size(), 2U);
    EXPECT_EQ(s.events[0].status, 0xC3);
    EXPECT_EQ(s.events[0].data1, 17);
    EXPECT_EQ(s.events[0].data2, 0);
    EXPECT_EQ(s.events[1].status, 0xD1);
    EXPECT_EQ(s.events[1].tick, 5 + 7 + 11 + 2);
}

TEST(MdiTrack, MetaEventClearsRunningStatus) {
    MdiTrack t;
    t.note_on(0, 0, 60, 64).raw({0x00, 0x3E, 0x40});
    EXPECT_TRUE(parse_one(t).ok);
    // The same track grows here. Bytes like those accepted above now fail because the meta event
    // cleared the status, which also shows that reading goes on after an end-of-track event.
    t.end_of_track(0).raw({0x00, 0x3E, 0x40});
    const MdiEventStream s = parse_one(t);
    EXPECT_FALSE(s.ok);
    EXPECT_TRUE(s.events.empty());
}

TEST(MdiTrack, TempoNeedsExactlyThreeBytes) {
    MdiTrack t;
    const std::uint8_t four[] = {0x07, 0xA1, 0x20, 0x00};
    // 07 A1 20 is 500000 microseconds per quarter note. The four-byte tempo is passed over without
    // failing the song.
    t.raw({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}).meta(3, 0x51, four);
    const MdiEventStream s = parse_one(t);
    ASSERT_TRUE(s.ok);
    ASSERT_EQ(s.events.size(), 1U);
    EXPECT_EQ(s.events[0].kind, kMdiTempo);
    EXPECT_EQ(s.events[0].tempo, 500000U);
    EXPECT_EQ(s.events[0].status, 0);
}

TEST(MdiTrack, AdlibInstrumentDecodesBothOperators) {
    // Values are cut to their field width: 0xFF becomes 3 in the first field and 63 in the ninth,
    // and 0x1E becomes 14. The flag bytes 2 and 3 both become 1, and the thirteenth byte is
    // inverted, 1 to 0 here and 0 to 1 in the carrier. The arguments 0x07 and 0x02 end up in the
    // last fields as 3 and 2.
    test::OplOperatorBytes mod{0xFF, 0x13, 0x0F, 0x1E, 0x2D, 7, 0x3C, 0x4B, 0xFF, 1, 2, 3, 1};
    test::OplOperatorBytes car{1, 2, 3, 4, 5, 0, 6, 7, 8, 0, 0, 0, 0};
    MdiTrack t;
    t.meta(4, 0x7F, test::adlib_instrument_data(5, mod, car, 0x07, 0x02));
    const MdiEventStream s = parse_one(t);
    ASSERT_TRUE(s.ok);
    ASSERT_EQ(s.events.size(), 1U);
    const MdiStreamEvent& e = s.events[0];
    EXPECT_EQ(e.kind, kMdiAdlib);
    EXPECT_EQ(e.tick, 4);
    EXPECT_EQ(e.adlib_type, 1);
    EXPECT_EQ(e.channel, 5);
    EXPECT_TRUE(e.has_instrument);
    const MdiOplOperatorState want_mod{3, 3, 7, 14, 13, 1, 12, 11, 63, 1, 1, 1, 0, 3};
    const MdiOplOperatorState want_car{1, 2, 3, 4, 5, 0, 6, 7, 8, 0, 0, 0, 1, 2};
    EXPECT_EQ(e.modulator, want_mod);
    EXPECT_EQ(e.carrier, want_car);
}

TEST(MdiTrack, IncompleteOrOtherAdlibEventsAreListedWithoutPayload) {
    // An AdLib event is listed even when its data cannot be used. One byte too many leaves value
    // at 0, four bytes are too few for a type, which stays -1, and an instrument one byte short
    // gets neither channel nor operators. Type 9 is kept as a number, but its 5 is not taken as a
    // value.
    Bytes seven = test::adlib_value_data(2, 9);
    seven.push_back(0);
    Bytes instrument_short = test::adlib_instrument_data(1, {}, {});
    instrument_short.pop_back();
    MdiTrack t;
    t.meta(0, 0x7F, seven)
        .adlib_value(0, 3, 42)
        .meta(0, 0x7F, Bytes{0, 0, 0x3F, 0})
        .meta(0, 0x7F, instrument_short)
        .meta(0, 0x7F, test::adlib_value_data(9, 5));
    const MdiEventStream s = parse_one(t);
    ASSERT_TRUE(s.ok);
    ASSERT_EQ(s.events.size(), 5U);
    EXPECT_EQ(s.events[0].adlib_type, 2);
    EXPECT_EQ(s.events[0].value, 0);
    EXPECT_EQ(s.events[1].adlib_type, 3);
    EXPECT_EQ(s.events[1].value, 42);
    EXPECT_EQ(s.events[2].adlib_type, -1);
    EXPECT_EQ(s.events[3].adlib_type, 1);
    EXPECT_FALSE(s.events[3].has_instrument);
    EXPECT_EQ(s.events[3].channel, -1);
    EXPECT_EQ(s.events[4].adlib_type, 9);
    EXPECT_EQ(s.events[4].value, 0);
}

TEST(MdiTrack, BadStatusesAndCutMessagesFailTheSong) {
    const std::vector<std::vector<std::uint8_t>> bad_tracks = {
        {0x00, 0xF8},        // real-time status
        {0x00, 0xF1, 0x00},  // other system status
        {0x00, 0x3C, 0x40},  // data byte without a running status
        {0x00, 0x90, 0x3C},  // note cut after one data byte
        {0x00, 0xC0},        // program change without its data byte
        {0x00, 0xFF},        // meta without a type
    };
    const std::uint8_t text[] = {'x'};
    for (const auto& raw : bad_tracks) {
        MdiTrack t;
        // The leading note is valid, so the empty list below shows that events already read are
        // discarded.
        t.note_on(0, 0, 60, 64).meta(0, 0x01, text).raw(raw);  // the meta clears the running status
        const MdiEventStream s = parse_one(t);
        EXPECT_FALSE(s.ok) << "first bad byte " << int(raw[1]);
        EXPECT_TRUE(s.events.empty());
    }
}

TEST(MdiTrack, TrackEndingInsideDeltaOrDataIsRead) {
    // Unlike a cut channel message, these cuts just end the track and keep the note before them.
    // The count 0x20, for instance, promises 32 bytes and one is there.
    const std::vector<std::vector<std::uint8_t>> cut_tracks = {
        {0x81},                         // inside a delta
        {0x05},                         // right after a delta
        {0x00, 0xF0, 0x10, 0x01},       // inside a system-exclusive body
        {0x00, 0xFF, 0x01, 0x20, 'a'},  // inside a meta body
        {0x00, 0xFF, 0x01, 0x81},       // inside a meta count
    };
    for (const auto& raw : cut_tracks) {
        MdiTrack t;
        t.note_on(0, 0, 60, 64).raw(raw);
        const MdiEventStream s = parse_one(t);
        EXPECT_TRUE(s.ok);
        EXPECT_EQ(s.events.size(), 1U);
    }
}

TEST(MdiTrack, SecondTrackFollowsTheFirstWithItsOwnTicks) {
    // Tracks are listed one after the other, not merged by time: the ticks come out as 10, 30, 5,
    // since each track starts from 0.
    MdiTrack a;
    a.note_on(10, 0, 60, 64).note_off(20, 0, 60);
    MdiTrack b;
    b.note_on(5, 1, 40, 64);
    const MdiEventStream s = parse_mdi_events(mdi_file(96, {a.bytes(), b.bytes()}));
    ASSERT_TRUE(s.ok);
    ASSERT_EQ(s.events.size(), 3U);
    EXPECT_EQ(s.events[1].tick, 30);
    EXPECT_EQ(s.events[2].tick, 5);
    EXPECT_EQ(s.events[2].status, 0x91);
}

// Damaged songs can sum delta times past the signed 32-bit range; the tick
// stays at the largest value instead of overflowing.
TEST(MdiTrack, HugeDeltasSaturateTheTick) {
    MdiTrack t;
    // Eight deltas of 268435455 sum to 2147483640, seven below the 32-bit limit, so the ninth is
    // the first to saturate.
    for (int i = 0; i < 10; ++i) t.note_on(0x0FFFFFFF, 0, 60, 64);
    // The delta runs to six bytes where MIDI allows four. It must be read up to 0x7F, the first
    // byte without the top bit, or the note behind it would be misread.
    t.raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 0x3C, 0x40});  // overlong delta
    const MdiEventStream s = parse_one(t);
    ASSERT_TRUE(s.ok);
    ASSERT_EQ(s.events.size(), 11U);
    EXPECT_EQ(s.events[7].tick, 8 * 0x0FFFFFFF);
    EXPECT_EQ(s.events[8].tick, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(s.events[10].tick, std::numeric_limits<std::int32_t>::max());
}

TEST(MdiTrack, RangeOutsideTheDataIsAnError) {
    const Bytes data{0x00, 0x90, 0x3C, 0x40};
    // The three calls share this stream; the final count of 1 shows that the refused ranges left
    // nothing in it.
    MdiEventStream s;
    EXPECT_FALSE(parse_mdi_track(data, 0, 5, s));
    EXPECT_FALSE(parse_mdi_track(data, 3, 2, s));
    EXPECT_TRUE(parse_mdi_track(data, 0, 4, s));
    EXPECT_EQ(s.events.size(), 1U);
}

TEST(MdiDamage, DemoSongParsesAndSurvivesDamage) {
    const Bytes song = test::demo_mdi_song();
    const MdiEventStream s = parse_mdi_events(song);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.ticks_per_quarter, 96);
    EXPECT_GT(s.events.size(), 20U);
    test::for_each_damaged(song, [](const Bytes& bytes) {
        const MdiEventStream d = parse_mdi_events(bytes);
        // A damaged song may still parse, so the rule checked is that a failed one hands out no
        // events.
        if (!d.ok) {
            EXPECT_TRUE(d.events.empty());
        }
    });
}

}  // namespace
}  // namespace quorlix::formats
