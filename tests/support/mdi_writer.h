// Writes MDI songs: Standard MIDI chunks with the game's AdLib meta events.
//
//   MdiTrack t;
//   t.adlib_instrument(0, 0, mod, car).note_on(0, 0, 60, 100).note_off(96, 0, 60).end_of_track();
//   Bytes song = mdi_file(96, {t.bytes()});
//
// Every event method takes the delta time first and writes a full status byte;
// `raw` writes anything else (running status, broken events) byte for byte.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace quorlix::test {

using Bytes = std::vector<std::uint8_t>;

// Appends a MIDI variable-length quantity (any 32-bit value; five bytes when
// the value needs more than 28 bits, which only damaged files hold).
void put_vlq(Bytes& out, std::uint32_t value);

// The 13 bytes of one operator as the AdLib instrument event stores them.
struct OplOperatorBytes {
    std::uint8_t ksl = 0;
    std::uint8_t multiple = 1;
    std::uint8_t feedback = 0;
    std::uint8_t attack = 15;
    std::uint8_t sustain = 0;
    std::uint8_t sustaining = 1;
    std::uint8_t decay = 4;
    std::uint8_t release = 6;
    std::uint8_t output_level = 0;
    std::uint8_t am = 0;
    std::uint8_t vibrato = 0;
    std::uint8_t ksr = 0;
    std::uint8_t fm = 1;  // 0 selects additive synthesis
};

// The data of an AdLib meta event: manufacturer id 00 00 3F, then T.
Bytes adlib_instrument_data(std::uint8_t channel, const OplOperatorBytes& modulator,
                            const OplOperatorBytes& carrier, std::uint8_t modulator_wave = 0,
                            std::uint8_t carrier_wave = 0);
Bytes adlib_value_data(std::uint16_t type, std::uint8_t value);

class MdiTrack {
public:
    MdiTrack& note_on(std::uint32_t delta, int channel, int note, int velocity);
    MdiTrack& note_off(std::uint32_t delta, int channel, int note, int velocity = 0);
    MdiTrack& control(std::uint32_t delta, int channel, int controller, int value);
    MdiTrack& program(std::uint32_t delta, int channel, int program);
    MdiTrack& pitch_bend(std::uint32_t delta, int channel, int lsb, int msb);
    MdiTrack& tempo(std::uint32_t delta, std::uint32_t us_per_quarter);
    MdiTrack& meta(std::uint32_t delta, std::uint8_t type, std::span<const std::uint8_t> data);
    MdiTrack& sysex(std::uint32_t delta, std::span<const std::uint8_t> data);
    MdiTrack& adlib_instrument(std::uint32_t delta, std::uint8_t channel, const OplOperatorBytes& modulator,
                               const OplOperatorBytes& carrier);
    // T = 2 or 3 with its one value.
    MdiTrack& adlib_value(std::uint32_t delta, std::uint16_t type, std::uint8_t value);
    MdiTrack& end_of_track(std::uint32_t delta = 0);
    MdiTrack& raw(std::initializer_list<std::uint8_t> bytes);
    MdiTrack& raw(std::span<const std::uint8_t> bytes);

    const Bytes& bytes() const { return out_; }

private:
    MdiTrack& channel_message(std::uint32_t delta, int status, std::initializer_list<int> data);
    Bytes out_;
};

// "MThd" with a 6-byte header (format 1 for more than one track, else 0), then
// one "MTrk" chunk per track.
Bytes mdi_file(std::uint16_t division, const std::vector<Bytes>& tracks);

// A short two-track song in the game's style: tempo, AdLib instruments and
// settings, notes on channels 0-5 and 9 with running status, a pitch bend and
// a control change. Good as a valid fixture for damage loops and whole folders.
Bytes demo_mdi_song();

}  // namespace quorlix::test
