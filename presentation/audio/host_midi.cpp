/*
 * Plays songs on a system MIDI output from a thread of its own. open chooses a port, play parses a
 * song and starts the thread, and run turns elapsed time into millisecond budgets that step passes
 * to the sequencer, whose messages leave through send. mutex_ guards the sequence and playing_,
 * while running_ tells the thread to end. stop joins the thread before another song is put in, and
 * play does nothing until open has succeeded.
 */
#include "presentation/audio/host_midi.h"

#include <RtMidi.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "prepare/shown_text.h"
#include "presentation/audio/midi_stepper.h"
#include "presentation/base/failure.h"

namespace quorlix::presentation {
namespace {

constexpr const char* kClientName = "RtMidi Output Client";
constexpr const char* kOutPortName = "RtMidi Output";
constexpr const char* kAlsaSequencer = "/dev/snd/seq";
constexpr int kMaxStepMs = 250;
// One millisecond past kMaxStepMs: from this gap on, host_clock_step gives up the time it could
// not hand out.
constexpr std::int64_t kStallNs = 251'000'000;

// RtMidi reports through a callback once one is set: warnings are dropped and
// errors are kept for the call that raised them to throw.
struct RtMidiClient {
    std::unique_ptr<RtMidiOut> out;
    std::string error;

    template <typename Call>
    auto checked(Call call) {
        // Cleared first, so an error kept from an earlier call is not thrown for this one.
        error.clear();
        // A void result cannot be stored in a variable, so such calls need a branch of their own.
        if constexpr (std::is_void_v<decltype(call())>) {
            call();
            if (!error.empty()) throw std::runtime_error(error);
        } else {
            auto result = call();
            if (!error.empty()) throw std::runtime_error(error);
            return result;
        }
    }
};

void on_rtmidi_error(RtMidiError::Type type, const std::string& text, void* user) {
    if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING) return;
    static_cast<RtMidiClient*>(user)->error = text;
}

}  // namespace

std::unique_ptr<MidiOutPort> rtmidi_out_port() {
#ifdef __linux__
    // Without the ALSA sequencer RtMidi's constructor fails too, but only after
    // it and the ALSA library have complained on standard error, before the
    // error callback can be set: a machine without MIDI is no news.
    if (access(kAlsaSequencer, R_OK | W_OK) != 0) {
        throw std::runtime_error(std::string("no ALSA sequencer (") + kAlsaSequencer + ")");
    }
#endif
    // Shared by the four functions below, so the client lives as long as any of them. The raw
    // pointer given to the error callback stays valid too, because the client owns the RtMidiOut
    // that uses it.
    auto client = std::make_shared<RtMidiClient>();
    // Before the callback can be set the constructor throws; the caller takes
    // that as "no ports".
    client->out = std::make_unique<RtMidiOut>(RtMidi::UNSPECIFIED, kClientName);
    client->out->setErrorCallback(on_rtmidi_error, client.get());
    auto port = std::make_unique<MidiOutPort>();
    port->port_count = [client] { return client->checked([&] { return client->out->getPortCount(); }); };
    port->port_name = [client](unsigned i) {
        return client->checked([&] { return client->out->getPortName(i); });
    };
    port->open_port = [client](unsigned i, const std::string& name) {
        client->checked([&] { client->out->openPort(i, name); });
    };
    port->send = [client](std::span<const std::uint8_t> message) {
        client->checked([&] { client->out->sendMessage(message.data(), message.size()); });
    };
    return port;
}

std::vector<std::string> host_midi_list_ports(const MidiOutFactory& factory) {
    std::vector<std::string> names;
    try {
        const std::unique_ptr<MidiOutPort> out = factory();
        const unsigned count = out->port_count();
        for (unsigned i = 0; i < count; ++i) names.push_back(out->port_name(i));
    } catch (const std::exception&) {
        // The names gathered so far stand.
    }
    return names;
}

// The fragments are the outer loop, so their order outranks the ports' order: "CM-32L" followed by
// "MT-32" gives 1. The match is case-sensitive. With no match the result is 0, even for an empty
// list, so the caller must rule that out.
int default_midi_port(const std::vector<std::string>& names) {
    for (const char* fragment : {"MT-32", "MT32", "MUNT", "CM-32", "CM32"}) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i].find(fragment) != std::string::npos) return static_cast<int>(i);
        }
    }
    return 0;
}

HostMidiPlayer::HostMidiPlayer(MidiOutFactory factory) : factory_(std::move(factory)) {}

HostMidiPlayer::~HostMidiPlayer() {
    try {
        // Destroying a std::thread that is still joinable ends the program, so the thread has to
        // be joined here.
        stop();
    } catch (...) {
        // A failing join or notes-off must not leave the destructor.
    }
}

