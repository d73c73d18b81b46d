/*
 * Turns a parsed MDI song into OPL register writes and draws the resulting sound from the emulated
 * chip. Rendering alternates two steps: advance_events runs the events that are due and returns
 * the frames until the next one, then the chip sounds for that countdown or the rest of the block,
 * whichever is shorter. Several registers pack a key bit together with other settings, so the
 * player rebuilds them from its own copies (b0_shadow_, rhythm_keys_ and the 0xBD flags), which
 * must stay in step with what was written. A successful open has to come first; until then render
 * only produces zeros.
 */
#include "presentation/audio/opl_music.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace quorlix::presentation {
namespace {

constexpr int kStartTempo = 500000;
constexpr int kCentreBend = 8192;
constexpr double kTailSeconds = 0.35;

// Operator slots of each logical channel, in the chip's slot order (-1 = none).
constexpr std::array<std::array<int, 2>, 11> kSlotMap{
    {{0, 3}, {1, 4}, {2, 5}, {6, 9}, {7, 10}, {8, 11}, {12, 15}, {16, -1}, {14, -1}, {17, -1}, {13, -1}}};
// Offset of each slot within the 0x20, 0x40, 0x60, 0x80 and 0xE0 register groups. The offsets have
// gaps, so a slot number cannot be added directly: slot 6 has offset 8 and its level register is
// 0x48.
constexpr std::array<int, 18> kOperatorRegisterBase{0,  1,  2,  3,  4,  5,  8,  9,  10,
                                                    11, 12, 13, 16, 17, 18, 19, 20, 21};
constexpr std::array<int, 18> kChannelRegisterBase{0, 1, 2, 0, 1, 2, 3, 4, 5, 3, 4, 5, 6, 7, 8, 6, 7, 8};
constexpr std::array<std::uint8_t, 11> kRhythmBits{0, 0, 0, 0, 0, 0, 0x10, 0x08, 0x04, 0x02, 0x01};
// Slots whose channel's feedback/connection register an instrument writes.
constexpr unsigned kModulatorSlots = 0x71C7;

// The level register value for an instrument level scaled by a volume.
unsigned scaled_level(int ksl, int level, int volume) {
    // The register holds attenuation, so the level is inverted, scaled and inverted back; 64
    // rounds the division by 128. Level 20 at volume 64 gives (43 * 64 + 64) >> 7 = 22, hence 63 -
    // 22 = 41. Volume 127 leaves the level unchanged and volume 0 gives 63, the quietest.
    const int v = volume & 0x7F;
    return static_cast<unsigned>(ksl * 64 + 63 - (((63 - level) * v + 64) >> 7));
}

}  // namespace

OplMusicPlayer::OplMusicPlayer(int rate) : rate_(rate) {
    quorlix_OPL3_Reset(chip_, rate_);
}

bool OplMusicPlayer::open(const formats::Bytes& mdi) {
    song_ = formats::parse_mdi_events(mdi);

    restart_position();
    countdown_ = 0;
    tail_ = false;
    waited_this_pass_ = false;
    deep_tremolo_ = deep_vibrato_ = rhythm_mode_ = true;
    rhythm_keys_ = 0;
    channels_.fill(Channel{});
    b0_shadow_.fill(0);

    quorlix_OPL3_Reset(chip_, rate_);
    for (unsigned reg = 0x00; reg <= 0xFF; ++reg) write(static_cast<std::uint16_t>(reg), 0);
    write(0x01, 0x20);  // waveform select enable
    // 0xE0 is bits 7, 6 and 5, matching the three flags set above with no rhythm key down. If the
    // two disagreed, the first write_rhythm would change the depth or mode as a side effect.
    write(0xBD, 0xE0);

    // A rate of 0 or below could never count a wait down.
    playing_ = song_.ok && !song_.events.empty() && rate_ > 0;
    return playing_;
}

// Rewinds only the timeline. Instruments, bends, volumes and sounding notes stay as they are, so a
// looping song carries them into its next pass.
void OplMusicPlayer::restart_position() {
    next_ = 0;
    tick_ = 0;
    tempo_ = kStartTempo;
    carried_ = 0;
}

