/*
 * Turns a MIDI-style song into a flat list of tempo, AdLib and channel events. parse_mdi_events
 * checks the header, then steps from chunk to chunk by their declared lengths and has
 * parse_mdi_track append each track's events to one shared stream. Tick and running status start
 * afresh in each track. A structural error in any track discards the whole stream, including
 * events already appended.
 */
#include "formats/mdi.h"

#include <algorithm>
#include <limits>

#include "formats/midi_vlq.h"

namespace quorlix::formats {
namespace {

constexpr std::uint8_t kMetaTempo = 0x51;
constexpr std::uint8_t kMetaAdlib = 0x7F;
constexpr std::size_t kInstrumentLength = 34;
constexpr std::size_t kValueLength = 6;

// Thirteen operator bytes in file order, then the waveform stored apart.
MdiOplOperatorState read_operator(const std::uint8_t* p, std::uint8_t waveform) {
    MdiOplOperatorState op;
    // Masks cut each value to its field width, so an oversized file byte cannot spill into
    // neighbouring bits when fields are combined.
    op.ksl = p[0] & 3;
    op.multiple = p[1] & 15;
    op.feedback = p[2] & 7;
    op.attack = p[3] & 15;
    op.sustain = p[4] & 15;
    op.sustaining = p[5] != 0 ? 1 : 0;
    op.decay = p[6] & 15;
    op.release = p[7] & 15;
    op.total_level = p[8] & 63;
    op.am = p[9] != 0 ? 1 : 0;
    op.vibrato = p[10] != 0 ? 1 : 0;
    op.ksr = p[11] != 0 ? 1 : 0;
    op.connection = p[12] == 0 ? 1 : 0;
    op.waveform = waveform & 3;
    return op;
}

MdiStreamEvent adlib_event(std::int32_t tick, const std::uint8_t* data, std::size_t len) {
    MdiStreamEvent ev;
    ev.tick = tick;
    ev.kind = kMdiAdlib;
    if (len < 5) return ev;
    ev.adlib_type = (data[3] << 8) | data[4];
    // The length must match exactly; otherwise the event keeps its type but carries no instrument,
    // and likewise no value in the branch below.
    if (ev.adlib_type == 1 && len == kInstrumentLength) {
        ev.channel = data[5];
        ev.has_instrument = true;
        ev.modulator = read_operator(data + 6, data[32]);
        ev.carrier = read_operator(data + 19, data[33]);
    } else if ((ev.adlib_type == 2 || ev.adlib_type == 3) && len == kValueLength) {
        ev.value = data[5];
    }
    return ev;
}

int channel_data_bytes(std::uint8_t status) {
    switch (status & 0xF0) {
        case 0x80:
        case 0x90:
        case 0xA0:
        case 0xB0:
        case 0xE0:
            return 2;
        case 0xC0:
        case 0xD0:
            return 1;
        default:
            // Reached for system statuses (0xF0 and up), which the caller treats as an error once
            // system-exclusive and meta events have been handled.
            return -1;
    }
}

MdiEventStream rejected() {
    return MdiEventStream{};
}

}  // namespace

bool parse_mdi_track(ByteSpan data, std::size_t pos, std::size_t end, MdiEventStream& out) {
    if (end > data.size() || pos > end) return false;
    // Ticks are summed in 64 bits and held at the largest 32-bit tick, so a
    // damaged song full of huge delta times cannot overflow the signed field.
    std::int64_t tick = 0;
    // 0 means no running status; a real one is at least 0x80.
    std::uint8_t running = 0;
    while (true) {
        if (pos >= end) return true;
        const VlqRead delta = read_vlq(data, pos, end);
        if (!delta.complete || pos >= end) return true;

        std::uint8_t status = data[pos];
        if (status >= 0x80) {
            ++pos;
            // Channel statuses are remembered; 0xF0 and above clear the memory, so the next event
            // must bring its own status byte.
            running = status < 0xF0 ? status : 0;
        } else if (running != 0) {
            // pos stays put, because the byte just looked at is the first data byte. After 90 3C
            // 40, a delta time and then 3E 40 make another 0x90 message.
            status = running;
        } else {
            return false;
        }
        // Summed before the kind of event is known, so skipped events still move time forward.
        tick = std::min<std::int64_t>(tick + delta.value, std::numeric_limits<std::int32_t>::max());
        const auto tick32 = static_cast<std::int32_t>(tick);

        if (status == 0xF0 || status == 0xF7) {
            const VlqRead count = read_vlq(data, pos, end);
            // Capping the count at the bytes left keeps pos within end, which the unsigned
            // subtractions end - pos rely on.
            pos += static_cast<std::size_t>(std::min<std::uint64_t>(count.value, end - pos));
            continue;
        }
        if (status == 0xFF) {
            if (pos >= end) return false;
            const std::uint8_t type = data[pos++];
            const VlqRead count = read_vlq(data, pos, end);
            const auto len = static_cast<std::size_t>(std::min<std::uint64_t>(count.value, end - pos));
            const std::uint8_t* meta = data.data() + pos;
            // Moves past the data before the type is looked at, so meta events of other types are
            // skipped whole.
            pos += len;
            if (type == kMetaTempo && len == 3) {
                MdiStreamEvent ev;
                ev.tick = tick32;
                ev.kind = kMdiTempo;
                // Three bytes, highest first: 07 A1 20 gives 0x07A120 = 500000 microseconds per
                // quarter note.
                ev.tempo = (static_cast<std::uint32_t>(meta[0]) << 16) | (meta[1] << 8) | meta[2];
                out.events.push_back(ev);
            } else if (type == kMetaAdlib) {
                out.events.push_back(adlib_event(tick32, meta, len));
            }
            continue;
        }
        const int need = channel_data_bytes(status);
        // The sign test must come first: cast to size_t, -1 would become a huge number.
        if (need < 0 || end - pos < static_cast<std::size_t>(need)) return false;
        MdiStreamEvent ev;
        ev.tick = tick32;
        ev.kind = kMdiChannelMessage;
        ev.status = status;
        ev.data1 = data[pos];
        ev.data2 = need == 2 ? data[pos + 1] : 0;
        pos += static_cast<std::size_t>(need);
        out.events.push_back(ev);
    }
}

MdiEventStream parse_mdi_events(ByteSpan data) {
    const ByteView view(data);
    // 14 bytes are the 8-byte chunk head plus the 6 header bytes read below.
    if (!view.has(0, 14) || view.u32be(0) != 0x4D546864U) return rejected();  // "MThd"
    const std::uint64_t header_len = view.u32be(4);
    if (header_len < 6 || !view.has(0, 8 + header_len)) return rejected();

    MdiEventStream stream;
    stream.ticks_per_quarter = view.u16be(12);
    const std::uint16_t tracks = view.u16be(10);
    // Uses the declared header length, so a header longer than 6 bytes is stepped over in full.
    std::uint64_t chunk = 8 + header_len;
    for (std::uint32_t i = 0; i < tracks; ++i) {
        if (!view.has(chunk, 8) || view.u32be(chunk) != 0x4D54726BU) return rejected();  // "MTrk"
        const std::uint64_t body = chunk + 8;
        // The 64-bit sum cannot wrap, even for a declared length near 4 GiB, so the check below
        // sees the true end.
        const std::uint64_t end = body + view.u32be(chunk + 4);
        if (end > data.size()) return rejected();
        if (!parse_mdi_track(data, static_cast<std::size_t>(body), static_cast<std::size_t>(end), stream)) {
            return rejected();
        }
        chunk = end;
    }
    // Set only after every declared track has been read; a header with 0 tracks also gets here,
    // with no events.
    stream.ok = true;
    return stream;
}

}  // namespace quorlix::formats
