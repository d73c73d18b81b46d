/*
 * Tests build_gm_midi, which rewrites the first track of a song, and the tables it draws on. The
 * song id picks the opening programs and the channel table; the two flags switch channel remapping
 * and program translation on separately. Expected tracks are put together byte by byte from the
 * opening, the converted events and the closing event, so deltas are checked along with messages.
 * Later tests compare the tables in full, damage a song, and let mido read a converted file where
 * it is installed.
 */
#include "formats/mdi_midi.h"

#include <gtest/gtest.h>

#include "prepare/game_files.h"

#include <array>
#include <map>
#include <sstream>
#include <string>

#include "formats/mdi.h"
#include "tests/support/external_tool.h"
#include "tests/support/mdi_writer.h"
#include "tests/support/mutate.h"
#include "tests/support/temp_dir.h"

namespace quorlix::formats {
namespace {

using test::mdi_file;
using test::MdiTrack;

// A song id selects a program table and a channel table. kNoSong has no program table, so no
// opening events are written, and it gets the default channels.
constexpr int kMort = 0;
constexpr int kRocky = 4;
constexpr int kNoSong = -1;

// The converted track's bytes after "MThd" (14 bytes here) and the "MTrk" header.
Bytes track_of(const Bytes& midi) {
    EXPECT_GE(midi.size(), 22U);
    return Bytes(midi.begin() + 22, midi.end());
}

// The opening bytes for (channel, program) pairs.
Bytes opening(std::initializer_list<std::pair<int, int>> programs) {
    Bytes out;
    for (auto [o, p] : programs) {
        // The pair (1, 19) becomes 00 C1 13 00 B1 07 7F: a program change, then controller 7, the
        // channel volume, at 127, both with delta 0.
        out.insert(out.end(), {0x00, static_cast<std::uint8_t>(0xC0 | o), static_cast<std::uint8_t>(p), 0x00,
                               static_cast<std::uint8_t>(0xB0 | o), 7, 127});
    }
    return out;
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Bytes kEnd{0x00, 0xFF, 0x2F, 0x00};

// Input that cannot be converted is handed back as it came. The four cases stop at different
// points: too few bytes for the header, a wrong file id, a wrong chunk id, and no chunk after the
// header.
TEST(MdiMidi, ForeignInputComesBackUnchanged) {
    MdiTrack t;
    t.note_on(0, 0, 60, 64);
    Bytes thirteen = mdi_file(96, {t.bytes()});
    thirteen.resize(13);
    Bytes riff = mdi_file(96, {t.bytes()});
    riff[0] = 'R';
    Bytes not_track = mdi_file(96, {t.bytes()});
    not_track[14] = 'X';
    Bytes header_only = mdi_file(96, {});
    for (const Bytes& in : {thirteen, riff, not_track, header_only}) {
        EXPECT_EQ(build_gm_midi(in, kMort, true, true), in);
    }
}

TEST(MdiMidi, OpeningProgramsFollowTheSongTable) {
    MdiTrack t;
    t.end_of_track(0);
    const Bytes song = mdi_file(96, {t.bytes()});
    const Bytes gm = build_gm_midi(song, kMort, true, true);
    EXPECT_TRUE(std::equal(song.begin(), song.begin() + 14, gm.begin()));
    // Table key k stands for channel k - 1, which then goes through channel_remap. For key 1 the
    // table gives program 14, mt32_to_gm makes it 19 and channel 0 becomes 1, hence {1, 19}. Key
    // 10 stays on channel 9.
    EXPECT_EQ(track_of(gm), concat(opening({{1, 19}, {2, 52}, {3, 88}, {4, 43}, {5, 75}, {9, 0}}), kEnd));
    EXPECT_EQ(track_of(build_gm_midi(song, kMort, true, false)),
              concat(opening({{1, 14}, {2, 34}, {3, 32}, {4, 56}, {5, 77}, {9, 0}}), kEnd));
    // Without remapping key k opens channel k - 1.
    EXPECT_EQ(track_of(build_gm_midi(song, kMort, false, false)),
              concat(opening({{0, 14}, {1, 34}, {2, 32}, {3, 56}, {4, 77}, {9, 0}}), kEnd));
    // Song 4 folds channels 3, 4 and 5 onto 4: its programs 95 and then 122 land there.
    EXPECT_EQ(track_of(build_gm_midi(song, kRocky, true, false)),
              concat(opening({{1, 30}, {2, 78}, {3, 15}, {4, 95}, {4, 122}, {9, 0}}), kEnd));
    EXPECT_EQ(track_of(build_gm_midi(song, kNoSong, true, true)), kEnd);
}

TEST(MdiMidi, RemapFoldsChannelsAndKeepsOneNotePerChannel) {
    // A source channel sounds one note at a time, so a new note first writes a note-off for the
    // old one. Events that produce no output add their delta to the next one that does, which
    // keeps later notes in time.
    MdiTrack t;
    t.note_on(0, 7, 36, 100)     // channel 7 plays on 9
        .note_on(10, 0, 60, 90)  // channel 0 plays on 1
        .note_on(5, 0, 62, 80)   // second note ends the first at its time
        .note_off(5, 0, 0, 70)   // note 0: ends the sounding 62
        .note_off(5, 3, 0)       // silent channel: nothing, delta carries
        .note_on(5, 4, 50, 60)   // song 4: channel 4 plays on 4
        .note_on(5, 4, 50, 0)    // velocity 0 ends the sounding note
        .note_on(5, 4, 55, 0);   // ... and on a silent channel writes nothing
    t.end_of_track(3);
    const Bytes midi = build_gm_midi(mdi_file(96, {t.bytes()}), kRocky, true, true);
    // Programs 30, 78, 15, 95 and 122 become 39, 65, 21, 61 and 55. The last two both go to
    // channel 4, so their order decides which stays in force.
    const Bytes want = concat(opening({{1, 39}, {2, 65}, {3, 21}, {4, 61}, {4, 55}, {9, 0}}),
                              Bytes{0,  0x99, 36,   100,                   // note on, channel 9
                                    10, 0x91, 60,   90,                    //
                                    5,  0x81, 60,   0,   0, 0x91, 62, 80,  // note off first, then note on
                                    5,  0x81, 62,   70,                    // release velocity kept
                                    10, 0x94, 50,   60,                    // 5 + 5 carried
                                    5,  0x84, 50,   0,                     //
                                    8,  0xFF, 0x2F, 0x00});                // 5 + 3 carried, no second end
    EXPECT_EQ(track_of(midi), want);
}

TEST(MdiMidi, RemapDropsControllersBendsAndAdlibEvents) {
    MdiTrack t;
    t.control(4, 1, 7, 90)
        .pitch_bend(4, 1, 0, 64)
        .adlib_instrument(4, 1, {}, {})
        .raw({0x04, 0xA1, 60, 10, 0x04, 0xD1, 33})  // aftertouch and channel pressure
        .program(4, 1, 30)                          // kept, untranslated
        .tempo(1, 600000)
        .note_on(2, 1, 40, 50);
    const Bytes song = mdi_file(96, {t.bytes()});
    // Five dropped events and the kept program change wait 4 ticks each, so the first delta is 6 *
    // 4 = 24. Program 30 stays 30 even with translation on, since only the opening programs are
    // translated. The tempo 600000 is 09 27 C0.
    const Bytes want_remap = {24, 0xC2, 30, 1, 0xFF, 0x51, 3, 0x09, 0x27, 0xC0, 2, 0x92, 40, 50};
    EXPECT_EQ(track_of(build_gm_midi(song, kNoSong, true, true)), concat(want_remap, kEnd));

    // Without remapping everything but the AdLib event stays on its channel.
    const Bytes want_plain = {4, 0xB1, 7,  90, 4,    0xE1, 0, 64,   8,    0xA1, 60, 10,   4,  0xD1, 33,
                              4, 0xC1, 30, 1,  0xFF, 0x51, 3, 0x09, 0x27, 0xC0, 2,  0x91, 40, 50};
    EXPECT_EQ(track_of(build_gm_midi(song, kNoSong, false, true)), concat(want_plain, kEnd));
}

TEST(MdiMidi, RunningStatusSystemEventsAndCutTracks) {
    MdiTrack t;
    const std::uint8_t sysex[] = {0x41, 0x10, 0xF7};
    // The sysex leaves no output, so 3 + 2 gives delta 5. The data bytes 3C 00 reuse status 0x92,
    // and velocity 0 turns them into a note-off on channel 3, where channel 2 plays.
    t.note_on(0, 2, 60, 64).sysex(3, sysex).raw({0x02, 0x3C, 0x00});  // running status survives sysex
    // The incomplete message ends the conversion and its delta of 1 is dropped, so the closing
    // event has delta 0.
    t.raw({0x01, 0x90, 0x40});                                        // cut inside a message
    const Bytes midi = build_gm_midi(mdi_file(96, {t.bytes()}), kNoSong, true, false);
    EXPECT_EQ(track_of(midi), concat(Bytes{0, 0x93, 60, 64, 5, 0x83, 60, 0}, kEnd));

    MdiTrack no_status;
    // The data byte without a status stops the track, and the complete note after it is not
    // converted.
    no_status.raw({0x00, 0x3C, 0x40, 0x00, 0x90, 0x3C, 0x40});
    EXPECT_EQ(track_of(build_gm_midi(mdi_file(96, {no_status.bytes()}), kNoSong, true, false)), kEnd);

    // A declared track length past the file end is cut at the file end.
    Bytes overlong = mdi_file(96, {MdiTrack().note_on(0, 0, 60, 1).bytes()});
    // This is the low byte of the track length, now 255. build_gm_midi reads what is there,
    // whereas parse_mdi_events fails a song with such a chunk.
    overlong[21] = 0xFF;
    EXPECT_EQ(track_of(build_gm_midi(overlong, kNoSong, true, false)), concat(Bytes{0, 0x91, 60, 1}, kEnd));
}

TEST(MdiMidi, OnlyTheFirstTrackIsConvertedAndTheHeaderKept) {
    MdiTrack a;
    a.note_on(0, 0, 60, 64).end_of_track(10);
    MdiTrack b;
    b.note_on(0, 1, 50, 64);
    Bytes song = mdi_file(240, {a.bytes(), b.bytes()});
    const Bytes midi = build_gm_midi(song, kNoSong, true, false);
    EXPECT_TRUE(std::equal(song.begin(), song.begin() + 14, midi.begin()));
    // The source's own end event keeps its delta of 10 and is not followed by a second one. The
    // length field is rewritten to match, here 8.
    const Bytes track = {0, 0x91, 60, 64, 10, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(track_of(midi), track);
    EXPECT_EQ(midi[21], track.size());
}

TEST(MdiMidi, VariableLengthQuantities) {
    struct Case {
        std::uint64_t value;
        Bytes bytes;
    };
    // Each byte carries 7 bits, highest group first, with the top bit set on all but the last: 128
    // is 1 * 128 + 0, so 81 00. Four bytes hold at most 2^28 - 1, and larger values are written as
    // that maximum.
    const Case cases[] = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x81, 0x00}},
        {0x3FFF, {0xFF, 0x7F}},
        {(1U << 28) - 1, {0xFF, 0xFF, 0xFF, 0x7F}},
        {1U << 28, {0xFF, 0xFF, 0xFF, 0x7F}},
        {0xFFFFFFFFFFULL, {0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const Case& c : cases) {
        Bytes out{0xAA};
        write_vlq(out, c.value);
        EXPECT_EQ(out, concat(Bytes{0xAA}, c.bytes)) << c.value;
    }
}

TEST(MdiMidi, SongTables) {
    // The lookup is exact: upper case or a missing extension gives -1. Two names may share an id,
    // as the bonus songs do.
    const std::pair<const char*, int> names[] = {{"mort.mdi", 0},  {"bonus.mdi", 1}, {"bonusbuz.mdi", 1},
                                                 {"zul1.mdi", 2},  {"zul6.mdi", 3},  {"rocky.mdi", 4},
                                                 {"boy16.mdi", 5}, {"intro.mdi", 6}, {"fin.mdi", 7},
                                                 {"zul8.mdi", 8},  {"MORT.MDI", -1}, {"mort", -1},
                                                 {"", -1}};
    for (auto [name, id] : names) EXPECT_EQ(mdi_track_id(name), id) << name;
    for (int id = 0; id <= 8; ++id) {
        const std::map<int, int>* map = roland_program_map(id);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->at(10), 0);
    }
    EXPECT_EQ(roland_program_map(9), nullptr);
    EXPECT_EQ(roland_program_map(-1), nullptr);
    EXPECT_EQ(roland_program_map(0)->count(6), 0U);
    EXPECT_EQ(mt32_to_gm(7), 3);
    EXPECT_EQ(mt32_to_gm(122), 55);
    EXPECT_EQ(mt32_to_gm(0), 0);
    EXPECT_EQ(mt32_to_gm(-3), -3);
    // An id without a table of its own is no error here; it gets the default channels, as song 3
    // does.
    EXPECT_EQ(channel_remap(-7), channel_remap(3));
    EXPECT_EQ(channel_remap(5)[5], 2);
    EXPECT_EQ(channel_remap(0)[5], 5);
    EXPECT_EQ(channel_remap(8)[15], 9);
}

TEST(MdiMidi, ProgramAndChannelTablesInFull) {
    using Map = std::map<int, int>;
    // One row per song id from 0 to 8. Keys are channels counted from 1, and values are programs
    // before translation.
    const Map programs[] = {
        {{1, 14}, {2, 34}, {3, 32}, {4, 56}, {5, 77}, {10, 0}},
        {{1, 69}, {2, 26}, {3, 44}, {4, 30}, {5, 24}, {6, 63}, {10, 0}},
        {{1, 28}, {2, 98}, {3, 44}, {4, 30}, {5, 117}, {6, 37}, {10, 0}},
        {{1, 66}, {2, 92}, {3, 39}, {4, 30}, {5, 104}, {6, 43}, {10, 0}},
        {{1, 30}, {2, 78}, {3, 15}, {4, 95}, {5, 122}, {10, 0}},
        {{1, 30}, {2, 78}, {3, 15}, {4, 39}, {5, 87}, {10, 0}},
        {{1, 63}, {2, 98}, {3, 44}, {4, 7}, {5, 43}, {6, 113}, {10, 0}},
        {{1, 8}, {2, 98}, {3, 44}, {4, 30}, {5, 43}, {6, 25}, {10, 0}},
        {{1, 30}, {2, 97}, {3, 43}, {4, 68}, {5, 98}, {6, 51}, {10, 0}},
    };
    for (int id = 0; id < 9; ++id) {
        ASSERT_NE(roland_program_map(id), nullptr) << id;
        EXPECT_EQ(*roland_program_map(id), programs[id]) << id;
    }

    // Holds only the programs that change. The loop expects the others from 0 to 127 to map to
    // themselves, so an unwanted extra entry is caught too.
    const Map to_gm = {{7, 3},   {8, 16},   {14, 19}, {15, 21}, {24, 62},  {25, 62},   {26, 63},   {28, 38},
                       {30, 39}, {32, 88},  {34, 52}, {37, 99}, {39, 95},  {43, 90},   {44, 81},   {51, 45},
                       {56, 43}, {63, 104}, {66, 33}, {68, 36}, {69, 37},  {77, 75},   {78, 65},   {87, 22},
                       {92, 60}, {95, 61},  {97, 11}, {98, 11}, {104, 12}, {113, 117}, {117, 116}, {122, 55}};
    for (int program = 0; program < 128; ++program) {
        const auto it = to_gm.find(program);
        EXPECT_EQ(mt32_to_gm(program), it == to_gm.end() ? program : it->second) << program;
    }

    using Channels = std::array<std::uint8_t, 16>;
    // Indexed by source channel from 0. Channels 6 and up share 9; songs 0, 4 and 5 differ from
    // the default only in channels 4 and 5. Song 5, for example, plays channel 5 on 2, together
    // with channel 1.
    const Channels k0 = {1, 2, 3, 4, 5, 5, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    const Channels k4 = {1, 2, 3, 4, 4, 4, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    const Channels k5 = {1, 2, 3, 4, 5, 2, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    const Channels other = {1, 2, 3, 4, 5, 6, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(channel_remap(0), k0);
    EXPECT_EQ(channel_remap(4), k4);
    EXPECT_EQ(channel_remap(5), k5);
    for (int id : {-1, 1, 2, 3, 6, 7, 8, 9}) EXPECT_EQ(channel_remap(id), other) << id;
}

TEST(MdiMidiDamage, ConversionSurvivesTruncationAndBitFlips) {
    const Bytes song = test::demo_mdi_song();
    test::for_each_damaged(song, [](const Bytes& bytes) {
        for (bool remap : {false, true}) {
            const Bytes out = build_gm_midi(bytes, 4, remap, true);
            // Unchanged output means the input was refused. A converted file has at least 14 + 8
            // header bytes and the 4-byte closing event, 26 in all, with FF third from the end.
            if (out == bytes) continue;
            ASSERT_GE(out.size(), 26U);
            EXPECT_EQ(out[out.size() - 3], 0xFF);
        }
    });
}

// Finds a Python with mido: Debian's python3 first, then whatever is on the PATH.
std::string python_with_mido() {
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        // Exit status 0 means the import worked. If neither command manages it, the empty result
        // makes the test skip.
        if (test::run_shell(std::string(python) + " -c 'import mido' >/dev/null 2>&1") == 0) return python;
    }
    return "";
}

TEST(MdiMidiTools, MidoReadsTheConvertedSong) {
    const std::string python = python_with_mido();
    if (python.empty()) GTEST_SKIP() << "python3 with mido is not installed";

    test::OplOperatorBytes op;
    MdiTrack t;
    t.tempo(0, 400000);
    for (std::uint8_t ch = 0; ch < 6; ++ch) t.adlib_instrument(0, ch, op, op);
    // The control change is dropped with its 4 ticks, so note 36 comes at 4 + 4 = 8. Source
    // channels 9 and 7 both play on 9, yet note 38 writes no note-off for 36: sharing an output
    // channel does not cut a note here.
    t.note_on(0, 0, 60, 100).control(4, 0, 10, 30).note_on(4, 9, 36, 120).note_on(0, 7, 38, 90);
    t.note_off(16, 0, 60).note_on(0, 4, 67, 80).note_on(8, 4, 69, 81).note_off(8, 4, 0).end_of_track(0);
    const test::TempDir dir;
    test::write_file(dir / "song.mid", build_gm_midi(mdi_file(96, {t.bytes()}), kMort, true, true));

    // Prints one line per message. In a track mido gives each message's time as ticks since the
    // one before, so the expected text lists deltas.
    const char* script =
        "import mido,sys\n"
        "f=mido.MidiFile(sys.argv[1])\n"
        "print(f.ticks_per_beat,len(f.tracks))\n"
        "for m in f.tracks[0]:\n"
        "  if m.type=='program_change': print('program',m.channel,m.program,m.time)\n"
        "  elif m.type=='control_change': print('control',m.channel,m.control,m.value,m.time)\n"
        "  elif m.type in ('note_on','note_off'): print(m.type,m.channel,m.note,m.velocity,m.time)\n"
        "  elif m.type=='set_tempo': print('tempo',m.tempo,m.time)\n"
        "  else: print(m.type,m.time)\n";
    test::write_file(dir / "dump.py", Bytes(script, script + std::char_traits<char>::length(script)));
    // Error output goes to the same file, so a Python failure shows up in the message of the
    // status assertion.
    const int status = test::run_shell(python + " " + test::shell_quote(dir / "dump.py") + " " +
                                       test::shell_quote(dir / "song.mid") + " >" +
                                       test::shell_quote(dir / "out.txt") + " 2>&1");
    const Bytes text = prepare::slurp_file(dir / "out.txt");
    const std::string got(text.begin(), text.end());
    ASSERT_EQ(status, 0) << got;
    const std::string want =
        "96 1\n"
        "program 1 19 0\ncontrol 1 7 127 0\n"
        "program 2 52 0\ncontrol 2 7 127 0\n"
        "program 3 88 0\ncontrol 3 7 127 0\n"
        "program 4 43 0\ncontrol 4 7 127 0\n"
        "program 5 75 0\ncontrol 5 7 127 0\n"
        "program 9 0 0\ncontrol 9 7 127 0\n"
        "tempo 400000 0\n"
        "note_on 1 60 100 0\n"
        "note_on 9 36 120 8\n"
        "note_on 9 38 90 0\n"
        "note_off 1 60 0 16\n"
        "note_on 5 67 80 0\n"
        "note_off 5 67 0 8\n"
        "note_on 5 69 81 0\n"
        "note_off 5 69 0 8\n"
        "end_of_track 0\n";
    EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace quorlix::formats
