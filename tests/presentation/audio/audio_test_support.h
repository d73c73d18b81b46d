// Stand-ins for the audio tests: a soft synth that records what it is sent and
// how it is asked to render, MIDI port clients with made-up ports, and the
// backend factories built from them.
#pragma once

#include <cstdint>
#include <memory>
#include <chrono>
#include <mutex>
#include <thread>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "presentation/audio/host_midi.h"
#include "presentation/audio/pcm_midi_synth.h"
#include "presentation/audio/sdl_audio.h"

namespace quorlix::test {

struct SynthLog {
    std::vector<std::vector<std::uint8_t>> messages;  // status, data1, data2
    std::vector<std::size_t> render_frames;
    // Position in `messages` at each render.
    std::vector<std::size_t> render_after;
};

// Renders a constant `level` on both channels (or a ramp with `ramp` set).
class RecordingSynth final : public presentation::PcmMidiSynth {
public:
    explicit RecordingSynth(std::shared_ptr<SynthLog> log, std::int16_t level = 0)
        : log_(std::move(log)), level_(level) {}
    void send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) override {
        log_->messages.push_back({status, data1, data2});
    }
    void render(std::span<std::int16_t> out) override {
        log_->render_frames.push_back(out.size() / 2);
        log_->render_after.push_back(log_->messages.size());
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = ramp ? static_cast<std::int16_t>((counter_++ * 37) % 65536 - 32768) : level_;
    }
    bool ramp = false;

private:
    std::shared_ptr<SynthLog> log_;
    std::int16_t level_;
    long long counter_ = 0;
};

struct FakePorts {
    std::vector<std::string> names;
    bool throw_on_create = false;
    int created = 0;
    std::vector<unsigned> opened;
    std::mutex lock;  // the playback thread sends while the test may look
    std::vector<std::vector<std::uint8_t>> sent;
    void clear_sent() {
        const std::lock_guard<std::mutex> guard(lock);
        sent.clear();
    }
    // Waits until the playback thread has sent at least `count` messages, so
    // a loaded machine's late thread start never reads as a fault; false when
    // five seconds pass first.
    bool wait_for_sent(std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            {
                const std::lock_guard<std::mutex> guard(lock);
                if (sent.size() >= count) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
};

inline presentation::MidiOutFactory fake_midi_out(std::shared_ptr<FakePorts> ports) {
    return [ports]() -> std::unique_ptr<presentation::MidiOutPort> {
        ++ports->created;
        if (ports->throw_on_create) throw std::runtime_error("no sequencer");
        auto port = std::make_unique<presentation::MidiOutPort>();
        port->port_count = [ports] { return static_cast<unsigned>(ports->names.size()); };
        port->port_name = [ports](unsigned i) {
            if (i >= ports->names.size()) throw std::runtime_error("bad port");
            return ports->names[i];
        };
        port->open_port = [ports](unsigned i, const std::string&) { ports->opened.push_back(i); };
        port->send = [ports](std::span<const std::uint8_t> m) {
            const std::lock_guard<std::mutex> guard(ports->lock);
            ports->sent.emplace_back(m.begin(), m.end());
        };
        return port;
    };
}

// Backends where each soft synth exists or not as asked; every synth made
// records into `log`.
inline presentation::AudioBackends fake_backends(bool mt32, bool soundfont, std::shared_ptr<FakePorts> ports,
                                                 std::shared_ptr<SynthLog> log = std::make_shared<SynthLog>(),
                                                 std::int16_t level = 0) {
    presentation::AudioBackends b;
    b.start_mt32 = [mt32, log, level](const presentation::AudioSetup&,
                                      int) -> std::unique_ptr<presentation::PcmMidiSynth> {
        if (!mt32) return nullptr;
        return std::make_unique<RecordingSynth>(log, level);
    };
    b.start_soundfont = [soundfont, log, level](const presentation::AudioSetup&,
                                                int) -> std::unique_ptr<presentation::PcmMidiSynth> {
        if (!soundfont) return nullptr;
        return std::make_unique<RecordingSynth>(log, level);
    };
    b.midi_out = fake_midi_out(std::move(ports));
    return b;
}

}  // namespace quorlix::test
