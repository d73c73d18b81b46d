#include "presentation/audio/opl3_chip.h"

#include <algorithm>
#include <cstring>
#include <limits>

extern "C" {
#include <adplug/nukedopl.h>
}

namespace quorlix::presentation {

struct Opl3Emulator {
    opl3_chip chip;
};

Opl3Chip::Opl3Chip() : emu(std::make_unique<Opl3Emulator>()) {
    std::memset(&emu->chip, 0, sizeof emu->chip);
}

Opl3Chip::~Opl3Chip() = default;

void quorlix_OPL3_Reset(Opl3Chip& chip, int rate) {
    std::memset(&chip.emu->chip, 0, sizeof chip.emu->chip);
    // The emulator's own resampler is never used; it only needs a rate it accepts.
    OPL3_Reset(&chip.emu->chip, kOpl3NativeRate);
    // A ratio of 0 would make the resampler generate for ever, and rates far
    // beyond any device would overflow 32 bits; both are clamped.
    const std::int64_t ratio = static_cast<std::int64_t>(rate) * 1024 / kOpl3NativeRate;
    chip.rate_ratio = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(ratio, 1, std::numeric_limits<std::int32_t>::max() - 1024));
    chip.sample_counter = 0;
    chip.previous = {};
    chip.current = {};
}

void quorlix_OPL3_WriteReg(Opl3Chip& chip, std::uint16_t reg, std::uint8_t value) {
    if (reg > 0x1FF) return;
    if (chip.write_hook) chip.write_hook(reg, value);
    OPL3_WriteReg(&chip.emu->chip, reg, value);
}

void quorlix_OPL3_Generate4Ch(Opl3Chip& chip, std::int16_t out[4]) {
    Bit16s ab[2];
    OPL3_Generate(&chip.emu->chip, ab);
    out[0] = ab[0];
    out[1] = ab[1];
    out[2] = 0;
    out[3] = 0;
}

namespace {

// Sample type T carries the interpolation products: 32 bits whenever they fit
// (a 64-bit division per sample would cost a tenth of the chip's own time).
template <typename T>
void resample(Opl3Chip& chip, std::int16_t* out, int frames) {
    const auto ratio = static_cast<T>(chip.rate_ratio);
    std::int32_t counter = chip.sample_counter;
    for (int i = 0; i < frames; ++i) {
        while (counter >= ratio) {
            chip.previous = chip.current;
            quorlix_OPL3_Generate4Ch(chip, chip.current.data());
            counter -= static_cast<std::int32_t>(ratio);
        }
        const T a = ratio - counter;
        const T b = counter;
        out[2 * i] = static_cast<std::int16_t>((chip.previous[0] * a + chip.current[0] * b) / ratio);
        out[2 * i + 1] = static_cast<std::int16_t>((chip.previous[1] * a + chip.current[1] * b) / ratio);
        counter += 1024;
    }
    chip.sample_counter = counter;
}

}  // namespace

void opl3_render_stereo(Opl3Chip& chip, std::int16_t* out, int frames) {
    // |sample| <= 32768, so ratio * 32768 stays inside 32 bits up to ratio 65535.
    if (chip.rate_ratio < 65536) {
        resample<std::int32_t>(chip, out, frames);
    } else {
        resample<std::int64_t>(chip, out, frames);
    }
}

}  // namespace quorlix::presentation
