// The OPL3 emulation is the cost floor of the AdLib music: the player's own
// work (events, register writes, resampling) should add little over the bare
// chip generating the same 60 s.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "presentation/audio/opl3_chip.h"
#include "presentation/audio/opl_music.h"

namespace {

using quorlix::presentation::kOpl3NativeRate;
using quorlix::presentation::Opl3Chip;
using quorlix::presentation::OplMusicPlayer;

constexpr int kRate = 48000;
constexpr int kSeconds = 60;
constexpr int kBlock = 1024;

void put(std::vector<std::uint8_t>& out, std::initializer_list<int> bytes) {
    for (int b : bytes) out.push_back(static_cast<std::uint8_t>(b));
}

void put_instrument(std::vector<std::uint8_t>& out, int channel) {
    // FF 7F 34: manufacturer 00 00 3F, type 1, channel, two operators, two waves.
    put(out, {0x00, 0xFF, 0x7F, 34, 0x00, 0x00, 0x3F, 0x00, 0x01, channel});
    put(out, {0, 2, 4, 15, 2, 1, 4, 6, 18, 0, 1, 0, 1});
    put(out, {0, 1, 0, 15, 3, 1, 5, 5, 0, 0, 0, 0, 1});
    put(out, {1, 0});
}

// A dense looping song: eleven instruments, then eighth notes on three melodic
// channels and the drums, with pitch bends, at 120 beats per minute.
std::vector<std::uint8_t> synthetic_song() {
    std::vector<std::uint8_t> track;
    for (int ch = 0; ch < 11; ++ch) put_instrument(track, ch);
    const int melody[] = {60, 64, 67, 72, 71, 67, 64, 62};
    for (int bar = 0; bar < 8; ++bar) {
        for (int i = 0; i < 8; ++i) {
            const int note = melody[i] + (bar % 3) * 2;
            for (int voice = 0; voice < 3; ++voice) put(track, {0x00, 0x90 | voice, note - 12 * voice, 100});
            put(track, {0x00, 0x96 + (i % 5), 36 + i, 120});
            put(track, {0x18, 0xE0, 0x00, 0x30 + i});
            put(track, {0x18, 0x80, note, 0, 0x00, 0x81, note - 12, 0, 0x00, 0x82, note - 24, 0});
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

void BM_PlayerRenders60s(benchmark::State& state) {
    const auto song = synthetic_song();
    std::vector<std::int16_t> out(2 * kBlock);
    OplMusicPlayer player(kRate);
    for (auto _ : state) {
        player.set_loop(true);
        if (!player.open(song)) state.SkipWithError("song did not open");
        for (int done = 0; done < kRate * kSeconds; done += kBlock) {
            benchmark::DoNotOptimize(player.render(kBlock, out.data()));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRate * kSeconds);
}
BENCHMARK(BM_PlayerRenders60s)->Unit(benchmark::kMillisecond);

// The chip with every melodic channel and the rhythm section sounding, as in
// the song, so that the comparison leaves only the player's own work.
void key_every_channel(Opl3Chip& chip) {
    using quorlix::presentation::quorlix_OPL3_WriteReg;
    constexpr int kOperatorOffsets[] = {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 16, 17, 18, 19, 20, 21};
    quorlix_OPL3_WriteReg(chip, 0x01, 0x20);
    for (int o : kOperatorOffsets) {
        quorlix_OPL3_WriteReg(chip, static_cast<std::uint16_t>(0x20 + o), 0x21);
        quorlix_OPL3_WriteReg(chip, static_cast<std::uint16_t>(0x40 + o), 0x10);
        quorlix_OPL3_WriteReg(chip, static_cast<std::uint16_t>(0x60 + o), 0xF4);
        quorlix_OPL3_WriteReg(chip, static_cast<std::uint16_t>(0x80 + o), 0x36);
    }
    for (int ch = 0; ch < 9; ++ch) {
        quorlix_OPL3_WriteReg(chip, static_cast<std::uint16_t>(0xC0 + ch), 0x08);
        quorlix_OPL3_WriteReg(chip, static_cast<std::uint16_t>(0xA0 + ch), 0x44);
        quorlix_OPL3_WriteReg(chip, static_cast<std::uint16_t>(0xB0 + ch), ch < 6 ? 0x32 : 0x12);
    }
    quorlix_OPL3_WriteReg(chip, 0xBD, 0xFF);
}

void BM_BareChipGenerates60s(benchmark::State& state) {
    Opl3Chip chip;
    std::int16_t four[4];
    for (auto _ : state) {
        quorlix::presentation::quorlix_OPL3_Reset(chip, kRate);
        key_every_channel(chip);
        for (int i = 0; i < kOpl3NativeRate * kSeconds; ++i) {
            quorlix::presentation::quorlix_OPL3_Generate4Ch(chip, four);
            benchmark::DoNotOptimize(four);
        }
    }
    state.SetItemsProcessed(state.iterations() * kOpl3NativeRate * kSeconds);
}
BENCHMARK(BM_BareChipGenerates60s)->Unit(benchmark::kMillisecond);

}  // namespace
