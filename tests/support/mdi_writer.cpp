/*
 * Builds Standard MIDI byte streams in memory for the tests. An MdiTrack collects events in call
 * order in its one byte buffer; the named methods end in channel_message, meta or sysex, which
 * write the delta time, then a status byte, then the data, and return the track for chaining.
 * mdi_file then puts chunk headers around finished tracks. Nothing adds an end-of-track event on
 * its own, so callers write it last, or leave it out on purpose.
 */
#include "tests/support/mdi_writer.h"

namespace quorlix::test {
namespace {

void put_u32be(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The list order is the stored byte order of the event, so it must stay as it is even if the
// struct's fields move.
void put_operator(Bytes& out, const OplOperatorBytes& op) {
    out.insert(out.end(), {op.ksl, op.multiple, op.feedback, op.attack, op.sustain, op.sustaining, op.decay,
                           op.release, op.output_level, op.am, op.vibrato, op.ksr, op.fm});
}

}  // namespace

// Splits the value into 7-bit groups, lowest first, then writes them highest first with the top
// bit set on each but the last. 200 gives the groups 0x48 and 0x01 and is written as 81 48.
void put_vlq(Bytes& out, std::uint32_t value) {
    // 32 bits in groups of seven need at most five entries.
    std::uint8_t groups[5];
    int n = 0;
    // Testing after the first pass makes zero one group, so it is written as a single 00 byte.
    do {
        groups[n++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n > 1) out.push_back(static_cast<std::uint8_t>(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

Bytes adlib_instrument_data(std::uint8_t channel, const OplOperatorBytes& modulator,
                            const OplOperatorBytes& carrier, std::uint8_t modulator_wave,
                            std::uint8_t carrier_wave) {
    // After the id come the type 1, high byte first, and the channel; with two 13-byte operators
    // and two wave bytes the data is 34 bytes long.
    Bytes d{0x00, 0x00, 0x3F, 0x00, 0x01, channel};
    put_operator(d, modulator);
    put_operator(d, carrier);
    d.push_back(modulator_wave);
    d.push_back(carrier_wave);
    return d;
}

Bytes adlib_value_data(std::uint16_t type, std::uint8_t value) {
    return {0x00, 0x00, 0x3F, static_cast<std::uint8_t>(type >> 8), static_cast<std::uint8_t>(type), value};
}

// Data values are cut to eight bits, not seven, so a value from 128 up keeps its top bit and reads
// as a status byte.
MdiTrack& MdiTrack::channel_message(std::uint32_t delta, int status, std::initializer_list<int> data) {
    put_vlq(out_, delta);
    out_.push_back(static_cast<std::uint8_t>(status));
    for (int d : data) out_.push_back(static_cast<std::uint8_t>(d));
    return *this;
}

MdiTrack& MdiTrack::note_on(std::uint32_t delta, int channel, int note, int velocity) {
    return channel_message(delta, 0x90 | (channel & 15), {note, velocity});
}
MdiTrack& MdiTrack::note_off(std::uint32_t delta, int channel, int note, int velocity) {
    return channel_message(delta, 0x80 | (channel & 15), {note, velocity});
}
MdiTrack& MdiTrack::control(std::uint32_t delta, int channel, int controller, int value) {
    return channel_message(delta, 0xB0 | (channel & 15), {controller, value});
}
MdiTrack& MdiTrack::program(std::uint32_t delta, int channel, int program) {
    return channel_message(delta, 0xC0 | (channel & 15), {program});
}
MdiTrack& MdiTrack::pitch_bend(std::uint32_t delta, int channel, int lsb, int msb) {
    return channel_message(delta, 0xE0 | (channel & 15), {lsb, msb});
}

// The tempo is a 24-bit big-endian number: 500000 is 0x07A120 and is written as 07 A1 20. Bits
// above the 24th are dropped.
MdiTrack& MdiTrack::tempo(std::uint32_t delta, std::uint32_t us) {
    const std::uint8_t d[3] = {static_cast<std::uint8_t>(us >> 16), static_cast<std::uint8_t>(us >> 8),
                               static_cast<std::uint8_t>(us)};
    return meta(delta, 0x51, d);
}

MdiTrack& MdiTrack::meta(std::uint32_t delta, std::uint8_t type, std::span<const std::uint8_t> data) {
    put_vlq(out_, delta);
    out_.push_back(0xFF);
    out_.push_back(type);
    put_vlq(out_, static_cast<std::uint32_t>(data.size()));
    out_.insert(out_.end(), data.begin(), data.end());
    return *this;
}

// The length counts just the given data, so a closing F7 must be part of it when wanted.
MdiTrack& MdiTrack::sysex(std::uint32_t delta, std::span<const std::uint8_t> data) {
    put_vlq(out_, delta);
    out_.push_back(0xF0);
    put_vlq(out_, static_cast<std::uint32_t>(data.size()));
    out_.insert(out_.end(), data.begin(), data.end());
    return *this;
}

MdiTrack& MdiTrack::adlib_instrument(std::uint32_t delta, std::uint8_t channel,
                                     const OplOperatorBytes& modulator, const OplOperatorBytes& carrier) {
    // The temporary vector lives until the full call ends, so the span that meta receives stays
    // valid while it is copied. Both wave bytes keep their default of 0.
    return meta(delta, 0x7F, adlib_instrument_data(channel, modulator, carrier));
}

MdiTrack& MdiTrack::adlib_value(std::uint32_t delta, std::uint16_t type, std::uint8_t value) {
    return meta(delta, 0x7F, adlib_value_data(type, value));
}

MdiTrack& MdiTrack::end_of_track(std::uint32_t delta) {
    return meta(delta, 0x2F, {});
}

MdiTrack& MdiTrack::raw(std::initializer_list<std::uint8_t> bytes) {
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    return *this;
}
MdiTrack& MdiTrack::raw(std::span<const std::uint8_t> bytes) {
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    return *this;
}

Bytes mdi_file(std::uint16_t division, const std::vector<Bytes>& tracks) {
    Bytes out{'M', 'T', 'h', 'd'};
    put_u32be(out, 6);
    const std::uint16_t format = tracks.size() > 1 ? 1 : 0;
    // The header has 16 bits for the track count, so more than 65535 tracks do not fit.
    const auto count = static_cast<std::uint16_t>(tracks.size());
    out.insert(out.end(), {static_cast<std::uint8_t>(format >> 8), static_cast<std::uint8_t>(format),
                           static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count),
                           static_cast<std::uint8_t>(division >> 8), static_cast<std::uint8_t>(division)});
    for (const Bytes& t : tracks) {
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        put_u32be(out, static_cast<std::uint32_t>(t.size()));
        out.insert(out.end(), t.begin(), t.end());
    }
    return out;
}

Bytes demo_mdi_song() {
    OplOperatorBytes mod;
    mod.multiple = 2;
    mod.feedback = 5;
    mod.output_level = 20;
    OplOperatorBytes car;
    car.output_level = 0;
    car.fm = 0;

    MdiTrack conductor;
    // 500000 microseconds a quarter note is 120 quarter notes a minute.
    conductor.tempo(0, 500000).adlib_value(0, 2, 1).adlib_value(0, 3, 2).end_of_track(0);

    MdiTrack music;
    for (std::uint8_t ch = 0; ch < 6; ++ch) music.adlib_instrument(0, ch, mod, car);
    // The raw bytes must directly follow a channel 0 note-on, whose status they reuse for note 64.
    // The drum note on channel 9 ends through a note-on with velocity 0. The deltas add up to 12 +
    // 12 + 24 + 48 = 96 ticks, one quarter note at the division below.
    music.note_on(0, 0, 60, 100)
        .raw({0x00, 0x40, 0x64})  // running status: a second note on channel 0
        .note_on(0, 1, 48, 90)
        .note_on(0, 9, 36, 127)
        .control(12, 2, 7, 100)
        .pitch_bend(12, 1, 0, 0x40)
        .note_off(24, 0, 60)
        .note_on(0, 3, 55, 80)
        .note_on(0, 4, 67, 80)
        .note_on(0, 5, 72, 70)
        .note_on(48, 9, 36, 0)
        .note_off(0, 1, 48)
        .note_off(0, 0, 64)
        .note_off(0, 3, 55)
        .note_off(0, 4, 67)
        .note_off(0, 5, 72)
        .end_of_track(0);
    return mdi_file(96, {conductor.bytes(), music.bytes()});
}

}  // namespace quorlix::test
