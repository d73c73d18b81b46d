#include "presentation/audio/midi_sequencer.h"

#include <algorithm>

#include "formats/bytes.h"

namespace quorlix::presentation {
namespace {

// Standard MIDI data (big-endian):
//   0       4  "MThd" (only "MT" is compared)
//   4       4  header length H
//   12      2  division (0 means 96)
//   H + 8   4  first chunk, taken as the track when it starts with 'M'
//   H + 12  4  track length L
//   H + 16  L  events
class TrackReader {
public:
    TrackReader(formats::ByteSpan data, std::uint64_t pos, std::uint64_t end)
        : data_(data), pos_(pos), end_(end) {}

    bool at_end() const { return pos_ >= end_; }
    std::uint8_t peek() const { return data_[pos_]; }
    std::uint8_t take() { return data_[pos_++]; }
    void skip(std::uint64_t n) { pos_ += std::min<std::uint64_t>(n, end_ - pos_); }
    bool has(std::uint64_t n) const { return pos_ <= end_ && n <= end_ - pos_; }

    // A variable-length quantity; false when the track ends inside it. Damaged
    // files may carry more than four bytes: the value then saturates.
    bool vlq(std::uint32_t& value) {
        std::uint64_t v = 0;
        while (pos_ < end_) {
            const std::uint8_t b = data_[pos_++];
            v = std::min<std::uint64_t>((v << 7) | (b & 0x7FU), 0xFFFFFFFFULL);
            if ((b & 0x80U) == 0) {
                value = static_cast<std::uint32_t>(v);
                return true;
            }
        }
        return false;
    }

private:
    formats::ByteSpan data_;
    std::uint64_t pos_;
    std::uint64_t end_;  // never beyond the data
};

void read_events(TrackReader& in, std::uint64_t track_end, std::vector<MidiEventMsg>& events) {
    std::uint8_t running = 0;
    std::uint32_t tick = 0;
    const std::uint64_t max_passes = track_end + 16;
    for (std::uint64_t pass = 0; !in.at_end() && pass < max_passes && events.size() < kMidiMaxEvents;
         ++pass) {
        std::uint32_t delta = 0;
        if (!in.vlq(delta) || in.at_end()) return;
        std::uint8_t status = 0;
        if (in.peek() >= 0x80) {
            status = in.take();
            // Meta and system events leave the running status alone.
            if (status < 0xF0) running = status;
        } else if (running != 0) {
            status = running;
        } else {
            return;
        }
        tick += delta;  // unsigned: a damaged file wraps instead of overflowing

        if (status == 0xFF) {
            if (in.at_end()) return;
            const std::uint8_t type = in.take();
            std::uint32_t len = 0;
            if (!in.vlq(len)) return;
            if (type == 0x51 && len == 3 && in.has(3)) {
                int tempo = in.take() << 16;
                tempo |= in.take() << 8;
                tempo |= in.take();
                len = 0;
                // A tempo of 0 would read as a channel message with status 0; it is dropped.
                if (tempo != 0) events.push_back({tick, 0, 0, 0, tempo});
            }
            in.skip(len);
        } else if (status >= 0xF0) {
            std::uint32_t len = 0;
            if (!in.vlq(len)) return;
            in.skip(len);
        } else {
            if (in.at_end()) return;
            const std::uint8_t d1 = in.take();
            std::uint8_t d2 = 0;
            if (status < 0xC0 || status >= 0xE0) {
                if (in.at_end()) return;
                d2 = in.take();
            }
            events.push_back({tick, status, d1, d2, 0});
        }
    }
}

}  // namespace

bool MidiSequencer::load(formats::ByteSpan data) {
    events.clear();
    next = 0;
    tick = 0;
    tempo = kMidiDefaultTempo;
    start_tempo = kMidiDefaultTempo;
    start_tick = 0;
    carried = 0;
    pass_time = 0;

    const formats::ByteView view(data);
    if (!view.has(0, 14) || view.u8(0) != 'M' || view.u8(1) != 'T') return false;
    division = view.u16be(12);
    if (division == 0) division = kMidiDefaultDivision;
    const std::uint64_t header_len = view.u32be(4);

    // Chunk ends in 64 bits: a length near 4 GB must not wrap past the data.
    if (!view.has(header_len + 8, 8) || view.u8(header_len + 8) != 'M') return false;
    const std::uint64_t track_start = header_len + 16;
    const std::uint64_t track_end =
        std::min<std::uint64_t>(data.size(), track_start + view.u32be(header_len + 12));

    TrackReader in(data, track_start, track_end);
    read_events(in, track_end, events);
    if (events.empty()) return false;

    start_tick = events.front().tick;
    if (start_tick != 0) {
        tempo = start_tempo;
        tick = start_tick;
        return true;
    }
    for (const MidiEventMsg& e : events) {
        if (e.tick != 0) break;
        if (e.is_tempo()) {
            start_tempo = e.tempo;
            break;
        }
    }
    tempo = start_tempo;
    tick = 0;
    return true;
}

}  // namespace quorlix::presentation
