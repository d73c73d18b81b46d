/*
 * Makes the fixture's songs and sound effects by arithmetic. A song name selects a style from a
 * table, and one shared 16-step pattern is written out as an MDI file in that style. A sample name
 * selects one of three generators, whose unsigned 8-bit samples, centred on 128, are wrapped in a
 * VOC file. An unknown name throws std::invalid_argument in either case.
 */
#include "tests/support/fixture_sound.h"

#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>

#include "tests/support/mdi_writer.h"
#include "tests/support/voc_writer.h"

namespace quorlix::test {

namespace {

struct SongStyle {
    int root;             // MIDI note of the tune's first degree
    std::uint32_t tempo;  // microseconds per quarter note
    bool minor;
};

// Built on the first call and kept afterwards, so fixture_song may compare an iterator from one
// call with end() from another.
const std::map<std::string, SongStyle>& song_styles() {
    static const std::map<std::string, SongStyle> styles = {
        {"INTRO.MDI", {60, 500000, false}}, {"ZUL1.MDI", {62, 450000, false}},
        {"ROCKY.MDI", {57, 400000, true}},  {"BOY16.MDI", {64, 480000, false}},
        {"ZUL6.MDI", {55, 520000, true}},   {"ZUL8.MDI", {59, 430000, true}},
        {"BONUS.MDI", {67, 350000, false}}, {"FIN.MDI", {65, 600000, false}},
        {"MORT.MDI", {53, 700000, true}},
    };
    return styles;
}

Bytes make_song(const SongStyle& style) {
    static constexpr std::array<int, 8> kMajor = {0, 2, 4, 5, 7, 5, 4, 2};
    static constexpr std::array<int, 8> kMinor = {0, 3, 5, 7, 10, 7, 5, 3};
    const auto& degrees = style.minor ? kMinor : kMajor;

    OplOperatorBytes mod;
    mod.multiple = 2;
    mod.feedback = 4;
    mod.output_level = 22;
    OplOperatorBytes car;
    car.fm = 0;

    // One track, as the game's own songs are: the MIDI backends convert only
    // the first. Melody on channel 0, bass on channel 1 and a kick on the drum
    // channel.
    MdiTrack music;
    music.tempo(0, style.tempo).adlib_value(0, 3, 2);
    music.adlib_instrument(0, 0, mod, car).adlib_instrument(0, 1, mod, car);
    std::uint32_t gap = 0;
    for (int step = 0; step < 16; ++step) {
        // The eight degrees play twice, the second time an octave up: step 12 of ROCKY.MDI takes
        // kMinor[4] = 10 and gives 57 + 10 + 12 = 79.
        const int melody = style.root + degrees[static_cast<std::size_t>(step % 8)] + (step >= 8 ? 12 : 0);
        const bool beat = step % 2 == 0;
        music.note_on(gap, 0, melody, 100);
        if (beat) music.note_on(0, 1, style.root - 12, 90).note_on(0, 9, 36, 110);
        // Times count from the previous event, so the 40 ticks are spent once and the bass and
        // kick, released at 0, end with the melody. With the rest of 8 carried in gap, a step
        // lasts 48 ticks.
        music.note_off(40, 0, melody);
        if (beat) music.note_off(0, 1, style.root - 12).note_off(0, 9, 36);
        gap = 8;
    }
    music.end_of_track(gap);
    return mdi_file(96, {music.bytes()});
}

// The VOC time constant, 256 - 1000000 / 8000 = 131.
constexpr std::uint8_t k8000Hz = 0x83;

std::uint8_t clamp_sample(int v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// A dull thud: decaying noise from a fixed linear congruential sequence.
Bytes hit_samples() {
    Bytes out;
    std::uint32_t seed = 12345;
    const int n = 1600;
    for (int i = 0; i < n; ++i) {
        seed = seed * 1103515245U + 12345U;
        const int noise = static_cast<int>((seed >> 16) & 0xFF) - 128;
        // Multiplying before dividing matters: (n - i) / n alone is 0 for every i above 0. At i =
        // 800 a noise of -100 becomes -50, giving 78.
        out.push_back(clamp_sample(128 + noise * (n - i) / n));
    }
    return out;
}

// A spring: a square wave whose period shortens as it rises.
Bytes spring_samples() {
    Bytes out;
    const int n = 2400;
    int phase = 0;
    for (int i = 0; i < n; ++i) {
        // Falls from 40 to 11 and so is never a zero divisor. The running phase, unlike i %
        // period, does not jump about when the period changes.
        const int period = 40 - 30 * i / n;
        phase = (phase + 1) % period;
        const int amp = 90 * (n - i) / n;
        out.push_back(clamp_sample(128 + (phase < period / 2 ? amp : -amp)));
    }
    return out;
}

// A chime: two square-wave tones, the second higher.
Bytes chime_samples() {
    Bytes out;
    const int n = 2000;
    for (int i = 0; i < n; ++i) {
        const int period = i < n / 2 ? 16 : 12;
        // Fades from 80 to 10, so the chime still sounds at its last sample.
        const int amp = 70 * (n - i) / n + 10;
        out.push_back(clamp_sample(128 + ((i % period) < period / 2 ? amp : -amp)));
    }
    return out;
}

}  // namespace

const std::vector<std::string>& fixture_song_names() {
    // A separate list because the style map iterates alphabetically; each name here needs an entry
    // there, or fixture_song throws.
    static const std::vector<std::string> names = {"INTRO.MDI", "MORT.MDI", "FIN.MDI",
                                                   "BONUS.MDI", "ZUL1.MDI", "ROCKY.MDI",
                                                   "BOY16.MDI", "ZUL6.MDI", "ZUL8.MDI"};
    return names;
}

Bytes fixture_song(const std::string& name) {
    const auto it = song_styles().find(name);
    if (it == song_styles().end()) throw std::invalid_argument("no fixture song " + name);
    return make_song(it->second);
}

const std::vector<std::string>& fixture_sample_names() {
    static const std::vector<std::string> names = {"MASSUE2.VOC", "RESSORT.VOC", "BONUS.VOC"};
    return names;
}

Bytes fixture_sample(const std::string& name) {
    Bytes samples;
    if (name == "MASSUE2.VOC") {
        samples = hit_samples();
    } else if (name == "RESSORT.VOC") {
        samples = spring_samples();
    } else if (name == "BONUS.VOC") {
        samples = chime_samples();
    } else {
        throw std::invalid_argument("no fixture sample " + name);
    }
    return voc_file({voc_sound_block(k8000Hz, samples)});
}

}  // namespace quorlix::test
