/*
 * Prepares sound effects as mono 16-bit samples at the mixer's rate and starts them as voices.
 * Effects come from three sources: AdLib renderings, MIDI notes played through the music's synth,
 * and VOC samples resampled here. prepare_sfx renders the first two before the device runs, and
 * load_sfx adds VOC samples afterwards, possibly on a loading thread, without replacing a
 * rendition that the chosen mode prefers. The bank is replaced by an altered copy instead of being
 * edited, and play_sfx waits for a running load before it looks an effect up.
 */
#include "presentation/audio/sfx_bank.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <future>
#include <numbers>
#include <unordered_map>

#include "presentation/audio/opl_sfx.h"
#include "presentation/audio/sdl_audio.h"

namespace quorlix::presentation {
namespace {

// Input samples reached on either side of an output position, which gives 32 taps.
constexpr int kSincHalfWidth = 16;

// A sinc under a Blackman window. The window falls from 1 at t = 0 to 0 at 16 samples away (0.42 -
// 0.5 + 0.08), and t = 0 is handled apart because the quotient would be 0 / 0.
double blackman_sinc(double t) {
    const double a = std::abs(t);
    const double sinc = t == 0 ? 1.0 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
    const double w = 0.42 + 0.5 * std::cos(std::numbers::pi * a / kSincHalfWidth) +
                     0.08 * std::cos(2 * std::numbers::pi * a / kSincHalfWidth);
    return w * sinc;
}

// (s - 128) * 256 for an unsigned 8-bit sample.
int widen(std::uint8_t s) {
    return (static_cast<int>(s) - 128) * 256;
}

// Interpolates linearly between the two input samples around each output position. With a = 3 and
// b = 2, output 1 lies at 1.5: whole is 1 and fraction is half of 2^32. The input must not be
// empty, as n - 1 would wrap.
void downsample(std::span<const std::uint8_t> s, std::uint64_t a, std::uint64_t b,
                std::span<std::int16_t> out) {
    const std::uint64_t n = s.size();
    for (std::uint64_t i = 0; i < out.size(); ++i) {
        // p = i * a * 2^32 / b in 32.32 fixed point, split so nothing overflows:
        // i * a stays below n * b, and the remainder times 2^32 below b * 2^32.
        const std::uint64_t whole = i * a / b;
        const std::uint64_t fraction = ((i * a % b) << 32) / b;
        // Near the end both indexes stop at the last sample, so the final value is held instead of
        // reading past the input.
        const std::uint64_t j = std::min(whole, n - 1);
        const std::uint64_t k = std::min(j + 1, n - 1);
        // Keeps the top 15 bits of the fraction, so one half becomes 16384.
        const auto f = static_cast<int>((fraction >> 17) & 0x7FFF);
        const int sj = s[j];
        const int sk = s[k];
        // Dividing by 128 turns the 15-bit fraction into the 256-fold scale widen uses: at one
        // half, a difference of 10 gives 16384 * 10 / 128 = 1280, half of 2560. The floor rounds
        // falling slopes downwards too.
        const int step = static_cast<int>(std::floor(static_cast<double>(f * (sk - sj)) / 128.0));
        out[i] = static_cast<std::int16_t>(std::clamp(widen(s[j]) + step, -32768, 32767));
    }
}

// One output sample's taps: the weights of the input samples from c - 15 to
// c + 16 around its position's whole part c, and their sum. A tap exactly 16
// samples away has no weight and is left out.
struct SincTaps {
    std::array<double, 2 * kSincHalfWidth> weight{};
    std::uint32_t live = 0;  // bit k: tap k counts
    double total = 0;
};

// A tap's distance t = x - h is (x - c) + (c - h), rounded once, so the taps
// depend only on the exact fraction x - c. Rates with a large common divisor
// bring the same fractions back throughout (8000 to 48000 Hz: six in each
// power-of-two range of x), so each fraction's weights are computed once;
// where few come back, the table stops growing and the rest are computed in
// place. Either way every sample is what the plain sum gives.
constexpr std::size_t kMaxCachedFractions = 4096;

SincTaps sinc_taps(double x, std::int64_t c) {
    SincTaps taps;
    for (int k = 0; k < 2 * kSincHalfWidth; ++k) {
        // Tap k stands for input sample c - 15 + k. For x = 2.25, c is 2, and tap 15 is sample 2
        // at a distance of 0.25.
        const double t = x - static_cast<double>(c - (kSincHalfWidth - 1) + k);
        if (std::abs(t) >= kSincHalfWidth) continue;
        const double w = blackman_sinc(t);
        taps.weight[static_cast<std::size_t>(k)] = w;
        taps.live |= 1U << k;
        taps.total += w;
    }
    return taps;
}

// Computes each output as a weighted mean of up to 32 input samples around its position. Rising
// and equal rates both come here.
void upsample(std::span<const std::uint8_t> s, std::uint64_t a, std::uint64_t b,
              std::span<std::int16_t> out) {
    const auto n = static_cast<std::int64_t>(s.size());
    std::unordered_map<std::uint64_t, SincTaps> cache;
    for (std::uint64_t i = 0; i < out.size(); ++i) {
        const double x = static_cast<double>(i) * static_cast<double>(a) / static_cast<double>(b);
        const auto c = static_cast<std::int64_t>(x);
        // The fraction's exact bits are the key, so weights are shared between equal fractions and
        // not between merely close ones.
        const auto fraction = std::bit_cast<std::uint64_t>(x - static_cast<double>(c));
        const SincTaps* taps = nullptr;
        SincTaps fresh;
        if (const auto it = cache.find(fraction); it != cache.end()) {
            taps = &it->second;
        } else if (cache.size() < kMaxCachedFractions) {
            taps = &cache.emplace(fraction, sinc_taps(x, c)).first->second;
        } else {
            fresh = sinc_taps(x, c);
            taps = &fresh;
        }
        double sum = 0;
        for (int k = 0; k < 2 * kSincHalfWidth; ++k) {
            if ((taps->live & (1U << k)) == 0) continue;
            const std::int64_t h = c - (kSincHalfWidth - 1) + k;
            // Positions before the start or past the end repeat the first or last sample, so the
            // edges need no separate weights.
            sum += taps->weight[static_cast<std::size_t>(k)] *
                   widen(s[static_cast<std::size_t>(std::clamp<std::int64_t>(h, 0, n - 1))]);
        }
        // Dividing by the sum of the weights keeps a constant input at its own level, whatever the
        // fraction.
        const double v = taps->total == 0 ? 0.0 : sum / taps->total;
        // The sinc's negative lobes can overshoot the input's range near steep edges, so the value
        // is clamped before it is narrowed.
        out[i] = static_cast<std::int16_t>(std::nearbyint(std::clamp(v, -32768.0, 32767.0)));
    }
}

}  // namespace

// Plays the effect in two renderings, one with the notes held and one after their release. At
// 48000 Hz a 150 ms note gives 7200 frames and a tail of 4800. It drives the synth directly, so no
// other thread may be using it.
std::vector<std::int16_t> render_midi_sfx(PcmMidiSynth& synth, const MidiSfx& sfx, int rate) {
    const int tail = rate / 10;
    int on = static_cast<int>(static_cast<long long>(rate) * sfx.note_on_ms / 1000);
    // Keeps at least one frame between note on and note off, even for a very short note or low
    // rate.
    if (on < 2) on = 1;
    std::vector<std::int16_t> stereo(static_cast<std::size_t>(on + tail) * 2, 0);
    const auto ch = static_cast<std::uint8_t>(sfx.channel);
    // The program change has to come before the note on, since it affects notes started after it.
    if (sfx.program != -1) synth.send(0xC0 | ch, static_cast<std::uint8_t>(sfx.program), 0);
    synth.send(0x90 | ch, static_cast<std::uint8_t>(sfx.note), static_cast<std::uint8_t>(sfx.velocity));
    if (sfx.second_note != -1)
        synth.send(0x90 | ch, static_cast<std::uint8_t>(sfx.second_note),
                   static_cast<std::uint8_t>(sfx.velocity));
    const std::span<std::int16_t> all(stereo);
    synth.render(all.first(static_cast<std::size_t>(on) * 2));
    synth.send(0x80 | ch, static_cast<std::uint8_t>(sfx.note), 0);
    if (sfx.second_note != -1) synth.send(0x80 | ch, static_cast<std::uint8_t>(sfx.second_note), 0);
    if (tail > 0) synth.render(all.subspan(static_cast<std::size_t>(on) * 2));

    std::vector<std::int16_t> mono(static_cast<std::size_t>(on + tail));
    for (std::size_t i = 0; i < mono.size(); ++i)
        mono[i] = static_cast<std::int16_t>((stereo[2 * i] + stereo[2 * i + 1]) / 2);
    normalise_sfx_peak(mono);
    return mono;
}

void normalise_sfx_peak(std::span<std::int16_t> samples) {
    int peak = 0;
    // Widened to int first, because the magnitude of -32768 does not fit 16 bits.
    for (std::int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    if (peak < 1 || peak > 19999) return;
    for (std::int16_t& s : samples)
        s = static_cast<std::int16_t>(std::clamp(s * 20000 / peak, -32768, 32767));
}

// The output length is rounded down: 1000 samples from 8000 to 48000 Hz give 6000. The early
// returns keep empty input and zero rates away from the resamplers and the divisions.
std::vector<std::int16_t> resample_voc(std::span<const std::uint8_t> samples, int from_rate, int to_rate) {
    if (from_rate <= 0 || to_rate <= 0 || samples.empty()) return {};
    const auto a = static_cast<std::uint64_t>(from_rate);
    const auto b = static_cast<std::uint64_t>(to_rate);
    const std::uint64_t count = samples.size() * b / a;
    if (count == 0) return {};
    std::vector<std::int16_t> out(count);
    if (b < a) {
        downsample(samples, a, b, out);
    } else {
        upsample(samples, a, b, out);
    }
    // Fades both ends to zero to avoid clicks. At 48000 Hz the ramp is 96 samples, and for short
    // effects it stops at half the length so the two ramps do not overlap.
    const std::uint64_t ramp = std::min(count / 2, b / 500);
    for (std::uint64_t i = 0; i < ramp; ++i) {
        const double g = static_cast<double>(i) / static_cast<double>(ramp);
        out[i] = static_cast<std::int16_t>(out[i] * g);
        out[count - 1 - i] = static_cast<std::int16_t>(out[count - 1 - i] * g);
    }
    return out;
}

// Resolves the effect mode, then builds the renditions that need no game files. It must follow the
// choice of music backend, since "auto" reads backend and the MIDI renditions borrow its synth.
void SdlAudio::prepare_sfx(const std::string& sfx_backend) {
    std::string mode = sfx_backend;
    if (mode == "auto") {
        mode = backend == "mt32-builtin" ? "mt32-sfx" : backend == "gm-builtin" ? "gm-sfx" : "sb-dac";
    }
    sfx_midi = mode == "mt32-sfx" || mode == "gm-sfx" || mode == "midi";
    sfx_opl = mode == "opl";
    sfx_off = mode == "none" || mode == "off";

    // Before the device runs: nothing reads the bank yet.
    auto bank = std::make_shared<SfxBank>(*bank_);
    // Without a device nothing is rendered, as play_sfx would not play it.
    if (sfx_opl && device != 0) {
        for (const OplSfxDef& def : opl_sfx_) {
            const std::vector<std::int16_t> stereo = render_adlib_sfx(def, rate);
            auto mono = std::make_shared<std::vector<std::int16_t>>();
            if (stereo.size() >= 2) {
                mono->resize(stereo.size() / 2);
                // Takes the left channel alone as the mono effect.
                for (std::size_t i = 0; i < mono->size(); ++i) (*mono)[i] = stereo[2 * i];
            }
            (*bank)[std::string(def.id)] = std::move(mono);
        }
    }
    // The synth is free to use here because callbacks have not started, so mix cannot be rendering
    // music on it.
    if (sfx_midi && synth && device != 0) {
        for (const MidiSfx& sfx : kMidiSfx)
            (*bank)[sfx.id] =
                std::make_shared<const std::vector<std::int16_t>>(render_midi_sfx(*synth, sfx, rate));
    }
    bank_ = std::move(bank);
}

// Adds one VOC effect unless a rendition takes precedence. In MIDI mode an id already in the bank
// is kept, while one with no rendition still gets its VOC sample. This may run on the loading
// thread, so it must not call wait_for_sfx.
void SdlAudio::load_sfx(const std::string& id, const formats::VocAudio& block) {
    if (sfx_opl && opl_sfx_lookup(opl_sfx_, id) != nullptr) return;
    if (sfx_midi) {
        const std::lock_guard<std::mutex> lock(mutex);
        if (bank_->contains(id)) return;
    }
    // Resampling is the slow part and happens outside the lock, so the audio thread waits for no
    // more than the copy of the map.
    auto samples = resample_voc(block.samples, block.rate, rate);
    if (samples.empty()) return;
    auto entry = std::make_shared<const std::vector<std::int16_t>>(std::move(samples));
    const std::lock_guard<std::mutex> lock(mutex);
    // A new bank replaces the old one whole; voices keep their own samples alive.
    auto bank = std::make_shared<SfxBank>(*bank_);
    (*bank)[id] = std::move(entry);
    bank_ = std::move(bank);
}

void SdlAudio::load_sfx_meanwhile(std::function<void(SdlAudio&)> load) {
    // Finishes an earlier load first, so two loads do not fill the bank at once.
    wait_for_sfx();
    sfx_loading_ = std::async(std::launch::async, [this, load = std::move(load)] { load(*this); });
}

void SdlAudio::wait_for_sfx() const {
    if (!sfx_loading_.valid()) return;
    // Waiting does not rethrow an exception from the load, which is why the load has to report its
    // own failures.
    sfx_loading_.wait();
    sfx_loading_ = {};
}

// Starts an effect in the next mixed buffer; unknown ids are ignored. The device test comes before
// the wait, so a silent run is not held up by loading.
void SdlAudio::play_sfx(std::string_view id) {
    if (device == 0 || sfx_off) return;
    wait_for_sfx();
    const std::lock_guard<std::mutex> lock(mutex);
    const auto it = bank_->find(id);
    if (it == bank_->end()) return;
    // Drops the oldest voices until there is room for one more. With a cap of 1 a new effect cuts
    // off the current one, and a cap of 0 or less still lets the new one play.
    while (!voices.empty() && voices.size() >= static_cast<std::size_t>(std::max(voice_cap, 0)))
        voices.erase(voices.begin());
    // The voice shares ownership of the samples, so they stay valid if the bank is replaced during
    // playback.
    voices.push_back({it->second, 0});
}

void load_sfx_bank(SdlAudio& audio,
                   const std::function<const std::vector<std::uint8_t>*(const std::string&)>& lookup) {
    for (const SfxVoc& row : kSfxVocs) {
        const std::vector<std::uint8_t>* bytes = lookup(row.file);
        if (bytes == nullptr) continue;
        const std::vector<formats::VocAudio> blocks = formats::parse_voc(*bytes);
        // Uses the first block of a file and ignores later ones; a file without blocks adds
        // nothing.
        if (!blocks.empty()) audio.load_sfx(row.id, blocks.front());
    }
}

}  // namespace quorlix::presentation
