/*
 * Plays small hand-built songs on the OPL music player and checks the register writes they cause,
 * mostly through a hook that logs each write. Other tests count the frames that render returns,
 * which shows when events fall due, how a song loops and how it ends. The expected values are raw
 * register contents, so key, block and frequency bits appear together in one byte. A longer song
 * is rendered twice and pinned by a digest, and damaged songs must play or stay silent as the
 * parser decides.
 */
#include "presentation/audio/opl_music.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "formats/hash.h"
#include "tests/support/mdi_writer.h"
#include "tests/support/mutate.h"

namespace quorlix::presentation {
namespace {

using test::Bytes;
using test::MdiTrack;
using test::OplOperatorBytes;
using Write = std::pair<int, int>;
using Writes = std::vector<Write>;

// A player that records every register write after `open`'s register clear.
struct Recorded {
    // The hook holds this object's address, so a Recorded must stay where it was built and not be
    // copied or moved.
    explicit Recorded(int rate = 48000) : player(rate) {
        player.set_write_hook([this](std::uint16_t r, std::uint8_t v) { all.emplace_back(r, v); });
    }
    bool open(const Bytes& song, bool loop = false) {
        // Clearing the log after open drops the 258 set-up writes, so the tests see only what the
        // song causes.
        player.set_loop(loop);
        const bool ok = player.open(song);
        all.clear();
        return ok;
    }
    int render(int frames) {
        // Two samples per frame; a negative frame count gives an empty buffer but still reaches
        // the player unchanged.
        buffer.assign(2 * static_cast<std::size_t>(std::max(frames, 0)), 0);
        return player.render(frames, buffer.data());
    }
    OplMusicPlayer player;
    Writes all;
    std::vector<std::int16_t> buffer;
};

Bytes song(const MdiTrack& t, std::uint16_t division = 96) {
    return test::mdi_file(division, {t.bytes()});
}

// Other writes may lie between the wanted ones. Each match is used up, so a write wanted twice
// must occur twice.
bool contains_in_order(const Writes& writes, const Writes& wanted) {
    auto it = writes.begin();
    for (const Write& w : wanted) {
        it = std::find(it, writes.end(), w);
        if (it == writes.end()) return false;
        ++it;
    }
    return true;
}

// Keys off the six melodic channels, then writes 0xE0, which leaves the two depth bits and rhythm
// mode on and clears the five drum keys.
const Writes kAllNotesOff{{0xB0, 0}, {0xB1, 0}, {0xB2, 0}, {0xB3, 0}, {0xB4, 0}, {0xB5, 0}, {0xBD, 0xE0}};

TEST(OplMusicPlayer, OpenClearsEveryRegisterThenEnablesWaveformsAndRhythm) {
    OplMusicPlayer player(48000);
    Writes writes;
    player.set_write_hook([&](std::uint16_t r, std::uint8_t v) { writes.emplace_back(r, v); });
    ASSERT_TRUE(player.open(song(MdiTrack().note_on(0, 0, 60, 100))));
    ASSERT_EQ(writes.size(), 258U);
    for (int r = 0; r < 256; ++r) EXPECT_EQ(writes[static_cast<std::size_t>(r)], Write(r, 0));
    EXPECT_EQ(writes[256], Write(0x01, 0x20));
    EXPECT_EQ(writes[257], Write(0xBD, 0xE0));
}

// In the second byte 0x20 is key on, the next three bits are the block and the low two the top of
// the f-number. Note 69 gives 0x44 and 0x32: block 4, f-number 0x244, 440 Hz. Note 127 is too high
// for the chip and stops at block 7 and 0x3FF. The full upward bend raises 69 to f-number 0x28B,
// about 494 Hz or two semitones.
TEST(OplMusicPlayer, NotesBecomeBlockAndFrequencyNumber) {
    struct Case {
        int note, lsb, msb, a0, b0;
    };
    for (const Case& c :
         {Case{69, 0, 0x40, 0x44, 0x32}, Case{60, 0, 0x40, 0xB2, 0x2E}, Case{0, 0, 0x40, 0xAC, 0x20},
          Case{127, 0, 0x40, 0xFF, 0x3F}, Case{69, 0x7F, 0x7F, 0x8B, 0x32}}) {
        SCOPED_TRACE(c.note);
        Recorded r;
        ASSERT_TRUE(r.open(song(MdiTrack().pitch_bend(0, 2, c.lsb, c.msb).note_on(0, 2, c.note, 127))));
        r.render(16);
        EXPECT_TRUE(contains_in_order(r.all, {{0xA2, c.a0}, {0xB2, c.b0}}));
    }
}

TEST(OplMusicPlayer, VelocityZeroKeysOffLikeANoteOff) {
    Recorded with_zero;
    Recorded with_off;
    ASSERT_TRUE(
        with_zero.open(song(MdiTrack().note_on(0, 3, 60, 100).note_on(10, 3, 60, 0).note_on(10, 4, 1, 1))));
    ASSERT_TRUE(
        with_off.open(song(MdiTrack().note_on(0, 3, 60, 100).note_off(10, 3, 60, 64).note_on(10, 4, 1, 1))));
    with_zero.render(48000);
    with_off.render(48000);
    EXPECT_EQ(with_zero.all, with_off.all);
    // The key-off turns 0x2E into 0x0E: only the key bit goes, so the release rings on at the same
    // pitch.
    EXPECT_TRUE(contains_in_order(with_zero.all, {{0xA3, 0xB2}, {0xB3, 0x2E}, {0xB3, 0x0E}, {0xB4, 0x20}}));
}

TEST(OplMusicPlayer, ARepeatedVelocityLeavesTheLevelsAlone) {
    OplOperatorBytes mod;
    mod.output_level = 10;
    OplOperatorBytes loud;
    loud.output_level = 5;
    // This goes into the top two bits of the level register, so 2 with level 5 is written as 0x85.
    loud.ksl = 2;
    Recorded r;
    ASSERT_TRUE(r.open(song(MdiTrack()
                                .adlib_instrument(0, 0, mod, OplOperatorBytes{})
                                .note_on(0, 0, 60, 64)
                                .note_on(10, 0, 62, 64)
                                .adlib_instrument(10, 0, loud, loud)
                                .note_on(10, 0, 64, 64))));
    r.render(48000);
    Writes levels;
    for (const Write& w : r.all) {
        if (w.first == 0x40 || w.first == 0x43) levels.push_back(w);
    }
    // The instrument's own levels, the first note's scaled ones, then the second
    // instrument's own levels, never rescaled by the repeated velocity.
    EXPECT_EQ(levels, (Writes{{0x40, 10}, {0x43, 0}, {0x40, 36}, {0x43, 31}, {0x40, 0x85}, {0x43, 0x85}}));
}

TEST(OplMusicPlayer, TomRetunesChannelSevenAndOtherDrumsOnlyKey) {
    Recorded r;
    // Channel 8 is the tom, and its note also tunes channel 7. The notes on 7 and 9 add just their
    // key bits, 0x08 and 0x02, to the tom's 0x04, which stays set because no note off comes.
    ASSERT_TRUE(
        r.open(song(MdiTrack().note_on(0, 8, 48, 127).note_on(10, 7, 80, 127).note_on(10, 9, 80, 127))));
    r.render(48000);
    // Tom 48: block 2 f-number 0x2B2; a fifth above, 55: block 3 f-number 0x205; no key-on bits.
    const Writes expected{{0xA8, 0xB2}, {0xB8, 0x0A}, {0xA7, 0x05}, {0xB7, 0x0E},
                          {0xBD, 0xE4}, {0xBD, 0xEC}, {0xBD, 0xEE}};
    ASSERT_GE(r.all.size(), expected.size());
    // Only the front of the log is compared, as the end of the song adds its own writes.
    EXPECT_EQ(Writes(r.all.begin(), r.all.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected);
}

TEST(OplMusicPlayer, ANoteOnOverASoundingNoteKeepsTheKeyOn) {
    Recorded r;
    // Note 60 never gets a note off of its own. The final 0x12 is 0x32 without the key bit, and
    // the 0 after it comes from the end of the song.
    ASSERT_TRUE(r.open(song(MdiTrack().note_on(0, 1, 60, 100).note_on(24, 1, 69, 100).note_off(24, 1, 69))));
    r.render(48000);
    Writes b1;
    for (const Write& w : r.all) {
        if (w.first == 0xA1 || w.first == 0xB1) b1.push_back(w);
    }
    // No key-off between the notes: the envelope runs on.
    EXPECT_EQ(b1, (Writes{{0xA1, 0xB2}, {0xB1, 0x2E}, {0xA1, 0x44}, {0xB1, 0x32}, {0xB1, 0x12}, {0xB1, 0}}));
}

TEST(OplMusicPlayer, DrumBendsRetuneOnlyTheBassDrum) {
    Recorded r;
    ASSERT_TRUE(r.open(song(MdiTrack()
                                .pitch_bend(0, 6, 0, 0x60)
                                .note_on(0, 6, 48, 127)
                                .note_on(0, 8, 48, 127)
                                .pitch_bend(0, 8, 0, 0x60)
                                .pitch_bend(0, 6, 0, 0x40)
                                .note_on(10, 8, 48, 127))));
    // The second tom note falls due 10 ticks in, at 10 / 96 * 0.5 s * 48000 = 2500 frames, so 3000
    // frames include it.
    r.render(3000);
    // A bend of one semitone stored before the note counts (49: block 2 f-number
    // 0x2DB); the tom's bend only sounds with its next note, on channels 8 and 7.
    const Writes expected{{0xA6, 0xDB}, {0xB6, 0x0A}, {0xBD, 0xF0}, {0xA8, 0xB2}, {0xB8, 0x0A},
                          {0xA7, 0x05}, {0xB7, 0x0E}, {0xBD, 0xF4}, {0xA6, 0xB2}, {0xB6, 0x0A},
                          {0xA8, 0xDB}, {0xB8, 0x0A}, {0xA7, 0x23}, {0xB7, 0x0E}, {0xBD, 0xF4}};
    ASSERT_GE(r.all.size(), expected.size());
    EXPECT_EQ(Writes(r.all.begin(), r.all.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected);
}

// Tracks play one after another, not side by side: the second begins at the tick where the first
// ended, and its note off comes 48 ticks, or 12000 frames, later.
TEST(OplMusicPlayer, ALaterTrackStartsAtOnceAndCountsFromItsOwnTicks) {
    Recorded r;
    const Bytes two_tracks =
        test::mdi_file(96, {MdiTrack().note_on(0, 0, 60, 100).note_off(96, 0, 60).bytes(),
                            MdiTrack().note_on(0, 1, 60, 100).note_off(48, 1, 60).bytes()});
    ASSERT_TRUE(r.open(two_tracks));
    EXPECT_EQ(r.render(24000), 24000);
    // An event due at frame 24000 is not yet sent by a render of exactly 24000 frames; it goes out
    // with the next frame.
    EXPECT_EQ(r.all.size(), 2U);  // the first note only
    EXPECT_EQ(r.render(12000), 12000);
    EXPECT_TRUE(contains_in_order(r.all, {{0xB0, 0x0E}, {0xA1, 0xB2}, {0xB1, 0x2E}}));
    EXPECT_FALSE(contains_in_order(r.all, {{0xB1, 0x0E}}));
    EXPECT_EQ(r.render(1), 1);
    EXPECT_TRUE(contains_in_order(r.all, {{0xB1, 0x2E}, {0xB1, 0x0E}}));
}

TEST(OplMusicPlayer, ALoopStartsAgainAtTheStartTempo) {
    Recorded r;
    // Half a second at 500000 us per quarter, then a quarter second at 250000;
    // the second pass waits half a second again before channel 1's note.
    ASSERT_TRUE(r.open(
        song(MdiTrack().note_on(0, 0, 60, 100).tempo(96, 250000).note_on(0, 1, 64, 100).note_off(96, 0, 60)),
        true));
    const auto keyed_ch1 = [&r] {
        return std::count_if(r.all.begin(), r.all.end(), [](const Write& w) { return w.first == 0xB1; });
    };
    // The first pass lasts 24000 + 12000 frames. The second needs another 24000 to reach channel
    // 1's note; had the tempo stayed at 250000, the note would have come 12000 frames earlier. The
    // loop itself writes nothing to 0xB1, or the count would be higher.
    r.render(36000 + 24000);
    EXPECT_EQ(keyed_ch1(), 1);
    r.render(1);
    EXPECT_EQ(keyed_ch1(), 2);
}

TEST(OplMusicPlayer, ControlProgramAndHighChannelsChangeNothing) {
    Recorded r;
    ASSERT_TRUE(r.open(song(
        MdiTrack().control(0, 0, 7, 100).program(0, 1, 5).note_on(0, 11, 60, 100).note_on(0, 15, 60, 100))));
    r.render(48000);
    // Controllers, program changes and notes on channels 11 and 15 write nothing, so only the end
    // of the song is logged.
    EXPECT_EQ(r.all, kAllNotesOff);
}

// Value 2 drives bit 0x80 of register 0xBD and value 3 bit 0x40, starting from 0xE0. Any value but
// 0 sets the bit, as the 7 shows, and the rhythm bit 0x20 stays on throughout.
TEST(OplMusicPlayer, ValueEventsSetTheDeepBits) {
    Recorded r;
    ASSERT_TRUE(r.open(song(
        MdiTrack().adlib_value(0, 2, 0).adlib_value(0, 3, 0).adlib_value(0, 2, 7).adlib_value(0, 3, 1))));
    r.render(48000);
    EXPECT_TRUE(contains_in_order(r.all, {{0xBD, 0x60}, {0xBD, 0x20}, {0xBD, 0xA0}, {0xBD, 0xE0}}));
}

TEST(OplMusicPlayer, ASongEndsWithAReleaseTail) {
    for (const int rate : {48000, 44100}) {
        SCOPED_TRACE(rate);
        Recorded r(rate);
        // 96 ticks at 96 per quarter and 500000 us per quarter: half a second.
        ASSERT_TRUE(r.open(song(MdiTrack().note_on(0, 0, 60, 100).note_off(96, 0, 60))));
        // At 48000 this is 24000 + 16800 frames. The cast must match the player's own, because
        // 44100 * 0.35 lands just below 15435 as a double.
        const int expected = rate / 2 + static_cast<int>(rate * 0.35);
        int total = 0;
        int got = 0;
        while ((got = r.render(1000)) == 1000) total += 1000;
        // The last block is short, and its frames still count.
        total += got;
        EXPECT_EQ(total, expected);
        EXPECT_TRUE(
            std::all_of(r.buffer.begin() + 2 * got, r.buffer.end(), [](std::int16_t s) { return s == 0; }));
        EXPECT_TRUE(contains_in_order(r.all, kAllNotesOff));
        EXPECT_FALSE(r.player.playing());
        EXPECT_EQ(r.render(100), 0);
    }
    EXPECT_EQ(static_cast<int>(44100 * 0.35), 15434);  // the tail is truncated, not rounded
}

TEST(OplMusicPlayer, StopSilencesAtOnceAndNothingRendersWithoutFrames) {
    Recorded r;
    ASSERT_TRUE(r.open(song(MdiTrack().note_on(0, 0, 60, 100).note_off(960, 0, 60))));
    std::vector<std::int16_t> guard(8, 0x55);
    EXPECT_EQ(r.player.render(0, guard.data()), 0);
    EXPECT_EQ(r.player.render(-3, guard.data()), 0);
    // A request for no frames must not consume events either: the note at tick 0 has not been
    // written yet.
    EXPECT_TRUE(r.all.empty());
    EXPECT_TRUE(std::all_of(guard.begin(), guard.end(), [](std::int16_t s) { return s == 0x55; }));
    EXPECT_EQ(r.render(500), 500);
    r.all.clear();
    r.player.stop();
    // The writes come from stop itself, before any further render, and unlike a song's natural end
    // there is no tail.
    EXPECT_EQ(r.all, kAllNotesOff);
    EXPECT_EQ(r.render(500), 0);
}

TEST(OplMusicPlayer, ALoopingSongKeepsItsInstruments) {
    OplOperatorBytes mod;
    mod.output_level = 10;
    Recorded r;
    // The instrument arrives only at the end, so only the second pass can scale its levels.
    ASSERT_TRUE(r.open(song(MdiTrack()
                                .note_on(0, 0, 69, 64)
                                .note_on(24, 0, 69, 100)
                                .note_off(24, 0, 69)
                                .adlib_instrument(48, 0, mod, OplOperatorBytes{})),
                       true));
    // A pass is 96 ticks or 24000 frames, so this reaches 6000 frames into the second one.
    EXPECT_EQ(r.render(30000), 30000);
    // The write to 0xC0 marks the arrival of the instrument; what follows it belongs to the second
    // pass.
    const auto c0 = std::find(r.all.begin(), r.all.end(), Write(0xC0, 0));
    ASSERT_NE(c0, r.all.end());
    const Writes second_pass(c0 + 1, r.all.end());
    EXPECT_TRUE(contains_in_order(second_pass, {{0x40, 36}, {0x43, 31}, {0xA0, 0x44}, {0xB0, 0x32}}));
    EXPECT_TRUE(r.player.playing());
}

TEST(OplMusicPlayer, SongsWithoutTimeStillReturn) {
    struct Case {
        const char* name;
        Bytes data;
        bool loop;
        int expect;
    };
    // Without time between events a looping song must still fill each block and return. Played
    // once, it gives only the tail, 16800 frames. The long gap is 268435455 quarters of about 16.8
    // s, some 2 * 10^14 frames, far more than 32 bits hold.
    const Case cases[] = {
        {"one tick, looping", song(MdiTrack().note_on(0, 0, 60, 100).note_on(0, 1, 64, 100)), true, 1024},
        {"one tick, once", song(MdiTrack().note_on(0, 0, 60, 100).note_on(0, 1, 64, 100)), false, 16800},
        {"division 0", song(MdiTrack().note_on(0, 0, 60, 100).note_off(96, 0, 60), 0), true, 1024},
        {"tempo 0", song(MdiTrack().tempo(0, 0).note_on(0, 0, 60, 100).note_off(96, 0, 60)), true, 1024},
        {"gap of days", song(MdiTrack().tempo(0, 0xFFFFFF).note_on(0x0FFFFFFF, 0, 60, 100), 1), true, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorded r;
        ASSERT_TRUE(r.open(c.data, c.loop));
        int total = 0;
        for (int i = 0; i < 40; ++i) total += r.render(1024);
        EXPECT_EQ(total, c.loop ? 40 * 1024 : c.expect);
    }
}

TEST(OplMusicPlayer, RejectedSongsStayIdle) {
    Recorded r;
    EXPECT_FALSE(r.open(Bytes{'M', 'T', 'h', 'd', 0, 0}));
    // A well-formed file with no playable event is refused as well.
    EXPECT_FALSE(r.open(song(MdiTrack().end_of_track())));
    EXPECT_EQ(r.render(64), 0);
    EXPECT_TRUE(std::all_of(r.buffer.begin(), r.buffer.end(), [](std::int16_t s) { return s == 0; }));
    OplMusicPlayer no_rate(0);
    EXPECT_FALSE(no_rate.open(song(MdiTrack().note_on(0, 0, 60, 100))));
}

// Four bars of eight eighth notes, each 48 ticks long. The melody rotates over channels 0 to 2 and
// the drums over 6 to 10.
Bytes synthetic_song() {
    OplOperatorBytes mod;
    mod.multiple = 2;
    mod.feedback = 4;
    mod.output_level = 18;
    OplOperatorBytes car;
    car.release = 5;
    OplOperatorBytes drum;
    drum.attack = 15;
    drum.decay = 6;
    drum.sustaining = 0;
    MdiTrack t;
    t.tempo(0, 400000);
    for (std::uint8_t ch = 0; ch < 6; ++ch) t.adlib_instrument(0, ch, mod, car);
    for (std::uint8_t ch = 6; ch < 11; ++ch) t.adlib_instrument(0, ch, drum, drum);
    const int melody[] = {60, 64, 67, 72, 71, 67, 64, 62};
    for (int bar = 0; bar < 4; ++bar) {
        for (int i = 0; i < 8; ++i) {
            const int note = melody[i] + (bar % 2) * 5;
            t.note_on(0, i % 3, note, 100 - i * 4).note_on(0, 6 + (i % 5), 40 + i, 120);
            // Raises channel 1 by half a semitone in mid-note; nothing resets it, so the bend
            // stays for the channel's later notes.
            if (i == 4) t.pitch_bend(0, i % 3, 0, 0x50);
            t.note_off(48, i % 3, note).note_off(0, 6 + (i % 5), 40 + i);
        }
    }
    return song(t.end_of_track());
}

TEST(OplMusicPlayer, RendersASyntheticSongDeterministically) {
    auto render_all = [] {
        OplMusicPlayer player(48000);
        player.set_loop(false);
        EXPECT_TRUE(player.open(synthetic_song()));
        // Room for 8 seconds, more than the song needs, so render stops short and its frame count
        // trims the buffer.
        std::vector<std::int16_t> out(2 * 48000 * 8);
        const int frames = player.render(48000 * 8, out.data());
        out.resize(2 * static_cast<std::size_t>(frames));
        return out;
    };
    const auto a = render_all();
    const auto b = render_all();
    ASSERT_EQ(a, b);
    // 32 eighth notes at 400000 us per quarter, then the 0.35 s tail.
    EXPECT_EQ(a.size(), 2U * (32 * 9600 + 16800));
    int peak = 0;
    for (std::int16_t s : a) peak = std::max(peak, std::abs(int{s}));
    EXPECT_GT(peak, 2000);
    // The digest of a render written out as a WAV and looked at in sox's spectrogram: 6.75 s,
    // tones at C4, E4, G4, C5, B4, G4, E4, D4 (262 to 523 Hz) 0.2 s apart, every other bar a
    // fourth higher, the drums' noise bursts and falling bass-drum sweeps on the same grid,
    // then the release tail.
    std::vector<std::uint8_t> bytes;
    // Splits each sample low byte first, so the digest does not depend on the host's byte order.
    for (std::int16_t s : a)
        bytes.insert(bytes.end(), {static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(s >> 8)});
    EXPECT_EQ(formats::hash_hex(formats::hash_bytes(bytes)), "7692da9c884190cf");
}

TEST(OplMusicPlayer, DamagedSongsPlayOrStaySilent) {
    const Bytes valid = test::demo_mdi_song();
    std::vector<std::int16_t> out(2 * 128);
    // One player takes each damaged song in turn, so open must also replace whatever the song
    // before it left behind.
    OplMusicPlayer player(48000);
    player.set_loop(true);
    // A song the parser takes plays on without end, as a looping song must;
    // any other stays silent from the first frame.
    test::for_each_damaged(valid, [&](const Bytes& damaged) {
        const formats::MdiEventStream parsed = formats::parse_mdi_events(damaged);
        const bool plays = parsed.ok && !parsed.events.empty();
        EXPECT_EQ(player.open(damaged), plays);
        // Filled with ones so that silence counts only if the player writes it: an idle render
        // returns 0 frames but still zeroes the buffer.
        std::fill(out.begin(), out.end(), std::int16_t{1});
        EXPECT_EQ(player.render(128, out.data()), plays ? 128 : 0);
        EXPECT_EQ(player.render(128, out.data()), plays ? 128 : 0);
        if (!plays) {
            EXPECT_EQ(std::count(out.begin(), out.end(), std::int16_t{0}), 2 * 128);
        }
    });
}

}  // namespace
}  // namespace quorlix::presentation
