/*
 * Builds sound effect definitions from stored instrument voices and renders one to a complete
 * stereo buffer. adlib_sfx_catalogue joins the fixed playing parameters with the voice words,
 * opl_sfx_lookup finds an entry, and render_adlib_sfx plays it on a chip of its own, so renders
 * share no state. Within a render the order matters: clear the registers, load both operators and
 * the channel byte, set the pitch, key on, render, key off, render the release.
 */
#include "presentation/audio/opl_sfx.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace quorlix::presentation {
namespace {

struct SfxParams {
    const char* id;
    int note;
    int velocity;
    int channel;
    int feedback_connection;
    int key_on_ms;
    int release_ms;
};

// Catalogue order. 0xC0 value 6 is feedback 3 with frequency modulation.
constexpr std::array<SfxParams, 3> kParams{{
    {"SFX_HIT", 24, 127, 3, 0, 800, 400},
    {"SFX_JUMP_APEX", 36, 127, 3, 6, 2500, 200},
    {"SFX_GENERIC", 36, 127, 3, 0, 1500, 800},
}};

// The two slots of each melodic channel, as indices into the offset table below. Channel 3 uses
// slots 6 and 9, at operator offsets 8 and 11.
constexpr std::array<std::array<std::size_t, 2>, 9> kVoiceIdxByChannel{
    {{0, 3}, {1, 4}, {2, 5}, {6, 9}, {7, 10}, {8, 11}, {12, 15}, {13, 16}, {14, 17}}};
constexpr std::array<int, 18> kOpOffsetByVoiceIdx{0,  1,  2,  3,  4,  5,  8,  9,  10,
                                                  11, 12, 13, 16, 17, 18, 19, 20, 21};

// Indices into an operator's 13 values.
enum OpField : std::size_t {
    kKsl,
    kMultiplier,
    kFeedback,
    kAttack,
    kSustainLevel,
    kSustaining,
    kDecay,
    kRelease,
    kOutputLevel,
    kTremolo,
    kVibrato,
    kKsr,
    kConnection
};

// Renders longer than this are refused rather than allocated.
constexpr std::int64_t kMaxFrames = std::numeric_limits<int>::max() / 4;

std::size_t voice_for(std::string_view id) {
    if (id == "SFX_HIT") return 2;
    if (id == "SFX_JUMP_APEX") return 1;
    return 0;
}

// Whole frames in a duration: 800 ms at 44100 Hz is 35280. Zero or negative durations give 0, and
// oversized ones give one more than the limit so that the caller's sum check refuses them before
// any narrowing cast.
std::int64_t frames_for(int ms, int rate) {
    const double frames = static_cast<double>(ms) * rate / 1000.0;
    if (!(frames > 0)) return 0;
    if (frames >= static_cast<double>(kMaxFrames)) return kMaxFrames + 1;
    return static_cast<std::int64_t>(frames);
}

void write_operator(Opl3Chip& chip, int o, const std::array<int, 13>& op, int wave, int v) {
    const auto reg = [o](int base) { return static_cast<std::uint16_t>(base + o); };
    const auto byte = [](int value) { return static_cast<std::uint8_t>(value & 0xFF); };
    quorlix_OPL3_WriteReg(
        chip, reg(0x20),
        byte((op[kTremolo] != 0) << 7 | (op[kVibrato] != 0) << 6 | (op[kSustaining] != 0) << 5 |
             (op[kKsr] != 0) << 4 | (op[kMultiplier] & 0x0F)));
    // Larger means louder here: it is the inverted output level scaled by velocity, and
    // subtracting it from 63 turns it back into a register level. Level 10 at velocity 127 gives
    // (53 * 127 + 64) >> 7 = 53, so 10 is written unchanged.
    const int attenuation = ((~op[kOutputLevel] & 0x3F) * v + 64) >> 7;
    quorlix_OPL3_WriteReg(chip, reg(0x40), byte(op[kKsl] * 64 + 63 - attenuation));
    quorlix_OPL3_WriteReg(chip, reg(0x60), byte((op[kAttack] << 4) | (op[kDecay] & 0x0F)));
    quorlix_OPL3_WriteReg(chip, reg(0x80), byte((op[kSustainLevel] << 4) | (op[kRelease] & 0x0F)));
    quorlix_OPL3_WriteReg(chip, reg(0xE0), byte(wave));
}

}  // namespace

OplSfxCatalogue adlib_sfx_catalogue(const prepare::AdlibSfxVoices& voices) {
    OplSfxCatalogue defs;
    for (const SfxParams& p : kParams) {
        const auto& words = voices.voices[voice_for(p.id)];
        OplSfxDef d;
        d.id = p.id;
        std::copy_n(words.begin(), 13, d.first_operator.begin());
        std::copy_n(words.begin() + 13, 13, d.second_operator.begin());
        d.first_wave = words[26];
        d.second_wave = words[27];
        d.note = p.note;
        d.velocity = p.velocity;
        d.channel = p.channel;
        d.feedback_connection = p.feedback_connection;
        d.key_on_ms = p.key_on_ms;
        d.release_ms = p.release_ms;
        defs.push_back(d);
    }
    return defs;
}

