// Where the game executable's data segment lies in the file, and the error
// every table reader of the executable throws.
//
// A data-segment offset becomes a file offset as
//
//   file offset = H + B + 0x1D990 + data-segment offset
//
// | term | value |
// |---|---|
// | H | DOS header size: u16le paragraph count at byte 8 times 16; 8192 unless the file |
// |   | has 10+ bytes, starts "MZ" and that word is not 0 |
// | B | build delta of the `kKnownBuilds` row with the file's FNV-1a fingerprint; else 0 |
// | 0x1D990 | where the data segment starts after the header |
//
// An executable of an unknown build is read at the floppy build's places, so
// a file of either build (or a synthetic one) reads with the same readers.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>

#include "formats/bytes.h"

namespace quorlix::prepare {

class ExeTableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One release of the executable, told apart by the fingerprint of its bytes.
struct KnownBuild {
    std::uint64_t fingerprint = 0;
    std::int32_t delta = 0;  // bytes the data segment lies further into the file
};

inline constexpr KnownBuild kKnownBuilds[] = {
    {0x37e6f8230ca02d6cULL, 0},   // floppy-disk release
    {0xb594796417028cdfULL, 30},  // CD release
};

inline constexpr std::uint64_t kDefaultExeHeaderSize = 8192;
inline constexpr std::uint64_t kDataSegmentStart = 0x1D990;

// The DOS header size H of the rule above.
std::uint64_t exe_header_size(formats::ByteSpan exe);

// The build delta B of the rule above, looked up in `builds`.
std::int32_t exe_build_delta(formats::ByteSpan exe, std::span<const KnownBuild> builds);

// H + B + 0x1D990 + offset. A sum below zero (possible only with a build table
// of negative deltas) comes back as the largest value, which lies past the end
// of any file.
std::uint64_t exe_file_offset(std::uint64_t header_size, std::int32_t delta, std::uint32_t ds_offset);

// The file offset of a data-segment offset. The build table is a seam for
// tests; the engine always uses `kKnownBuilds`.
std::uint64_t exe_data_offset(formats::ByteSpan exe, std::uint32_t ds_offset,
                              std::span<const KnownBuild> builds);
std::uint64_t exe_data_offset(formats::ByteSpan exe, std::uint32_t ds_offset);

// The executable with H and B worked out once. The fingerprint runs over the
// whole file (over 100 KB), so whoever reads several tables, or one table in
// several places, reads them through one image instead of the bare bytes.
struct ExeImage {
    explicit ExeImage(formats::ByteSpan exe, std::span<const KnownBuild> builds = kKnownBuilds)
        : bytes(exe), header_size(exe_header_size(exe)), delta(exe_build_delta(exe, builds)) {}

    formats::ByteSpan bytes;
    std::uint64_t header_size = 0;
    std::int32_t delta = 0;

    // The file offset of a data-segment offset.
    std::uint64_t data_offset(std::uint32_t ds_offset) const {
        return exe_file_offset(header_size, delta, ds_offset);
    }
};

}  // namespace quorlix::prepare
