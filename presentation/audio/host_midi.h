// Music to a MIDI output port of the host (an external module, a hardware
// synth, a software synth on a virtual port), played from a thread of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "presentation/audio/midi_sequencer.h"

namespace quorlix::presentation {

// One client of the host's MIDI service. Each call throws a std::exception
// with the service's message when it fails.
// bundle: the host service's calls as one client, a seam tests replace to play without the service
struct MidiOutPort {
    std::function<unsigned()> port_count;
    std::function<std::string(unsigned index)> port_name;
    std::function<void(unsigned index, const std::string& port_name)> open_port;
    std::function<void(std::span<const std::uint8_t> message)> send;
};
// Makes a client, or throws when the service cannot be reached.
using MidiOutFactory = std::function<std::unique_ptr<MidiOutPort>()>;

// The host's service through RtMidi, client name "RtMidi Output Client". Its
// warnings are kept off standard error.
std::unique_ptr<MidiOutPort> rtmidi_out_port();

// Every output port's name, in the host's order; a failure of the service
// gives the names listed so far (none when no client could be made).
std::vector<std::string> host_midi_list_ports(const MidiOutFactory& factory = rtmidi_out_port);

// The order in which ports are preferred when no name is asked for: a port
// matching an earlier fragment wins over a lower-numbered port.
int default_midi_port(const std::vector<std::string>& names);

// One wake-up of the playback thread: how much song time to play and where
// its clock now stands. Under 1 ms nothing is played; a step never covers
// more than 250 ms; a stall of 251 ms or more drops its backlog instead of
// playing it in a burst.
struct HostClockStep {
    int budget_ms = 0;
    std::int64_t last_ns = 0;
};
HostClockStep host_clock_step(std::int64_t last_ns, std::int64_t now_ns);

// bundle: `factory_` makes the port client, a seam tests replace
class HostMidiPlayer {
public:
    explicit HostMidiPlayer(MidiOutFactory factory = rtmidi_out_port);
    ~HostMidiPlayer();
    HostMidiPlayer(const HostMidiPlayer&) = delete;
    HostMidiPlayer& operator=(const HostMidiPlayer&) = delete;

    // Opens a port once; later calls return true at once. An empty name takes
    // the default port; a name not found is reported and the default taken.
    bool open(const std::string& wanted);
    // Stops what plays, loads the Standard MIDI song and plays it, looping,
    // from the playback thread. Nothing without an open port.
    void play(const std::vector<std::uint8_t>& song);
    // Ends the thread, clears the song and silences the port.
    void stop();
    void all_notes_off();

    bool is_open() const { return open_; }
    const std::string& port_name() const { return port_name_; }
    bool playing() const;

private:
    void step(int budget_ms);
    void send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    void run();

    MidiOutFactory factory_;
    std::unique_ptr<MidiOutPort> out_;
    std::string port_name_;
    bool open_ = false;
    std::thread thread_;
    std::atomic<bool> running_{false};
    mutable std::mutex mutex_;
    MidiSequencer sequence_;
    bool playing_ = false;
};

}  // namespace quorlix::presentation
