/*
 * Drives the host MIDI player against fake ports that record what is created, opened and sent. The
 * first tests cover opening: which port is chosen, what is reported on stderr and what state a
 * failure leaves. The clock step is checked as a pure function of two times. The thread tests then
 * play short songs on the player's own thread, wait until the fake has logged enough messages,
 * stop the player and read the log by index.
 */
#include "presentation/audio/host_midi.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/presentation/audio/audio_test_support.h"
#include "tests/support/mdi_writer.h"

namespace quorlix::presentation {
namespace {

using test::FakePorts;

std::shared_ptr<FakePorts> ports_named(std::vector<std::string> names) {
    auto ports = std::make_shared<FakePorts>();
    ports->names = std::move(names);
    return ports;
}

// Returns what open wrote to stderr and hands its result back through opened. An empty string
// means that the port was opened without a complaint.
std::string open_and_report(HostMidiPlayer& player, const std::string& wanted, bool& opened) {
    testing::internal::CaptureStderr();
    opened = player.open(wanted);
    return testing::internal::GetCapturedStderr();
}

TEST(HostMidiOpen, TheDefaultPortFollowsTheFragmentOrderBeforeThePortOrder) {
    EXPECT_EQ(default_midi_port({"Through", "Roland MT-32 Out"}), 1);
    // CM32 box comes first in port order, yet MUNT synth wins, because the order of the preferred
    // fragments decides before the order of the ports.
    EXPECT_EQ(default_midi_port({"CM32 box", "MUNT synth"}), 1);
    // With no preferred fragment in either name the first port is taken.
    EXPECT_EQ(default_midi_port({"A", "B"}), 0);
    auto ports = ports_named({"Through", "Roland MT-32 Out"});
    HostMidiPlayer player(test::fake_midi_out(ports));
    bool opened = false;
    EXPECT_EQ(open_and_report(player, "", opened), "");
    EXPECT_TRUE(opened);
    EXPECT_EQ(ports->opened, (std::vector<unsigned>{1}));
    EXPECT_EQ(player.port_name(), "Roland MT-32 Out");
    EXPECT_EQ(open_and_report(player, "Through", opened), "");  // already open: the name is not compared
    // The count stays at 1, so the second open did not go back to the MIDI service.
    EXPECT_EQ(ports->created, 1);
}

TEST(HostMidiOpen, AWantedNameMustMatchExactly) {
    auto ports = ports_named({"Through", "Synth"});
    HostMidiPlayer exact(test::fake_midi_out(ports));
    bool opened = false;
    open_and_report(exact, "Synth", opened);
    EXPECT_EQ(exact.port_name(), "Synth");
    HostMidiPlayer other_case(test::fake_midi_out(ports));
    // Case counts: synth does not match Synth. The fallback then picks port 0, as neither name is
    // a preferred one.
    EXPECT_EQ(open_and_report(other_case, "synth", opened),
              "host-midi: port \"synth\" not found; falling back to the default port.\n");
    EXPECT_TRUE(opened);
    EXPECT_EQ(other_case.port_name(), "Through");
}

TEST(HostMidiOpen, NoPortsOrAFailingServiceLeaveThePlayerClosed) {
    HostMidiPlayer none(test::fake_midi_out(ports_named({})));
    // Starts as true so that the false below must come from open.
    bool opened = true;
    EXPECT_EQ(
        open_and_report(none, "", opened),
        "host-midi: no MIDI output ports found.  Connect a MIDI device, run MUNT, or create a virtual MIDI "
        "port (CoreMIDI / ALSA seq).\n");
    EXPECT_FALSE(opened);
    auto failing = ports_named({"A"});
    // The fake throws when it is created; open has to turn that into a message and a false result,
    // and listing into an empty list.
    failing->throw_on_create = true;
    HostMidiPlayer broken(test::fake_midi_out(failing));
    EXPECT_EQ(open_and_report(broken, "", opened), "host-midi: failed to open port: no sequencer\n");
    EXPECT_FALSE(opened);
    // Playing on a player that never opened is ignored, so playing() stays false.
    broken.play(test::mdi_file(96, {test::MdiTrack().note_on(0, 0, 60, 1).bytes()}));
    EXPECT_FALSE(broken.playing());
    EXPECT_TRUE(host_midi_list_ports(test::fake_midi_out(failing)).empty());
    EXPECT_EQ(host_midi_list_ports(test::fake_midi_out(ports_named({"A", "B"}))),
              (std::vector<std::string>{"A", "B"}));
}

TEST(HostMidiOpen, TheHostsOwnServiceWithoutASequencerListsNothing) {
    // Whatever the machine offers, listing never throws.
    testing::internal::CaptureStderr();
    const std::vector<std::string> names = host_midi_list_ports();
    const std::string err = testing::internal::GetCapturedStderr();
    for (const std::string& name : names) EXPECT_FALSE(name.empty());
    // What can be expected depends on the machine: only without read and write access to the
    // sequencer device must the list be empty and stderr silent.
    if (access("/dev/snd/seq", R_OK | W_OK) != 0) {
        EXPECT_TRUE(names.empty());
        EXPECT_EQ(err, "") << "a machine without a sequencer is no news";
    }
}

// Times are in nanoseconds and the budget is in whole milliseconds. The last time normally
// advances by the budget alone, so the remainder counts in the next step: 2 ms and 300 ns give a
// budget of 2 and keep the 300 ns. After 300 ms the budget is capped at 250 and the last time
// jumps to now, which drops the other 50 ms.
TEST(HostMidiClock, AStallIsDroppedAndAStepNeverCoversMoreThan250Ms) {
    constexpr std::int64_t kMs = 1'000'000;
    struct Case {
        std::int64_t elapsed_ns;
        int budget_ms;
        std::int64_t last_after_ns;
    };
    for (const Case c :
         {Case{kMs / 2, 0, 0}, Case{2 * kMs + 300, 2, 2 * kMs}, Case{250 * kMs + 5, 250, 250 * kMs},
          Case{250 * kMs + kMs / 2, 250, 250 * kMs}, Case{300 * kMs, 250, 300 * kMs}}) {
        const HostClockStep step = host_clock_step(0, c.elapsed_ns);
        EXPECT_EQ(step.budget_ms, c.budget_ms) << c.elapsed_ns;
        EXPECT_EQ(step.last_ns, c.last_after_ns) << c.elapsed_ns;
    }
}

TEST(HostMidiThread, PlaysFromItsOwnThreadAndStopsSilencingEveryChannel) {
    auto ports = ports_named({"Synth"});
    HostMidiPlayer player(test::fake_midi_out(ports));
    bool opened = false;
    open_and_report(player, "", opened);
    test::MdiTrack t;
    t.program(0, 5, 10).pitch_bend(0, 5, 0, 0x40).note_on(0, 5, 60, 100).note_off(2, 5, 60);  // 10 ms a pass
    player.play(test::mdi_file(96, {t.bytes()}));
    EXPECT_TRUE(player.playing());
    // Entries 0 to 15 are the opening notes off, 16 to 19 the song, 20 to 35 the loop's notes off,
    // and 36 to 39 the song again.
    ASSERT_TRUE(ports->wait_for_sent(16U + 4U + 16U + 4U));  // the start, a pass and the next pass begun
    // The log is indexed only after the stop; its last 16 entries can be the stop's own only if
    // the thread sends nothing later.
    player.stop();
    EXPECT_FALSE(player.playing());
    // The start is a stop too: all 16 channels are silenced before the song.
    ASSERT_GE(ports->sent.size(), 16U + 4U + 16U + 16U);
    EXPECT_EQ(ports->sent[15], (std::vector<std::uint8_t>{0xBF, 123, 0}));
    // A program change goes out as two bytes, without a padding zero for the missing second data
    // byte.
    EXPECT_EQ(ports->sent[16], (std::vector<std::uint8_t>{0xC5, 10}));
    EXPECT_EQ(ports->sent[17], (std::vector<std::uint8_t>{0xE5, 0, 0x40}));
    EXPECT_EQ(ports->sent[18], (std::vector<std::uint8_t>{0x95, 60, 100}));
    // Every loop starts with notes off on the 16 channels, then the song again.
    EXPECT_EQ(ports->sent[20], (std::vector<std::uint8_t>{0xB0, 123, 0}));
    EXPECT_EQ(ports->sent[35], (std::vector<std::uint8_t>{0xBF, 123, 0}));
    EXPECT_EQ(ports->sent[36], (std::vector<std::uint8_t>{0xC5, 10}));
    // The stop's notes off close the log.
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(ports->sent[ports->sent.size() - 16 + static_cast<std::size_t>(c)],
                  (std::vector<std::uint8_t>{static_cast<std::uint8_t>(0xB0 + c), 123, 0}));
}

TEST(HostMidiThread, AZeroTimeLoopingSongDoesNotHoldTheThread) {
    auto ports = ports_named({"Synth"});
    HostMidiPlayer player(test::fake_midi_out(ports));
    bool opened = false;
    open_and_report(player, "", opened);
    test::MdiTrack t;
    t.note_on(0, 0, 60, 100).note_off(0, 0, 60);
    player.play(test::mdi_file(96, {t.bytes()}));
    // Both events are at tick 0, so a pass takes no time; the count covers the start, one pass and
    // the notes off of the loop.
    ASSERT_TRUE(ports->wait_for_sent(16U + 2U + 16U));
    player.stop();  // returns: each step ends after one pass
    EXPECT_GE(ports->sent.size(), 16U + 2U + 16U);
}

TEST(HostMidiThread, ASecondPlaySilencesAllChannelsThenStartsTheNewSong) {
    auto ports = ports_named({"Synth"});
    HostMidiPlayer player(test::fake_midi_out(ports));
    bool opened = false;
    open_and_report(player, "", opened);
    // The note off is 960 ticks away, 10 quarters or 5 seconds at the default tempo, so nothing
    // more is due between the 17th message and clearing the log.
    player.play(test::mdi_file(96, {test::MdiTrack().note_on(0, 0, 60, 100).note_off(960, 0, 60).bytes()}));
    ASSERT_TRUE(ports->wait_for_sent(17U));
    ports->clear_sent();
    player.play(test::mdi_file(96, {test::MdiTrack().note_on(0, 2, 70, 90).note_off(960, 2, 70).bytes()}));
    ASSERT_TRUE(ports->wait_for_sent(17U));
    player.stop();
    ASSERT_GE(ports->sent.size(), 17U);
    EXPECT_EQ(ports->sent[15], (std::vector<std::uint8_t>{0xBF, 123, 0}));
    // Status 0x92 is a note on for channel 2, which only the second song uses.
    EXPECT_EQ(ports->sent[16], (std::vector<std::uint8_t>{0x92, 70, 90}));
}

}  // namespace
}  // namespace quorlix::presentation
