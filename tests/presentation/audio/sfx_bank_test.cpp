/*
 * Checks how sound effects become signed 16-bit samples and reach the bank. Recorded effects go
 * from unsigned 8-bit samples through resample_voc: raising the rate is compared sample for sample
 * with a plain reference written here, lowering it with linear interpolation worked out by hand.
 * MIDI effects are played into a recording synth, which shows the order of messages and renders.
 * The bank tests load through an SdlAudio set up without a device, with a lookup lambda in the
 * archive's place; one of them loads on a second thread and must get the same samples.
 */
#include "presentation/audio/sfx_bank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "presentation/audio/sdl_audio.h"
#include "tests/presentation/audio/audio_test_support.h"
#include "tests/support/voc_writer.h"

namespace quorlix::presentation {
namespace {

// Unsigned 8-bit samples with silence at 128, so amplitude 100 spans 28 to 228. An amplitude above
// 127 would wrap in the cast.
std::vector<std::uint8_t> sine(std::size_t n, double period, int amplitude = 100) {
    std::vector<std::uint8_t> s(n);
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<std::uint8_t>(
            128 + std::lround(amplitude * std::sin(2 * M_PI * static_cast<double>(i) / period)));
    return s;
}

TEST(SfxResample, UpsamplingByWindowedSincKeepsTheLengthRatioAndRampsBothEnds) {
    const std::vector<std::uint8_t> in = sine(1000, 40);
    const std::vector<std::int16_t> out = resample_voc(in, 8000, 48000);
    ASSERT_EQ(out.size(), 6000U);
    EXPECT_EQ(out[0], 0);  // ramp gain 0 at both ends
    EXPECT_EQ(out[5999], 0);
    // Inside the 96-sample ramps the gain is i / 96 of the unramped value; past them the full value.
    const std::vector<std::int16_t> flat = resample_voc(std::vector<std::uint8_t>(1000, 200), 8000, 48000);
    // The ramp is 48000 / 500 = 96 samples, so index 48 has gain 0.5 and 72 * 256 = 18432 becomes
    // 9216. The tail mirrors this: 5999 - 96 = 5903 is the last sample at full value.
    EXPECT_EQ(flat[48], static_cast<std::int16_t>((200 - 128) * 256 * 48.0 / 96.0));
    EXPECT_EQ(flat[96], (200 - 128) * 256);
    EXPECT_EQ(flat[5999 - 48], static_cast<std::int16_t>((200 - 128) * 256 * 48.0 / 96.0));
    EXPECT_EQ(flat[5999 - 96], (200 - 128) * 256);
    // Every sixth output sample sits on an input sample.
    for (std::size_t i = 204; i < 5800; i += 6) ASSERT_NEAR(out[i], (in[i / 6] - 128) * 256, 1) << i;
}

// The windowed-sinc upsampler written out plainly: every tap's weight
// computed where it is used.
std::vector<std::int16_t> plain_upsample(const std::vector<std::uint8_t>& s, int from_rate, int to_rate) {
    const auto n = static_cast<std::int64_t>(s.size());
    const std::size_t count = s.size() * static_cast<std::size_t>(to_rate) / static_cast<std::size_t>(from_rate);
    std::vector<std::int16_t> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double x = static_cast<double>(i) * from_rate / to_rate;
        const auto c = static_cast<std::int64_t>(x);
        double sum = 0;
        double weights = 0;
        // 32 taps around x: for x = 10.25 they run from -5 to 26. When x is whole the last tap
        // lies exactly 16 away, where the window has fallen to 0, and is skipped.
        for (std::int64_t h = c - 15; h <= c + 16; ++h) {
            const double t = x - static_cast<double>(h);
            const double a = std::abs(t);
            if (a >= 16) continue;
            const double sinc = t == 0 ? 1.0 : std::sin(M_PI * t) / (M_PI * t);
            const double w = (0.42 + 0.5 * std::cos(M_PI * a / 16) + 0.08 * std::cos(2 * M_PI * a / 16)) * sinc;
            // Taps past an end repeat the first or last sample; the first output sample already
            // reaches back to h = -15.
            sum += w * ((s[static_cast<std::size_t>(std::clamp<std::int64_t>(h, 0, n - 1))] - 128) * 256);
            weights += w;
        }
        // The cut-off sinc's weights do not add up to exactly 1, and dividing by their sum keeps a
        // constant input constant at every fraction.
        const double v = weights == 0 ? 0.0 : sum / weights;
        // A sinc overshoots at steep edges, so the value can leave the 16-bit range and has to be
        // clamped before the cast.
        out[i] = static_cast<std::int16_t>(std::nearbyint(std::clamp(v, -32768.0, 32767.0)));
    }
    // 2 ms at each end, or half the sound if that is shorter, so the two ramps never overlap. With
    // fewer than two samples the ramp is 0 and the division by it is not reached.
    const std::size_t ramp = std::min(count / 2, static_cast<std::size_t>(to_rate) / 500);
    for (std::size_t i = 0; i < ramp; ++i) {
        const double g = static_cast<double>(i) / static_cast<double>(ramp);
        out[i] = static_cast<std::int16_t>(out[i] * g);
        out[count - 1 - i] = static_cast<std::int16_t>(out[count - 1 - i] * g);
    }
    return out;
}

TEST(SfxResample, UpsamplingGivesThePlainSumsSamplesWhetherFractionsRepeatOrNot) {
    std::vector<std::uint8_t> in(3000);
    // A fixed seed makes a failure repeatable. The top byte is used because the low bits of such a
    // generator have short periods.
    std::uint32_t seed = 12345;
    for (std::uint8_t& v : in) {
        seed = seed * 1103515245U + 12345U;
        v = static_cast<std::uint8_t>(seed >> 24);
    }
    // Six fractions a period; 640; and one that never repeats within the
    // input, past the table's size.
    for (const auto& [a, b] : {std::pair{8000, 48000}, std::pair{11025, 48000}, std::pair{11111, 48000},
                               std::pair{22050, 44100}, std::pair{3, 48000}}) {
        // At 3 Hz one input sample becomes 16000 output samples, so five already give 80000. With
        // 32 taps over five samples, each window also runs past both ends.
        const std::vector<std::uint8_t> part(in.begin(), in.begin() + (a == 3 ? 5 : 3000));
        EXPECT_EQ(resample_voc(part, a, b), plain_upsample(part, a, b)) << a << " to " << b;
    }
}

TEST(SfxResample, DownsamplingInterpolatesLinearlyWithShorterRamps) {
    std::vector<std::uint8_t> in(1000);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::uint8_t>(i % 2 == 0 ? 100 : 160);
    const std::vector<std::int16_t> out = resample_voc(in, 16000, 8000);
    ASSERT_EQ(out.size(), 500U);
    // The ramp is 8000 / 500 = 16 samples here: index 16 is the first at full value, -7168, and
    // index 8 has half of it, -3584.
    EXPECT_EQ(out[16], (100 - 128) * 256);  // out[i] sits on in[2i]
    EXPECT_EQ(out[8], static_cast<std::int16_t>((100 - 128) * 256 * 0.5));
    // A 3:2 step lands half-way between two samples: floor(16384 * 60 / 128) added.
    const std::vector<std::int16_t> odd = resample_voc(in, 12000, 8000);
    // out[17] sits at 17 * 1.5 = 25.5, between 160 and 100: 8192 - 7680 = 512.
    EXPECT_EQ(odd[17], (160 - 128) * 256 + static_cast<int>(std::floor(16384.0 * -60 / 128)));
}

TEST(SfxResample, SilenceStaysSilenceAndUnusableInputGivesNothing) {
    // A higher, a lower and an equal rate. 128 is the zero level, so filters and ramps have
    // nothing but zeros to work on.
    for (const auto& [a, b] : {std::pair{8000, 48000}, std::pair{22050, 11025}, std::pair{11025, 11025}}) {
        const std::vector<std::int16_t> out = resample_voc(std::vector<std::uint8_t>(777, 128), a, b);
        EXPECT_FALSE(out.empty());
        for (std::int16_t s : out) ASSERT_EQ(s, 0);
    }
    EXPECT_TRUE(resample_voc({}, 8000, 48000).empty());
    EXPECT_TRUE(resample_voc(std::vector<std::uint8_t>(10, 1), 0, 48000).empty());
    EXPECT_TRUE(resample_voc(std::vector<std::uint8_t>(10, 1), 8000, -1).empty());
    EXPECT_TRUE(resample_voc(std::vector<std::uint8_t>(1, 1), 48000, 8000).empty());  // 1 x 8000 / 48000 = 0
}

TEST(SfxResample, LongSamplesAtHighRatesKeepExactPositions) {
    // At a million samples per second the position i x a x 2^32 passes 64 bits
    // after 4295 output samples; the result must still follow the exact formula.
    const std::size_t n = 3'000'000;
    std::vector<std::uint8_t> in(n);
    for (std::size_t i = 0; i < n; ++i) in[i] = static_cast<std::uint8_t>((i * 7) % 251);
    const std::vector<std::int16_t> out = resample_voc(in, 1'000'000, 7'000);
    ASSERT_EQ(out.size(), 21'000U);
    // The last index stays below 21000 - 14 = 20986, where the closing ramp of 7000 / 500 samples
    // begins.
    for (const std::size_t i : {std::size_t{4296}, std::size_t{12345}, std::size_t{20980}}) {
        __extension__ using u128 = unsigned __int128;
        // The position with 32 fraction bits. For i = 4296 it is 613714.2857, so j = 613714, f =
        // 9362, in[j] = 133, in[k] = 140 and the result is 5 * 256 + floor(9362 * 7 / 128) = 1791.
        const u128 p = (static_cast<u128>(i) * 1'000'000U << 32) / 7'000U;
        const auto j = std::min<std::size_t>(static_cast<std::size_t>(p >> 32), n - 1);
        const std::size_t k = std::min(j + 1, n - 1);
        // The shift by 17 keeps the top 15 of the 32 fraction bits. A difference times 256 over
        // 32768 is then the division by 128, and floor matters for falling pairs, where a cast
        // would round toward zero.
        const auto f = static_cast<int>((p >> 17) & 0x7FFF);
        const int want = (in[j] - 128) * 256 + static_cast<int>(std::floor(f * (in[k] - in[j]) / 128.0));
        EXPECT_EQ(out[i], std::clamp(want, -32768, 32767)) << i;
    }
}

TEST(SfxMidi, NotesAreRenderedThenReleasedAndQuietRenderingsNormalised) {
    auto log = std::make_shared<test::SynthLog>();
    test::RecordingSynth synth(log, 15000);
    const std::vector<std::int16_t> generic = render_midi_sfx(synth, kMidiSfx[2], 48000);
    ASSERT_EQ(generic.size(), 9600U + 4800U);  // 200 ms on, 100 ms tail
    EXPECT_EQ(log->messages,
              (std::vector<std::vector<std::uint8_t>>{
                  {0xC7, 46, 0}, {0x97, 79, 127}, {0x97, 77, 127}, {0x87, 79, 0}, {0x87, 77, 0}}));
    EXPECT_EQ(log->render_frames, (std::vector<std::size_t>{9600, 4800}));
    // Messages sent before each render: the program change and both note-ons before the first, the
    // note-offs before the second, so that the tail holds the release.
    EXPECT_EQ(log->render_after, (std::vector<std::size_t>{3, 5}));
    EXPECT_EQ(generic[0], 20000);  // 15000 scaled by 20000 / 15000

    // Only quiet renderings are raised: a peak above 20000 stays as it is, and silence has no peak
    // to scale by.
    std::vector<std::int16_t> loud = {25000, -100};
    normalise_sfx_peak(loud);
    EXPECT_EQ(loud, (std::vector<std::int16_t>{25000, -100}));
    std::vector<std::int16_t> silent(5, 0);
    normalise_sfx_peak(silent);
    EXPECT_EQ(silent, std::vector<std::int16_t>(5, 0));
    // The magnitude 32768 does not fit in 16 bits; measured in that type it would come out
    // negative and pass for quiet.
    std::vector<std::int16_t> edge = {-32768, 1};
    normalise_sfx_peak(edge);
    EXPECT_EQ(edge[0], -32768);
    std::vector<std::int16_t> tiny = {1, -1};
    normalise_sfx_peak(tiny);
    EXPECT_EQ(tiny, (std::vector<std::int16_t>{20000, -20000}));

    test::RecordingSynth hit(log, 100);
    EXPECT_EQ(render_midi_sfx(hit, kMidiSfx[0], 10).size(),
              1U + 1U);  // note-on time below 2 frames becomes 1
}

AudioSetup offline(const std::string& sfx) {
    AudioSetup setup;
    setup.music_device = "opl";
    setup.sfx_backend = sfx;
    setup.no_device = true;
    setup.audio_rate = 48000;
    return setup;
}

TEST(SfxBankLoad, DigitisedEffectsFillTheBankFromTheArchivesLookup) {
    // 0x83 is the VOC time constant 131: 1000000 / (256 - 131) = 8000 Hz, hence 800 * 6 = 4800
    // samples in the bank.
    const std::vector<std::uint8_t> hit =
        test::voc_file({test::voc_sound_block(0x83, std::vector<std::uint8_t>(800, 150))});
    const std::vector<std::uint8_t> broken = {'n', 'o', 'p', 'e'};
    for (const std::string& mode : {std::string("sb-dac"), std::string("none"), std::string("mt32-sfx")}) {
        SdlAudio audio(offline(mode), test::fake_backends(false, false, std::make_shared<test::FakePorts>()));
        load_sfx_bank(audio, [&](const std::string& name) -> const std::vector<std::uint8_t>* {
            return name == "MASSUE2.VOC" ? &hit : nullptr;
        });
        const SfxBank bank = audio.bank();
        ASSERT_EQ(bank.size(), 1U) << mode;
        EXPECT_EQ(bank.at("SFX_HIT")->size(), 4800U);
    }
    SdlAudio audio(offline("sb-dac"), test::fake_backends(false, false, std::make_shared<test::FakePorts>()));
    // A name the lookup answers with nullptr is left out quietly, but bytes that are no VOC file
    // make the load throw.
    EXPECT_THROW(load_sfx_bank(audio,
                               [&](const std::string& name) -> const std::vector<std::uint8_t>* {
                                   return name == "MASSUE2.VOC" ? &hit : &broken;
                               }),
                 std::runtime_error);
    EXPECT_EQ(audio.bank().size(), 1U);  // what came before the bad file stays
}

// Loaded on its own thread, the bank is the one loaded in place, and reading
// it waits for the thread.
TEST(SfxBankLoad, ABankLoadedMeanwhileIsTheOneLoadedInPlace) {
    const std::vector<std::uint8_t> hit = test::voc_file({test::voc_sound_block(0x83, sine(900, 37))});
    const std::vector<std::uint8_t> bonus = test::voc_file({test::voc_sound_block(0xA6, sine(700, 11))});
    // The lookup and both files are captured by reference and read on the loading thread, so they
    // have to outlive it.
    const auto lookup = [&](const std::string& name) -> const std::vector<std::uint8_t>* {
        return name == "MASSUE2.VOC" ? &hit : name == "BONUS.VOC" ? &bonus : nullptr;
    };
    SdlAudio in_place(offline("sb-dac"), test::fake_backends(false, false, std::make_shared<test::FakePorts>()));
    load_sfx_bank(in_place, lookup);
    SdlAudio meanwhile(offline("sb-dac"), test::fake_backends(false, false, std::make_shared<test::FakePorts>()));
    meanwhile.load_sfx_meanwhile([&](SdlAudio& audio) { load_sfx_bank(audio, lookup); });
    const SfxBank want = in_place.bank();
    const SfxBank got = meanwhile.bank();
    ASSERT_EQ(got.size(), 2U);
    for (const auto& [id, samples] : want) EXPECT_EQ(*got.at(id), *samples) << id;
}

}  // namespace
}  // namespace quorlix::presentation
