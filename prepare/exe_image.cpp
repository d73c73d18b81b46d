#include "prepare/exe_image.h"

#include <limits>

#include "formats/hash.h"

namespace quorlix::prepare {
namespace {

// The fingerprint reads every byte of the file the same way whatever they
// hold, so the fuzzer's coverage and comparison tracing of its loop tells it
// nothing; traced, that loop was most of the time of a fuzzed table read.
#if defined(__clang__)
__attribute__((noinline, no_sanitize("coverage")))
#endif
std::uint64_t fingerprint_of(formats::ByteSpan exe) {
    return formats::hash_bytes(exe);
}

}  // namespace

std::uint64_t exe_header_size(formats::ByteSpan exe) {
    const formats::ByteView view(exe);
    if (!view.has(0, 10) || view.u8(0) != 'M' || view.u8(1) != 'Z') return kDefaultExeHeaderSize;
    const std::uint16_t paragraphs = view.u16le(8);
    if (paragraphs == 0) return kDefaultExeHeaderSize;
    return std::uint64_t{paragraphs} * 16;
}

std::int32_t exe_build_delta(formats::ByteSpan exe, std::span<const KnownBuild> builds) {
    if (exe.empty()) return 0;
    const std::uint64_t fingerprint = fingerprint_of(exe);
    for (const KnownBuild& build : builds) {
        if (build.fingerprint == fingerprint) return build.delta;
    }
    return 0;
}

std::uint64_t exe_file_offset(std::uint64_t header_size, std::int32_t delta, std::uint32_t ds_offset) {
    // Header sizes come from a 16-bit paragraph count, so every term fits a
    // signed 64-bit sum with room to spare.
    const std::int64_t sum = static_cast<std::int64_t>(header_size) + delta +
                             static_cast<std::int64_t>(kDataSegmentStart) + ds_offset;
    if (sum < 0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(sum);
}

std::uint64_t exe_data_offset(formats::ByteSpan exe, std::uint32_t ds_offset,
                              std::span<const KnownBuild> builds) {
    return exe_file_offset(exe_header_size(exe), exe_build_delta(exe, builds), ds_offset);
}

std::uint64_t exe_data_offset(formats::ByteSpan exe, std::uint32_t ds_offset) {
    return exe_data_offset(exe, ds_offset, kKnownBuilds);
}

}  // namespace quorlix::prepare
