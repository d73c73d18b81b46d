// 16-bit PCM WAV files, written by the render tools and the audio capture.
//
// Layout (little-endian):
//   offset  size  content
//   0       4     "RIFF"
//   4       4     data size + 36
//   8       4     "WAVE"
//   12      4     "fmt "
//   16      4     16
//   20      2     1 (PCM)
//   22      2     channels
//   24      4     sample rate
//   28      4     rate x channels x 2 (bytes per second)
//   32      2     channels x 2 (bytes per frame)
//   34      2     16 (bits per sample)
//   36      4     "data"
//   40      4     data size (the samples' byte count)
//   44      ...   interleaved int16 samples
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "prepare/file_write.h"

namespace quorlix::presentation {

inline constexpr std::size_t kWavHeaderSize = 44;

// The header for `sample_count` samples, or nothing when a field cannot hold
// its value (rate or channels not positive, more data than 4 GB).
std::optional<std::array<std::uint8_t, kWavHeaderSize>> wav16_header(std::uint64_t sample_count, int rate,
                                                                     int channels);

// Writes the file beside `path` and renames it into place once it is whole
// (with `stage`, once the stage's run ends), so a failed write leaves the old
// file as it was. False with `error` set on failure: invalid_argument, with
// no file made, when the header cannot describe the samples.
bool write_wav16(const std::string& path, const std::vector<std::int16_t>& samples, int rate, int channels,
                 std::error_code* error = nullptr, prepare::StagedFiles* stage = nullptr);

}  // namespace quorlix::presentation