int OplMusicPlayer::render(int frames, std::int16_t* out) {
    if (frames <= 0) return 0;
    int done = 0;
    while (done < frames && playing_) {
        // Repeats because advance_events can return 0 while still playing: at a rate of 2 the tail
        // is 0.7 frames, cut to 0, and only the next call ends the song.
        while (countdown_ == 0) {
            countdown_ = advance_events(frames - done);
            if (!playing_) break;
        }
        if (!playing_) break;
        const int n = std::min(countdown_, frames - done);
        opl3_render_stereo(chip_, out + 2 * static_cast<std::ptrdiff_t>(done), n);
        countdown_ -= n;
        done += n;
    }
    std::fill(out + 2 * static_cast<std::ptrdiff_t>(done), out + 2 * static_cast<std::ptrdiff_t>(frames),
              std::int16_t{0});
    return done;
}

int OplMusicPlayer::advance_events(int block_left) {
    const auto& events = song_.events;
    for (;;) {
        if (next_ >= events.size()) {
            if (events.empty() || !loop_) return song_end();
            const bool spinning = !waited_this_pass_;
            restart_position();
            waited_this_pass_ = false;
            // A whole pass without time in it would restart for ever: let the
            // rest of this block sound and carry on with the next block.
            if (spinning) return std::max(block_left, 1);
        }
        const formats::MdiStreamEvent& e = events[next_];
        const auto event_tick = static_cast<std::uint32_t>(e.tick);
        // An event stamped earlier than the current position counts as due now; the unsigned
        // subtraction would otherwise wrap into a huge wait.
        const std::uint32_t distance = event_tick > tick_ ? event_tick - tick_ : 0;
        if (distance > 0 && song_.ticks_per_quarter > 0) {
            const std::uint64_t micros =
                static_cast<std::uint64_t>(distance) * static_cast<std::uint64_t>(tempo_);
            // The fraction left from earlier waits is added so that rounding never builds up into
            // drift. With 120 ticks per quarter, tempo 500000 and 44100 Hz, one tick is 183.75
            // frames: the first wait is 183 with 0.75 carried, the next 184 with 0.5 carried.
            const double frames = static_cast<double>(micros) /
                                      (static_cast<double>(song_.ticks_per_quarter) * 1000000.0) * rate_ +
                                  carried_;
            // The position moves before the wait is served, so the call after the countdown finds
            // no distance left and runs the event instead of waiting again.
            tick_ = event_tick;
            // A damaged song's gap of hours must not overflow the frame count.
            if (frames >= static_cast<double>(std::numeric_limits<int>::max())) {
                carried_ = 0;
                waited_this_pass_ = true;
                return std::numeric_limits<int>::max();
            }
            const int whole = static_cast<int>(frames);
            carried_ = frames - whole;
            if (whole > 0) {
                waited_this_pass_ = true;
                return whole;
            }
            continue;
        }
        tick_ = event_tick;
        handle_event(e);
        ++next_;
    }
}

// Reached twice per song. The first call releases the keys and returns a short countdown in which
// the envelopes can fade; the second, once that has run out, ends playback.
int OplMusicPlayer::song_end() {
    if (tail_) {
        playing_ = false;
        return 0;
    }
    tail_ = true;
    all_notes_off();
    return std::max(0, static_cast<int>(rate_ * kTailSeconds));
}

void OplMusicPlayer::stop() {
    if (playing_) all_notes_off();
    playing_ = false;
}

void OplMusicPlayer::handle_event(const formats::MdiStreamEvent& e) {
    switch (e.kind) {
        case formats::kMdiTempo:
            tempo_ = static_cast<int>(std::min<std::uint32_t>(e.tempo, std::numeric_limits<int>::max()));
            break;
        case formats::kMdiAdlib:
            handle_adlib(e);
            break;
        case formats::kMdiChannelMessage:
            handle_channel_message(e);
            break;
        default:
            break;
    }
}

