// The "opl" music backend: plays the game's MDI songs on an emulated OPL3 the
// way an AdLib card would, register by register, and renders interleaved
// 16-bit stereo at the output rate.
//
// Logical channels 0..5 are melodic (OPL channels 0..5); 6 bass drum, 7 snare,
// 8 tom, 9 cymbal and 10 hi-hat play on the chip's rhythm section. MDI
// channels 11..15 are not played.
//
// No lock of its own: the owner calls every method under its mixer lock.
// `render` allocates nothing and looks at events only when one is due.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "formats/bytes.h"
#include "formats/mdi.h"
#include "presentation/audio/opl3_chip.h"

namespace quorlix::presentation {

class OplMusicPlayer {
public:
    explicit OplMusicPlayer(int rate);
    OplMusicPlayer(const OplMusicPlayer&) = delete;
    OplMusicPlayer& operator=(const OplMusicPlayer&) = delete;

    // Starts the song from the beginning on a freshly reset chip; returns
    // whether it plays (false for a song the parser rejects or one without events).
    bool open(const formats::Bytes& mdi);
    // Fills `frames` stereo frames; returns how many came from the chip, the
    // rest of the buffer is zero.
    int render(int frames, std::int16_t* out);
    // Keys off the melodic channels and clears the rhythm keys.
    void all_notes_off();
    // The owner's stop: silence at once, without a release tail.
    void stop();

    // Set by the owner before `open`: a looping song never ends by itself.
    void set_loop(bool loop) { loop_ = loop; }
    bool loop() const { return loop_; }
    bool playing() const { return playing_; }
    int rate() const { return rate_; }
    void set_write_hook(Opl3WriteHook hook) { chip_.write_hook = std::move(hook); }

private:
    struct Channel {
        int note = -1;
        int bend = 8192;
        int volume = -1;
        std::array<int, 2> level{-1, -1};  // output level of the first and second slot
        std::array<int, 2> ksl{0, 0};
    };

    int advance_events(int block_left);
    int song_end();
    void handle_event(const formats::MdiStreamEvent& e);
    void handle_adlib(const formats::MdiStreamEvent& e);
    void handle_channel_message(const formats::MdiStreamEvent& e);
    void note_off(int channel);
    void apply_channel_volume(int channel, int volume);
    void apply_slot_state(int slot, const formats::MdiOplOperatorState& state, int channel);
    void set_opl_pitch(int opl_channel, double note, bool key_on);
    void write_rhythm();
    void write(std::uint16_t reg, unsigned value) {
        quorlix_OPL3_WriteReg(chip_, reg, static_cast<std::uint8_t>(value));
    }
    void restart_position();

    Opl3Chip chip_;
    int rate_;
    formats::MdiEventStream song_;

    std::size_t next_ = 0;
    std::uint32_t tick_ = 0;
    int tempo_ = 500000;
    double carried_ = 0;
    int countdown_ = 0;
    // Whether any time passed since the song last started over; a looping song
    // without any is played once per rendered block instead of spinning.
    bool waited_this_pass_ = false;

    bool loop_ = false;
    bool tail_ = false;
    bool playing_ = false;

    bool deep_tremolo_ = true;  // 0xBD bit 7
    bool deep_vibrato_ = true;  // 0xBD bit 6
    bool rhythm_mode_ = true;   // 0xBD bit 5
    std::uint8_t rhythm_keys_ = 0;

    std::array<Channel, 11> channels_{};
    std::array<std::uint8_t, 9> b0_shadow_{};
};

}  // namespace quorlix::presentation
