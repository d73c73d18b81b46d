// The emulated YMF262 (OPL3) chip behind the AdLib music and sound effects.
//
// The emulator itself generates four outputs (A, B, C, D) at the chip's native
// 49716 Hz; this layer adds the program's entry points and a linear resampler
// to the output rate. Only bank 0 (registers below 0x100) is ever written, so
// the chip stays OPL2-compatible and every channel sounds on both A and B.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace quorlix::presentation {

inline constexpr int kOpl3NativeRate = 49716;

// Sees every register write; tests use it to check the exact write order.
using Opl3WriteHook = std::function<void(std::uint16_t reg, std::uint8_t value)>;

struct Opl3Emulator;  // the emulator's own chip state, kept out of this header

// bundle: `write_hook` is the probe tests read the write order through; empty in play
struct Opl3Chip {
    Opl3Chip();
    ~Opl3Chip();
    Opl3Chip(const Opl3Chip&) = delete;
    Opl3Chip& operator=(const Opl3Chip&) = delete;

    std::unique_ptr<Opl3Emulator> emu;

    // Resampling state: the counter advances by 1024 per output frame and a chip
    // sample is generated each time it passes the ratio.
    std::int32_t rate_ratio = 1024;
    std::int32_t sample_counter = 0;
    std::array<std::int16_t, 4> previous{};
    std::array<std::int16_t, 4> current{};

    Opl3WriteHook write_hook;  // kept across resets
};

// Zero-fills the chip and prepares the resampler for `rate` output frames per second.
void quorlix_OPL3_Reset(Opl3Chip& chip, int rate);
// Register 0x000..0x1FF; larger numbers are ignored.
void quorlix_OPL3_WriteReg(Opl3Chip& chip, std::uint16_t reg, std::uint8_t value);
// One native-rate sample of the four outputs A, B, C, D.
void quorlix_OPL3_Generate4Ch(Opl3Chip& chip, std::int16_t out[4]);

// Fills `frames` interleaved stereo frames (left from A, right from B) at the
// rate given to the last reset.
void opl3_render_stereo(Opl3Chip& chip, std::int16_t* out, int frames);

}  // namespace quorlix::presentation