// The result points into the catalogue, so it is valid only while that vector lives and is not
// modified.
const OplSfxDef* opl_sfx_lookup(const OplSfxCatalogue& catalogue, std::string_view id) {
    for (const OplSfxDef& d : catalogue) {
        if (id == d.id) return &d;
    }
    return nullptr;
}

std::vector<std::string> opl_sfx_ids(const OplSfxCatalogue& catalogue) {
    std::vector<std::string> ids;
    for (const OplSfxDef& d : catalogue) ids.emplace_back(d.id);
    return ids;
}

std::vector<std::int16_t> render_adlib_sfx(const OplSfxDef& def, int rate, const Opl3WriteHook& hook) {
    // Notes below 12 are raised to 12, and from note 108 on n reaches 96 and the effect is
    // refused.
    const int n = std::max(def.note, 12) - 12;
    // Negative channels and waves are refused too: they would index the slot table.
    if (def.channel < 0 || def.channel > 8 || def.first_wave < 0 || def.first_wave > 3 ||
        def.second_wave < 0 || def.second_wave > 3 || rate < 1 || n >= 96) {
        return {};
    }
    const std::int64_t on_frames = frames_for(def.key_on_ms, rate);
    const std::int64_t off_frames = frames_for(def.release_ms, rate);
    if (on_frames + off_frames > kMaxFrames) return {};

    Opl3Chip chip;
    // Installed before the register clearing so that the hook sees those writes too; the reset
    // keeps it.
    chip.write_hook = hook;
    quorlix_OPL3_Reset(chip, rate);
    for (unsigned reg = 0x00; reg <= 0xFF; ++reg)
        quorlix_OPL3_WriteReg(chip, static_cast<std::uint16_t>(reg), 0);
    quorlix_OPL3_WriteReg(chip, 0x08, 0);
    quorlix_OPL3_WriteReg(chip, 0xBD, 0);  // melodic mode

    const int v = std::min(def.velocity, 127) & 0x7F;
    const auto& slots = kVoiceIdxByChannel[static_cast<std::size_t>(def.channel)];
    write_operator(chip, kOpOffsetByVoiceIdx[slots[0]], def.first_operator, def.first_wave, v);
    write_operator(chip, kOpOffsetByVoiceIdx[slots[1]], def.second_operator, def.second_wave, v);
    const auto channel_reg = [&def](int base) { return static_cast<std::uint16_t>(base + def.channel); };
    quorlix_OPL3_WriteReg(chip, channel_reg(0xC0), static_cast<std::uint8_t>(def.feedback_connection & 0xFF));

    const int semitone = n % 12;
    const int octave = n / 12;
    // 690 is the f-number of semitone 0, and octaves are made by the block. Note 36 gives n = 24,
    // octave 2, so block 1 with f-number 690.
    int fnum = semitone == 0 ? 690 : static_cast<int>(std::lround(690.0 * std::pow(2.0, semitone / 12.0)));
    int block = (octave - 1) & 7;
    // Octave 0 would wrap to block 7 in the line above. Block 0 with a halved f-number gives the
    // lower octave instead: note 12 uses 345.
    if (def.note < 24) {
        block = 0;
        fnum >>= 1;
    }
    // Quirk: semitones 7 to 11 give f-numbers above 1023, of which only the low ten bits reach the chip.
    const auto b0 = static_cast<std::uint8_t>(((fnum >> 8) & 3) | (block << 2));
    quorlix_OPL3_WriteReg(chip, channel_reg(0xA0), static_cast<std::uint8_t>(fnum & 0xFF));
    // Key-on comes last, when operators, feedback and the low f-number byte are in place; b0
    // itself stays without the key bit for the later key-off.
    quorlix_OPL3_WriteReg(chip, channel_reg(0xB0), static_cast<std::uint8_t>(b0 | 0x20));

    std::vector<std::int16_t> out(static_cast<std::size_t>(2 * (on_frames + off_frames)));
    opl3_render_stereo(chip, out.data(), static_cast<int>(on_frames));
    quorlix_OPL3_WriteReg(chip, channel_reg(0xB0), b0);  // key off
    // Continues on the same chip, so envelope and resampler carry on without a seam. The offset
    // counts samples, two per frame, and the buffer ends after release_ms even if the envelope is
    // still sounding.
    opl3_render_stereo(chip, out.data() + 2 * on_frames, static_cast<int>(off_frames));
    return out;
}

}  // namespace quorlix::presentation