void OplMusicPlayer::handle_adlib(const formats::MdiStreamEvent& e) {
    switch (e.adlib_type) {
        case 1: {
            if (!e.has_instrument || e.channel < 0 || e.channel > 10) return;
            const auto channel = static_cast<std::size_t>(e.channel);
            const int first = kSlotMap[channel][0];
            const int second = kSlotMap[channel][1];
            apply_slot_state(first, e.modulator, e.channel);
            if (second >= 0) apply_slot_state(second, e.carrier, e.channel);
            // Only a slot in the mask writes 0xC0. The snare (slot 16) and cymbal (slot 17)
            // therefore leave the feedback of the channel they share untouched, while the hi-hat
            // (slot 13) and tom (slot 14) set it for channels 7 and 8.
            if ((kModulatorSlots >> first) & 1U) {
                write(
                    static_cast<std::uint16_t>(0xC0 + kChannelRegisterBase[static_cast<std::size_t>(first)]),
                    (e.modulator.feedback & 7U) * 2 + e.modulator.connection);
            }
            break;
        }
        case 2:
            deep_tremolo_ = e.value != 0;
            write_rhythm();
            break;
        case 3:
            deep_vibrato_ = e.value != 0;
            write_rhythm();
            break;
        default:
            break;
    }
}

void OplMusicPlayer::handle_channel_message(const formats::MdiStreamEvent& e) {
    const int channel = e.status & 0x0F;
    if (channel > 10) return;
    Channel& c = channels_[static_cast<std::size_t>(channel)];
    // A bend of 8192 is neutral and 4096 steps make a semitone, so the range is about two
    // semitones each way: bend 0 lowers the note by 2.
    const auto pitch = [&c] { return c.note + (c.bend - kCentreBend) / 4096.0; };
    switch (e.status & 0xF0) {
        case 0x80:
            note_off(channel);
            break;
        case 0x90:
            if (e.data2 == 0) {
                note_off(channel);
                break;
            }
            c.note = e.data1;
            apply_channel_volume(channel, e.data2);
            // No key-off first: a new note on a sounding channel glides without
            // restarting the envelope, as the game's driver does.
            if (channel <= 5) {
                set_opl_pitch(channel, pitch(), true);
            } else if (channel == 6) {
                // The key-on flag stays false for rhythm channels because their keys live in 0xBD,
                // written below once the pitch is set.
                set_opl_pitch(6, pitch(), false);
            } else if (channel == 8) {
                // Quirk: the tom retunes OPL channel 7, so snare and hi-hat sound a fifth above it.
                set_opl_pitch(8, pitch(), false);
                set_opl_pitch(7, pitch() + 7, false);
            }
            if (channel >= 6) {
                rhythm_keys_ |= kRhythmBits[static_cast<std::size_t>(channel)];
                write_rhythm();
            }
            break;
        case 0xA0:
            apply_channel_volume(channel, e.data2);
            break;
        case 0xD0:
            apply_channel_volume(channel, e.data1);
            break;
        case 0xE0:
            c.bend = ((e.data2 & 0x7F) << 7) | (e.data1 & 0x7F);
            // The bend is stored for the next note, but nothing is retuned while no note is held:
            // set_opl_pitch with key-on would start a released channel again.
            if (c.note < 0) break;
            if (channel <= 5) {
                set_opl_pitch(channel, pitch(), true);
            } else if (channel == 6) {
                set_opl_pitch(6, pitch(), false);
            }
            break;
        default:
            break;
    }
}

// Each channel holds one note, so a note-off ends it whatever note number the message carries.
// Clearing only bit 5 (0x20) of the shadow keeps block and f-number, letting the release fade at
// the same pitch.
void OplMusicPlayer::note_off(int channel) {
    channels_[static_cast<std::size_t>(channel)].note = -1;
    if (channel <= 5) {
        auto& shadow = b0_shadow_[static_cast<std::size_t>(channel)];
        shadow = static_cast<std::uint8_t>(shadow & ~0x20U);
        write(static_cast<std::uint16_t>(0xB0 + channel), shadow);
    } else {
        rhythm_keys_ =
            static_cast<std::uint8_t>(rhythm_keys_ & ~kRhythmBits[static_cast<std::size_t>(channel)]);
        write_rhythm();
    }
}

