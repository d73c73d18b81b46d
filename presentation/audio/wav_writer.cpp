/*
 * Builds a WAV file in memory and hands it to the output writer in one piece. The header is made
 * first and doubles as the check of the arguments: when it cannot be made, nothing is written.
 * Header fields and samples go through the same byte helpers.
 */
#include "presentation/audio/wav_writer.h"

#include <cstring>
#include <limits>

#include "prepare/file_write.h"

namespace quorlix::presentation {
namespace {

// Stores the low 16 bits, low byte first, and drops the rest; callers must check the range
// beforehand.
void put_u16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void put_u32(std::uint8_t* p, std::uint32_t v) {
    put_u16(p, v & 0xFFFF);
    put_u16(p + 2, v >> 16);
}

}  // namespace

std::optional<std::array<std::uint8_t, kWavHeaderSize>> wav16_header(std::uint64_t sample_count, int rate,
                                                                     int channels) {
    constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();
    if (rate <= 0 || channels <= 0) return std::nullopt;
    const std::uint64_t block_align = static_cast<std::uint64_t>(channels) * 2;
    // Both factors are 64 bits wide, so the product cannot wrap before it is checked. At 44100 Hz
    // in stereo it is 44100 x 4 = 176400.
    const std::uint64_t byte_rate = static_cast<std::uint64_t>(rate) * block_align;
    // A size that wrapped in its 32-bit field would give a file that reads back wrong.
    if (sample_count > (kMax32 - 36) / 2 || byte_rate > kMax32 || block_align > 0xFFFF) return std::nullopt;
    // At the limit of 2147483629 samples this is 4294967258, and the 36 added below still fits in
    // 32 bits.
    const auto data_size = static_cast<std::uint32_t>(sample_count * 2) & ~1U;

    std::array<std::uint8_t, kWavHeaderSize> h{};
    std::memcpy(h.data(), "RIFF", 4);
    put_u32(h.data() + 4, data_size + 36);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    put_u32(h.data() + 16, 16);
    put_u16(h.data() + 20, 1);
    put_u16(h.data() + 22, static_cast<std::uint32_t>(channels));
    put_u32(h.data() + 24, static_cast<std::uint32_t>(rate));
    put_u32(h.data() + 28, static_cast<std::uint32_t>(byte_rate));
    put_u16(h.data() + 32, static_cast<std::uint32_t>(block_align));
    put_u16(h.data() + 34, 16);
    std::memcpy(h.data() + 36, "data", 4);
    put_u32(h.data() + 40, data_size);
    return h;
}

bool write_wav16(const std::string& path, const std::vector<std::int16_t>& samples, int rate, int channels,
                 std::error_code* error, prepare::StagedFiles* stage) {
    std::error_code ignored;
    std::error_code& result = error != nullptr ? *error : ignored;
    const auto header = wav16_header(samples.size(), rate, channels);
    if (!header) {
        result = std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    std::vector<std::uint8_t> bytes(header->begin(), header->end());
    bytes.resize(kWavHeaderSize + samples.size() * 2);
    // Samples go out in little-endian order whatever the host's order is.
    std::uint8_t* out = bytes.data() + kWavHeaderSize;
    for (const std::int16_t sample : samples) {
        // The cast keeps the bit pattern: -2 becomes 0xFFFE and goes out as FE FF.
        put_u16(out, static_cast<std::uint16_t>(sample));
        out += 2;
    }
    result = prepare::write_output(path, bytes, stage).error;
    return !result;
}

}  // namespace quorlix::presentation
