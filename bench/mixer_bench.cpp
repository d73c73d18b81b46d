// What the mixer costs on the audio thread: one second of output with AdLib
// music and eight effect voices playing, in device-sized blocks. The
// "core_share" counter is the CPU time per second of output, i.e. the share
// of one core the mixer keeps busy (0.05 = 5 %).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "presentation/audio/sdl_audio.h"

namespace {

using quorlix::presentation::AudioBackends;
using quorlix::presentation::AudioSetup;
using quorlix::presentation::SdlAudio;

constexpr int kRate = 48000;
constexpr int kBlock = 2048;

void put(std::vector<std::uint8_t>& out, std::initializer_list<int> bytes) {
    for (int b : bytes) out.push_back(static_cast<std::uint8_t>(b));
}

// Eleven AdLib instruments, then eighth notes on three melodic channels and
// the drums at 120 beats per minute, looping.
std::vector<std::uint8_t> synthetic_song() {
    std::vector<std::uint8_t> track;
    for (int ch = 0; ch < 11; ++ch) {
        put(track, {0x00, 0xFF, 0x7F, 34, 0x00, 0x00, 0x3F, 0x00, 0x01, ch});
        put(track, {0, 2, 4, 15, 2, 1, 4, 6, 18, 0, 1, 0, 1});
        put(track, {0, 1, 0, 15, 3, 1, 5, 5, 0, 0, 0, 0, 1});
        put(track, {1, 0});
    }
    const int melody[] = {60, 64, 67, 72, 71, 67, 64, 62};
    for (int bar = 0; bar < 8; ++bar) {
        for (int i = 0; i < 8; ++i) {
            const int note = melody[i] + (bar % 3) * 2;
            for (int voice = 0; voice < 3; ++voice) put(track, {0x00, 0x90 | voice, note - 12 * voice, 100});
            put(track, {0x00, 0x96 + (i % 5), 36 + i, 120});
            put(track, {0x30, 0x80, note, 0, 0x00, 0x81, note - 12, 0, 0x00, 0x82, note - 24, 0});
            put(track, {0x00, 0x86 + (i % 5), 36 + i, 0});
        }
    }
    put(track, {0x00, 0xFF, 0x2F, 0x00});
    std::vector<std::uint8_t> song{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k'};
    const auto n = static_cast<std::uint32_t>(track.size());
    put(song, {static_cast<int>(n >> 24), static_cast<int>((n >> 16) & 0xFF),
               static_cast<int>((n >> 8) & 0xFF), static_cast<int>(n & 0xFF)});
    song.insert(song.end(), track.begin(), track.end());
    return song;
}

void BM_MixerMusicAndEightVoices(benchmark::State& state) {
    AudioSetup setup;
    setup.music_device = "opl";
    setup.sfx_backend = "sb-dac";
    setup.audio_rate = kRate;
    setup.no_device = true;
    AudioBackends none;  // no soft synths, no MIDI service
    SdlAudio audio(setup, none);
    audio.set_mix_balance(true, -1, -1);  // the enhanced look: 8 voices, music at 0.6
    audio.play_music(synthetic_song(), -1);

    std::vector<std::int16_t> effect(10 * kRate);
    for (std::size_t i = 0; i < effect.size(); ++i)
        effect[i] = static_cast<std::int16_t>((i * 97) % 20000 - 10000);
    const auto samples = std::make_shared<const std::vector<std::int16_t>>(std::move(effect));

    std::vector<std::int16_t> out(2 * kBlock);
    for (auto _ : state) {
        state.PauseTiming();
        {
            const std::lock_guard<std::mutex> lock(audio.mutex);
            audio.voices.clear();
            for (int v = 0; v < 8; ++v) audio.voices.push_back({samples, static_cast<std::size_t>(v) * 1000});
        }
        state.ResumeTiming();
        for (int done = 0; done < kRate; done += kBlock) {
            const auto n = static_cast<std::size_t>(std::min(kBlock, kRate - done));
            audio.mix(std::span<std::int16_t>(out).first(2 * n));
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.counters["core_share"] =
        benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixerMusicAndEightVoices)->Unit(benchmark::kMillisecond);

}  // namespace