void OplMusicPlayer::apply_channel_volume(int channel, int volume) {
    Channel& c = channels_[static_cast<std::size_t>(channel)];
    if (volume == c.volume) return;
    c.volume = volume;
    const auto& slots = kSlotMap[static_cast<std::size_t>(channel)];
    // Both slots are scaled whatever the connection, as the game's driver does.
    const int last = channel <= 6 ? 1 : 0;
    for (int i = 0; i <= last; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // A level of -1 means no instrument has been loaded into that slot yet, so there is
        // nothing to scale.
        if (c.level[k] < 0 || slots[k] < 0) continue;
        write(static_cast<std::uint16_t>(0x40 + kOperatorRegisterBase[static_cast<std::size_t>(slots[k])]),
              scaled_level(c.ksl[k], c.level[k], volume));
    }
}

void OplMusicPlayer::apply_slot_state(int slot, const formats::MdiOplOperatorState& s, int channel) {
    if (channel >= 0 && channel <= 10) {
        Channel& c = channels_[static_cast<std::size_t>(channel)];
        // Level and key scaling are remembered per slot because later volume changes must start
        // from the instrument's own values, not from an already scaled register.
        const std::size_t k = slot == kSlotMap[static_cast<std::size_t>(channel)][0] ? 0 : 1;
        c.level[k] = s.total_level & 0x3F;
        c.ksl[k] = s.ksl & 3;
    }
    const int o = kOperatorRegisterBase[static_cast<std::size_t>(slot)];
    write(static_cast<std::uint16_t>(0x20 + o),
          (s.am << 7U) | (s.vibrato << 6U) | (s.sustaining << 5U) | (s.ksr << 4U) | (s.multiple & 0x0FU));
    write(static_cast<std::uint16_t>(0x40 + o), (s.ksl << 6U) | (s.total_level & 0x3FU));
    write(static_cast<std::uint16_t>(0x60 + o), (s.attack << 4U) | (s.decay & 0x0FU));
    write(static_cast<std::uint16_t>(0x80 + o), (s.sustain << 4U) | (s.release & 0x0FU));
    write(static_cast<std::uint16_t>(0xE0 + o), s.waveform & 3U);
}

void OplMusicPlayer::set_opl_pitch(int opl_channel, double note, bool key_on) {
    const double frequency = 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
    int block = 7;
    int fnum = 1023;
    for (int b = 0; b <= 7; ++b) {
        // Takes the lowest block whose f-number fits in ten bits, which gives the finest pitch
        // steps. For note 69 (440 Hz) blocks 0 to 3 give 9280, 4640, 2320 and 1160; block 4 gives
        // 580 and is used. Pitches too high even for block 7 stay at its top, f-number 1023.
        const double f = std::nearbyint(frequency * std::ldexp(1.0, 20 - b) / kOpl3NativeRate);
        if (f < 1024) {
            block = b;
            fnum = static_cast<int>(f);
            break;
        }
    }
    // The low byte goes first, since the 0xB0 write carries the key bit and would otherwise start
    // the note on a stale f-number.
    write(static_cast<std::uint16_t>(0xA0 + opl_channel), static_cast<unsigned>(fnum) & 0xFF);
    const auto b0 = static_cast<std::uint8_t>((fnum >> 8) + (block << 2) + (key_on ? 0x20 : 0));
    b0_shadow_[static_cast<std::size_t>(opl_channel)] = b0;
    write(static_cast<std::uint16_t>(0xB0 + opl_channel), b0);
}

// Unlike note_off, this zeroes the whole 0xB0 register, dropping block and high f-number bits
// along with the key. The rhythm keys go out through write_rhythm, so depth and mode bits survive.
void OplMusicPlayer::all_notes_off() {
    for (int ch = 0; ch <= 5; ++ch) {
        b0_shadow_[static_cast<std::size_t>(ch)] = 0;
        write(static_cast<std::uint16_t>(0xB0 + ch), 0);
    }
    rhythm_keys_ = 0;
    write_rhythm();
}

// Depth, mode and all five drum keys share one register, so any change resends the full byte: all
// flags set with the bass drum held is 0xE0 | 0x10 = 0xF0.
void OplMusicPlayer::write_rhythm() {
    write(0xBD, (unsigned{deep_tremolo_} << 7) | (unsigned{deep_vibrato_} << 6) |
                    (unsigned{rhythm_mode_} << 5) | rhythm_keys_);
}

}  // namespace quorlix::presentation