bool HostMidiPlayer::open(const std::string& wanted) {
    // An open player keeps its port, whatever name is asked for now.
    if (open_) return true;
    try {
        out_.reset();
        out_ = factory_();
        unsigned count = out_->port_count();
        if (count == 0) {
            report_failure(
                "host-midi: no MIDI output ports found.  Connect a MIDI device, run MUNT, or create a "
                "virtual "
                "MIDI port (CoreMIDI / ALSA seq).\n");
            out_.reset();
            return false;
        }
        int chosen = -1;
        if (!wanted.empty()) {
            for (unsigned i = 0; i < count && chosen < 0; ++i) {
                if (out_->port_name(i) == wanted) chosen = static_cast<int>(i);
            }
            if (chosen < 0)
                report_failure("host-midi: port \"%s\" not found; falling back to the default port.\n",
                               prepare::shown_value(wanted).c_str());
        }
        if (chosen < 0) {
            // Counted again because ports can vanish while the names are compared; with none left,
            // default_midi_port's 0 would name a port that does not exist.
            count = out_->port_count();
            if (count == 0) {
                out_.reset();
                return false;
            }
            std::vector<std::string> names;
            for (unsigned i = 0; i < count; ++i) names.push_back(out_->port_name(i));
            chosen = default_midi_port(names);
        }
        out_->open_port(static_cast<unsigned>(chosen), kOutPortName);
        port_name_ = out_->port_name(static_cast<unsigned>(chosen));
        // Set last, so a throw from any call above leaves the player closed.
        open_ = true;
        return true;
    } catch (const std::exception& e) {
        report_failure("host-midi: failed to open port: %s\n", prepare::shown_text(e.what()).c_str());
        out_.reset();
        return false;
    }
}

void HostMidiPlayer::play(const std::vector<std::uint8_t>& song) {
    if (!open_) return;
    // Besides silencing the old song, this joins its thread; assigning to a joinable std::thread
    // below would end the program.
    stop();
    // Parsed before the thread exists, so the lock is never held while reading.
    MidiSequencer fresh;
    const bool loaded = fresh.load(song);
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        sequence_ = std::move(fresh);
        playing_ = loaded;
    }
    if (loaded) {
        // Set before the thread starts, or run could see false and return at once.
        running_ = true;
        thread_ = std::thread([this] { run(); });
    }
}

void HostMidiPlayer::stop() {
    running_ = false;
    // Joined without holding mutex_, since the thread may be waiting for it in run and would then
    // never finish.
    if (thread_.joinable()) thread_.join();
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        playing_ = false;
    }
    // After the join, so the thread cannot start another note behind these messages.
    if (open_) all_notes_off();
}

bool HostMidiPlayer::playing() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return playing_;
}

void HostMidiPlayer::all_notes_off() {
    midi_all_notes_off([this](std::uint8_t s, std::uint8_t d1, std::uint8_t d2) { send(s, d1, d2); });
}

void HostMidiPlayer::send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    if (!out_) return;
    const std::uint8_t message[3] = {status, data1, data2};
    // Program change and channel pressure carry one data byte.
    const std::size_t length = (status & 0xE0) == 0xC0 ? 2 : 3;
    try {
        out_->send(std::span<const std::uint8_t>(message, length));
    } catch (const std::exception&) {
        // A lost message; playback goes on.
    }
}

// Reads the sequence and playing_ without locking, so the caller must hold mutex_, as run does.
void HostMidiPlayer::step(int budget_ms) {
    if (!playing_ || sequence_.events.empty()) return;
    step_midi_sequence(sequence_, budget_ms, 1000.0,
                       [this](std::uint8_t s, std::uint8_t d1, std::uint8_t d2) { send(s, d1, d2); });
}

HostClockStep host_clock_step(std::int64_t last_ns, std::int64_t now_ns) {
    const std::int64_t d = now_ns - last_ns;
    // Less than a millisecond hands out nothing and keeps the old start, so short waits add up
    // instead of being lost.
    if (d < 1'000'000) return {0, last_ns};
    // Capped before the conversion, so even a very long gap fits an int.
    const auto ms = static_cast<int>(std::min<std::int64_t>(d / 1'000'000, kMaxStepMs + 1));
    // The start moves only by whole milliseconds handed out: from 0 to 2.7 ms gives a budget of 2
    // and a start of 2.0 ms, with 0.7 carried over. A gap of 400 ms gives 250 and a start of now;
    // the other 150 are dropped, so the song does not race to catch up after a stall.
    const std::int64_t last = d >= kStallNs ? now_ns : last_ns + static_cast<std::int64_t>(ms) * 1'000'000;
    return {std::min(ms, kMaxStepMs), last};
}

void HostMidiPlayer::run() {
    using Clock = std::chrono::steady_clock;
    const auto now_ns = [] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
    };
    std::int64_t last = now_ns();
    // Sleeps happen outside the lock, so playing() waits at most for one step, and stop() for
    // little more than a step and a sleep.
    while (running_) {
        const HostClockStep wake = host_clock_step(last, now_ns());
        if (wake.budget_ms == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        last = wake.last_ns;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            step(wake.budget_ms);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace quorlix::presentation
