#include "presentation/audio/midi_stepper.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/mdi_writer.h"

namespace quorlix::presentation {
namespace {

using Sent = std::vector<std::vector<int>>;

MidiSend recorder(Sent& sent) {
    return [&sent](std::uint8_t s, std::uint8_t d1, std::uint8_t d2) { sent.push_back({s, d1, d2}); };
}

MidiSequencer load(const test::MdiTrack& track, std::uint16_t division = 96) {
    MidiSequencer seq;
    EXPECT_TRUE(seq.load(test::mdi_file(division, {track.bytes()})));
    return seq;
}

TEST(MidiStepper, EventsDueInTheBlockAreSentAndTheWaitCarries) {
    // 120 bpm at 96 ticks per quarter and 1000 units per second: a tick lasts 500/96 ms.
    test::MdiTrack t;
    t.note_on(0, 0, 60, 100).note_on(96, 0, 62, 100).note_on(96, 0, 64, 100).end_of_track();
    MidiSequencer seq = load(t);
    Sent sent;
    step_midi_sequence(seq, 400, 1000, recorder(sent));
    ASSERT_EQ(sent.size(), 1U);  // the second note is due at 500 ms
    EXPECT_DOUBLE_EQ(seq.carried, 400);
    step_midi_sequence(seq, 100, 1000, recorder(sent));
    ASSERT_EQ(sent.size(), 2U);  // due exactly at the end of the budget: sent in this step
    EXPECT_EQ(sent[1], (std::vector<int>{0x90, 62, 100}));
    EXPECT_DOUBLE_EQ(seq.carried, 0);
}

TEST(MidiStepper, TheEndSendsAllNotesOffOnSixteenChannelsAndStartsOverInTheSameBlock) {
    test::MdiTrack t;
    t.tempo(0, 250000).note_on(0, 3, 60, 100).note_off(48, 3, 60).tempo(0, 1000000).note_on(48, 3, 61, 90);
    MidiSequencer seq = load(t);
    EXPECT_EQ(seq.start_tempo, 250000);
    Sent sent;
    // 48 ticks at 250000 us (125 ms), then 48 ticks at 1 s per quarter (500 ms): 625 ms, then the loop.
    step_midi_sequence(seq, 626, 1000, recorder(sent));
    ASSERT_EQ(sent.size(), 3U + 16U + 1U);
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(sent[3 + static_cast<std::size_t>(c)], (std::vector<int>{0xB0 + c, 123, 0}));
    EXPECT_EQ(sent.back(), (std::vector<int>{0x93, 60, 100}));  // the start again, at the start tempo
    EXPECT_EQ(seq.tempo, 250000);
}

TEST(MidiStepper, ASongWithNoTimeBetweenItsEventsEndsEachBlock) {
    for (const int division : {96, 0}) {
        test::MdiTrack t;
        t.note_on(0, 0, 60, 100).note_off(0, 0, 60).note_on(0, 1, 64, 100);
        MidiSequencer seq = load(t, static_cast<std::uint16_t>(division));
        Sent sent;
        step_midi_sequence(seq, 1024, 48000, recorder(sent));
        EXPECT_EQ(sent.size(), 3U + 16U);  // the song once, then the loop's notes off
        step_midi_sequence(seq, 1024, 48000, recorder(sent));
        EXPECT_EQ(sent.size(), 2 * (3U + 16U));
    }
}

TEST(MidiStepper, EmptySongsAndEmptyBudgetsSendNothing) {
    MidiSequencer empty;
    Sent sent;
    step_midi_sequence(empty, 1000, 1000, recorder(sent));
    test::MdiTrack t;
    t.note_on(0, 0, 60, 100);
    MidiSequencer seq = load(t);
    step_midi_sequence(seq, 0, 1000, recorder(sent));
    step_midi_sequence(seq, -5, 1000, recorder(sent));
    EXPECT_TRUE(sent.empty());
}

}  // namespace
}  // namespace quorlix::presentation
