/*
 * Checks the AdLib effect catalogue and its renderer without an audio device. Fixed voices go into
 * adlib_sfx_catalogue, a definition is looked up by id and sometimes altered, and render_adlib_sfx
 * turns it into interleaved stereo samples. An optional callback sees the register writes in
 * order, so the tests can check the chip programming as well as the sound. A definition or rate
 * that cannot be played gives an empty buffer.
 */
#include "presentation/audio/opl_sfx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace quorlix::presentation {
namespace {

using Write = std::pair<int, int>;
using Writes = std::vector<Write>;

// Three voices that differ in every field, so each effect shows which one it took.
prepare::AdlibSfxVoices test_voices() {
    prepare::AdlibSfxVoices v;
    // A row is 28 words: 0 to 12 describe the first operator, 13 to 25 the second, and 26 and 27
    // are their waves. So second_operator[3] is word 16, which is 14 in this row.
    v.voices[0] = {0, 1, 1, 15, 2, 1, 3, 5, 10, 0, 0, 0, 1, 0, 1, 0, 14, 3, 0, 5, 6, 0, 0, 0, 0, 1, 0, 0};
    v.voices[1] = {0, 2, 3, 13, 4, 0, 5, 7, 12, 0, 1, 0, 0, 0, 2, 0, 15, 1, 1, 2, 4, 5, 0, 0, 1, 0, 3, 0};
    v.voices[2] = {1, 3, 2, 12, 5, 1, 7, 9, 20, 1, 0, 1, 0, 0, 1, 0, 15, 2, 0, 4, 6, 0, 0, 1, 0, 1, 2, 1};
    return v;
}

TEST(OplSfx, TheCatalogueHoldsTheThreeEffectsOfTheVoices) {
    const OplSfxCatalogue catalogue = adlib_sfx_catalogue(test_voices());
    EXPECT_TRUE(opl_sfx_ids(OplSfxCatalogue{}).empty());
    // The order runs from the third voice back to the first. Lookup is exact, so a change of case
    // or a trailing space finds nothing.
    EXPECT_EQ(opl_sfx_ids(catalogue), (std::vector<std::string>{"SFX_HIT", "SFX_JUMP_APEX", "SFX_GENERIC"}));
    EXPECT_EQ(opl_sfx_lookup(catalogue, "sfx_hit"), nullptr);
    EXPECT_EQ(opl_sfx_lookup(catalogue, "SFX_HIT "), nullptr);
    EXPECT_EQ(opl_sfx_lookup(catalogue, "SFX_WAIT_AND_PLAY"), nullptr);

    const OplSfxDef* hit = opl_sfx_lookup(catalogue, "SFX_HIT");
    const OplSfxDef* jump = opl_sfx_lookup(catalogue, "SFX_JUMP_APEX");
    const OplSfxDef* generic = opl_sfx_lookup(catalogue, "SFX_GENERIC");
    // Stops here on a missing id, before the pointers are read.
    ASSERT_TRUE(hit && jump && generic);
    EXPECT_EQ(hit->first_operator[8], 20);      // the third voice
    EXPECT_EQ(jump->first_operator[8], 12);     // the second
    EXPECT_EQ(generic->first_operator[8], 10);  // the first
    EXPECT_EQ(generic->second_operator[3], 14);
    EXPECT_EQ(jump->first_wave, 3);
    EXPECT_EQ(hit->second_wave, 1);
    EXPECT_EQ(std::make_tuple(hit->note, hit->velocity, hit->channel, hit->feedback_connection,
                              hit->key_on_ms, hit->release_ms),
              std::make_tuple(24, 127, 3, 0, 800, 400));
    EXPECT_EQ(std::make_tuple(jump->note, jump->feedback_connection, jump->key_on_ms, jump->release_ms),
              std::make_tuple(36, 6, 2500, 200));
    EXPECT_EQ(
        std::make_tuple(generic->note, generic->feedback_connection, generic->key_on_ms, generic->release_ms),
        std::make_tuple(36, 0, 1500, 800));
}

TEST(OplSfx, RenderLengthsAt48kHz) {
    const OplSfxCatalogue catalogue = adlib_sfx_catalogue(test_voices());
    for (auto [id, frames] : {std::pair{"SFX_HIT", 38400 + 19200}, std::pair{"SFX_JUMP_APEX", 120000 + 9600},
                              std::pair{"SFX_GENERIC", 72000 + 38400}}) {
        const auto pcm = render_adlib_sfx(*opl_sfx_lookup(catalogue, id), 48000);
        EXPECT_EQ(pcm.size(), 2U * static_cast<std::size_t>(frames)) << id;
        int peak = 0;
        for (std::int16_t s : pcm) peak = std::max(peak, std::abs(int{s}));
        EXPECT_GT(peak, 500) << id;
    }
    // trunc(800 x 44100 / 1000) + trunc(400 x 44100 / 1000), and an odd rate.
    EXPECT_EQ(render_adlib_sfx(*opl_sfx_lookup(catalogue, "SFX_HIT"), 44100).size(), 2U * (35280 + 17640));
    EXPECT_EQ(render_adlib_sfx(*opl_sfx_lookup(catalogue, "SFX_HIT"), 11025).size(), 2U * (8820 + 4410));
    // The two parts are truncated separately: 5.6 frames become 5 and 2.8 become 2. Truncating
    // their sum, 8.4, would give 8 instead of 7.
    EXPECT_EQ(render_adlib_sfx(*opl_sfx_lookup(catalogue, "SFX_HIT"), 7).size(), 2U * (5 + 2));
}

TEST(OplSfx, HitWritesItsVoiceOnChannelThree) {
    const OplSfxCatalogue catalogue = adlib_sfx_catalogue(test_voices());
    Writes writes;
    const auto pcm = render_adlib_sfx(*opl_sfx_lookup(catalogue, "SFX_HIT"), 48000,
                                      [&](std::uint16_t r, std::uint8_t v) { writes.emplace_back(r, v); });
    ASSERT_FALSE(pcm.empty());
    // 256 clearing writes, two global registers, five registers for each of the two operators,
    // then four writes for the channel.
    ASSERT_EQ(writes.size(), 256U + 2 + 10 + 4);
    for (int r = 0; r < 256; ++r) EXPECT_EQ(writes[static_cast<std::size_t>(r)], Write(r, 0));
    const Writes tail(writes.begin() + 256, writes.end());
    // Channel 3 has its operators at offsets 0x08 and 0x0B, hence 0x28 and 0x2B. Attack 12 and
    // decay 7 pack into 0x68 as 0xC7, sustain 5 and release 9 into 0x88 as 0x59. Register 0x48
    // holds key-scale level 1 in its top two bits and output level 20 below, so 0x54. The last
    // write repeats 0xB3 without the key-on bit 0x20, which starts the release at an unchanged
    // pitch.
    EXPECT_EQ(tail, (Writes{{0x08, 0},
                            {0xBD, 0},
                            {0x28, 0xB3},
                            {0x48, 0x54},
                            {0x68, 0xC7},
                            {0x88, 0x59},
                            {0xE8, 2},
                            {0x2B, 0x41},
                            {0x4B, 0x00},
                            {0x6B, 0xF4},
                            {0x8B, 0x26},
                            {0xEB, 1},
                            {0xC3, 0},
                            {0xA3, 0xB2},
                            {0xB3, 0x22},
                            {0xB3, 0x02}}));
}

// Keeps just the frequency and key-on writes of a render. The first 256 writes are the clearing
// pass, which also touches these registers, so they are skipped by count. The upper bound 0xB8
// leaves out the global register 0xBD.
Writes pitch_writes(OplSfxDef def) {
    Writes writes;
    int count = 0;
    render_adlib_sfx(def, 1000, [&](std::uint16_t r, std::uint8_t v) {
        if (++count > 256 && r >= 0xA0 && r <= 0xB8) writes.emplace_back(r, v);
    });
    return writes;
}

TEST(OplSfx, NotesVelocitiesAndUnplayableDefinitions) {
    const OplSfxCatalogue catalogue = adlib_sfx_catalogue(test_voices());
    OplSfxDef d = *opl_sfx_lookup(catalogue, "SFX_JUMP_APEX");
    // Short times keep the renders small; at 1000 Hz, 10 ms is 10 frames.
    d.key_on_ms = 10;
    d.release_ms = 10;
    // Note 36: f-number 690 at block 1.
    EXPECT_EQ(pitch_writes(d), (Writes{{0xA3, 0xB2}, {0xB3, 0x26}, {0xB3, 0x06}}));
    d.note = 5;  // below 12 plays as 12: block 0, f-number 345
    EXPECT_EQ(pitch_writes(d), (Writes{{0xA3, 0x59}, {0xB3, 0x21}, {0xB3, 0x01}}));
    // n = 31: semitone 7, 690 x 2^(7/12) = 1033.8 -> 1034 at block 1, which keeps
    // only its low ten bits in the registers.
    d.note = 43;
    EXPECT_EQ(pitch_writes(d), (Writes{{0xA3, 0x0A}, {0xB3, 0x24}, {0xB3, 0x04}}));
    // The highest note that still renders; 108 is refused below.
    d.note = 107;
    EXPECT_FALSE(render_adlib_sfx(d, 1000).empty());

    const OplSfxDef base = d;
    // The unary plus turns each lambda into a plain function pointer, giving the list one element
    // type. Each change is made to a fresh copy of a playable definition, so a refusal can come
    // from that one field alone.
    for (auto change : {+[](OplSfxDef& x) { x.note = 108; }, +[](OplSfxDef& x) { x.channel = 9; },
                        +[](OplSfxDef& x) { x.channel = -1; }, +[](OplSfxDef& x) { x.first_wave = 4; },
                        +[](OplSfxDef& x) { x.second_wave = -1; }}) {
        OplSfxDef bad = base;
        change(bad);
        EXPECT_TRUE(render_adlib_sfx(bad, 1000).empty());
    }
    EXPECT_TRUE(render_adlib_sfx(base, 0).empty());
    // At this rate the 2.7 seconds would need about 5.8 billion frames, so the request is refused.
    EXPECT_TRUE(render_adlib_sfx(*opl_sfx_lookup(catalogue, "SFX_JUMP_APEX"), 0x7FFFFFFF).empty());

    OplSfxDef loud = *opl_sfx_lookup(catalogue, "SFX_HIT");
    loud.velocity = 200;
    // SFX_HIT already has velocity 127, so equal output shows that 200 is played as 127.
    EXPECT_EQ(render_adlib_sfx(loud, 8000), render_adlib_sfx(*opl_sfx_lookup(catalogue, "SFX_HIT"), 8000));
}

TEST(OplSfx, LevelsScaleWithVelocity) {
    const OplSfxCatalogue catalogue = adlib_sfx_catalogue(test_voices());
    OplSfxDef d = *opl_sfx_lookup(catalogue, "SFX_GENERIC");
    d.key_on_ms = d.release_ms = 1;
    d.first_operator[0] = 3;  // key-scale level
    d.first_operator[8] = 0;  // output level
    auto level_of = [&d](int velocity) {
        d.velocity = velocity;
        int level = -1;
        // The clearing pass writes 0 to this register first; the later voice write replaces it, so
        // the last value seen is the one returned.
        render_adlib_sfx(d, 1000, [&](std::uint16_t r, std::uint8_t v) {
            if (r == 0x48) level = v;
        });
        return level;
    };
    // The register holds attenuation, so 63 is the quietest. Key-scale level 3 fills the top two
    // bits as 0xC0 and must survive the scaling. Velocity 64 is 63 short of full, and 63 x 63 /
    // 127 = 31.25 gives 31.
    EXPECT_EQ(level_of(127), 0xC0);
    EXPECT_EQ(level_of(0), 0xC0 | 63);
    EXPECT_EQ(level_of(64), 0xC0 | 31);
}

TEST(OplSfx, AnyVoiceWordsRenderOrAreRefused) {
    const auto render_with = [](std::size_t word, int value) {
        prepare::AdlibSfxVoices v = test_voices();
        // SFX_HIT is built from the third voice, so the changed word has to go there.
        v.voices[2][word] = value;
        const OplSfxCatalogue catalogue = adlib_sfx_catalogue(v);
        return render_adlib_sfx(*opl_sfx_lookup(catalogue, "SFX_HIT"), 2000);
    };
    const auto plain = render_with(0, test_voices().voices[2][0]);
    ASSERT_EQ(plain.size(), 2U * (1600 + 800));
    // A silent render would make the comparisons below pass or fail for the wrong reason.
    ASSERT_NE(std::count(plain.begin(), plain.end(), std::int16_t{0}), std::ptrdiff_t{2 * (1600 + 800)});
    // An operator word out of its range sounds as the bits the register keeps;
    // a wave out of range refuses the sound.
    struct Case {
        std::size_t word;
        int value;
        int kept;  // -1: refused
    };
    // Each kept value differs from the word in the unmodified voice, so the render must change.
    // The vibrato row uses 4 because its low bit is clear: a flag counts as set for a nonzero
    // word, where masking one bit would give 0.
    const Case cases[] = {
        {4, 0xFFFF, 15},   // sustain level, its high bits shifted out of the byte
        {1, 0xFFFF, 15},   // multiplier
        {3, 0xFFFF, 15},   // attack
        {8, 0xFFFF, 63},   // output level
        {10, 4, 1},        // vibrato, a flag
        {20, 0x8000, 0},   // the second operator's release
        {26, 4, -1},       // first wave
        {27, 0xFFFF, -1},  // second wave
        {27, 3, 3},
    };
    for (const Case& c : cases) {
        const auto pcm = render_with(c.word, c.value);
        if (c.kept < 0) {
            EXPECT_TRUE(pcm.empty()) << c.word;
            continue;
        }
        EXPECT_EQ(pcm, render_with(c.word, c.kept)) << c.word;
        EXPECT_NE(pcm, plain) << c.word << ": the word never reached the chip";
    }
}

}  // namespace
}  // namespace quorlix::presentation
