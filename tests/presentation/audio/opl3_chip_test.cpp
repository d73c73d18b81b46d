/*
 * Exercises the OPL3 emulator through register writes and rendered samples. It covers the ratio
 * that reset derives from the output rate, a keyed tone and its silencing, the write hook, and the
 * counter that paces chip samples against output frames.
 */
#include "presentation/audio/opl3_chip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace quorlix::presentation {
namespace {

// A plain sine on OPL channel 0: carrier at full level, key on.
void key_a_tone(Opl3Chip& chip) {
    quorlix_OPL3_WriteReg(chip, 0x23, 0x21);  // carrier: sustaining, multiplier 1
    quorlix_OPL3_WriteReg(chip, 0x43, 0x00);
    quorlix_OPL3_WriteReg(chip, 0x63, 0xF0);
    quorlix_OPL3_WriteReg(chip, 0x83, 0x0F);
    quorlix_OPL3_WriteReg(chip, 0x40, 0x3F);  // modulator silent
    // Connects both operators straight to the output, so the silent modulator cannot bend the
    // carrier's sine.
    quorlix_OPL3_WriteReg(chip, 0xC0, 0x01);
    quorlix_OPL3_WriteReg(chip, 0xA0, 0x44);
    // 0x32 is key on, block 4 and the top bits of f-number 0x244; 580 * 49716 / 65536 is 440 Hz.
    quorlix_OPL3_WriteReg(chip, 0xB0, 0x32);
}

TEST(Opl3Chip, ResetSetsTheRateRatio) {
    Opl3Chip chip;
    // The ratio is rate * 1024 / 49716 rounded down: 48000 gives 988. It never falls below 1,
    // which rates 0 and 10 would otherwise do.
    for (auto [rate, ratio] : {std::pair{48000, 988}, std::pair{44100, 908}, std::pair{49716, 1024},
                               std::pair{96000, 1977}, std::pair{0, 1}, std::pair{10, 1}}) {
        chip.sample_counter = 77;
        quorlix_OPL3_Reset(chip, rate);
        EXPECT_EQ(chip.rate_ratio, ratio) << rate;
        EXPECT_EQ(chip.sample_counter, 0);
    }
}

TEST(Opl3Chip, GeneratesAToneOnBothOutputsAndSilenceAfterReset) {
    Opl3Chip chip;
    quorlix_OPL3_Reset(chip, 48000);
    std::vector<std::pair<std::uint16_t, std::uint8_t>> writes;
    chip.write_hook = [&](std::uint16_t r, std::uint8_t v) { writes.emplace_back(r, v); };
    key_a_tone(chip);
    quorlix_OPL3_WriteReg(chip, 0x200, 1);  // outside the chip: dropped
    EXPECT_EQ(writes.size(), 8U);
    EXPECT_EQ(writes.back(), (std::pair<std::uint16_t, std::uint8_t>{0xB0, 0x32}));

    std::vector<std::int16_t> out(2 * 4800);
    opl3_render_stereo(chip, out.data(), 4800);
    int peak[2] = {0, 0};
    for (std::size_t i = 0; i < out.size(); ++i) peak[i % 2] = std::max(peak[i % 2], std::abs(int{out[i]}));
    EXPECT_GT(peak[0], 1000);
    EXPECT_GT(peak[1], 1000);

    quorlix_OPL3_Reset(chip, 48000);
    opl3_render_stereo(chip, out.data(), 4800);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::int16_t s) { return s == 0; }));
    // Reset clears the sound but keeps the hook.
    EXPECT_TRUE(chip.write_hook);
}

TEST(Opl3Chip, ResamplerWalksTheCounter) {
    Opl3Chip chip;
    quorlix_OPL3_Reset(chip, 48000);
    std::vector<std::int16_t> out(2 * 3);
    opl3_render_stereo(chip, out.data(), 3);
    // The first frame needs no chip sample yet; the next two need one each.
    EXPECT_EQ(chip.sample_counter, 3 * 1024 - 2 * 988);
    std::int16_t four[4] = {1, 1, 1, 1};
    quorlix_OPL3_Generate4Ch(chip, four);
    EXPECT_EQ(four[2], 0);
    EXPECT_EQ(four[3], 0);
}

TEST(Opl3Chip, TinyRatesStillReturn) {
    Opl3Chip chip;
    quorlix_OPL3_Reset(chip, 1);
    std::vector<std::int16_t> out(2 * 4);
    opl3_render_stereo(chip, out.data(), 4);
    // At ratio 1 a frame can need 1024 chip samples; the counter must still be used up each time.
    EXPECT_LT(chip.sample_counter, chip.rate_ratio + 1024);
}

}  // namespace
}  // namespace quorlix::presentation
