/*
 * Turns fixed places in the executable's data segment into typed tables. The overloads for bare
 * bytes wrap them in an ExeImage and pass that on; the image overloads turn data-segment offsets
 * into file offsets and read there. Plain word tables share one helper that checks the full length
 * before reading, so they come back whole or throw, while cave layouts that do not fit come back
 * empty.
 */
#include "prepare/exe_caves.h"

#include "prepare/exe_image.h"

namespace quorlix::prepare {
namespace {

constexpr std::uint64_t kCaveRecordSize = 6;
constexpr std::uint64_t kCaveLayoutBytes = kCaveLayoutRecords * kCaveRecordSize;
// Cave sizes 22-25 are not stored: the stored words skip over them.
constexpr std::size_t kFirstUnstoredCaveSize = 22;
// 53 entries less 49 stored words leaves a gap of 4.
constexpr std::size_t kUnstoredCaveSizes = kCaveSizeCount - kStoredCaveSizeCount;

// Makes no range check of its own: the caller must know that all 32 x 6 = 192 bytes from `at` lie
// in the file.
std::vector<CaveTileRecord> read_cave_layout(const formats::ByteView& view, std::uint64_t at) {
    std::vector<CaveTileRecord> layout;
    layout.reserve(kCaveLayoutRecords);
    for (std::size_t i = 0; i < kCaveLayoutRecords; ++i, at += kCaveRecordSize) {
        const std::int32_t a = view.i16le(at);
        CaveTileRecord record;
        // Masking rounds down for negative values too, so x + sub always gives back a: 291 splits
        // into 288 and 3, -5 into -16 and 11.
        record.x = a & ~15;
        record.sub = a & 15;
        record.y = view.i16le(at + 2);
        record.tile = remap_cave_tile(view.u16le(at + 4));
        layout.push_back(record);
    }
    return layout;
}

// N u16le words at a file offset, all of them or an error.
template <std::size_t N>
std::array<std::int32_t, N> read_words(const formats::ByteView& view, std::uint64_t at) {
    if (!view.has(at, 2 * std::uint64_t{N})) throw ExeTableError("read past end of executable");
    std::array<std::int32_t, N> words{};
    for (std::size_t k = 0; k < N; ++k) words[k] = view.u16le(at + 2 * k);
    return words;
}

}  // namespace

// Apply this exactly once to a stored id. Results overlap the inputs: 5 becomes 29, and a second
// pass would turn that into 30 and a third into 31.
std::int32_t remap_cave_tile(std::uint16_t stored_id) {
    switch (stored_id) {
        case 5:
            return 29;
        case 20:
            return 32;
        case 29:
            return 30;
        case 30:
            return 31;
        default:
            return stored_id;
    }
}

L3CaveLayouts read_l3_cave_tables(formats::ByteSpan exe) {
    return read_l3_cave_tables(ExeImage(exe));
}

L3CaveLayouts read_l3_cave_tables(const ExeImage& exe) {
    const formats::ByteView view(exe.bytes);
    const std::uint64_t at = exe.data_offset(kL3CaveLayoutsOffset);
    L3CaveLayouts layouts;
    // One check covers both layouts, 2 x 192 = 384 bytes, so a file with room for only the first
    // yields neither.
    if (!view.has(at, 2 * kCaveLayoutBytes)) return layouts;
    layouts.first = read_cave_layout(view, at);
    layouts.second = read_cave_layout(view, at + kCaveLayoutBytes);
    return layouts;
}

CaveSizeTable read_cave_size_table(formats::ByteSpan exe) {
    return read_cave_size_table(ExeImage(exe));
}

CaveSizeTable read_cave_size_table(const ExeImage& exe) {
    const auto stored =
        read_words<kStoredCaveSizeCount>(formats::ByteView(exe.bytes), exe.data_offset(kCaveSizesOffset));
    CaveSizeTable sizes;
    // Filling comes first, so the entries the loop skips keep the default.
    sizes.fill(kDefaultCaveSize);
    for (std::size_t k = 0; k < stored.size(); ++k) {
        // Word 21 lands in entry 21, word 22 in 22 + 4 = 26, and the last, word 48, in entry 52.
        sizes[k < kFirstUnstoredCaveSize ? k : k + kUnstoredCaveSizes] = stored[k];
    }
    return sizes;
}

SecretScoreTable read_secret_score_table(formats::ByteSpan exe) {
    return read_secret_score_table(ExeImage(exe));
}

SecretScoreTable read_secret_score_table(const ExeImage& exe) {
    return read_words<kSecretScoreCount>(formats::ByteView(exe.bytes), exe.data_offset(kSecretScoresOffset));
}

AdlibSfxVoices read_adlib_sfx_voices(formats::ByteSpan exe) {
    return read_adlib_sfx_voices(ExeImage(exe));
}

AdlibSfxVoices read_adlib_sfx_voices(const ExeImage& exe) {
    const formats::ByteView view(exe.bytes);
    AdlibSfxVoices result;
    for (std::size_t i = 0; i < kAdlibVoiceCount; ++i) {
        // Each voice takes 28 x 2 = 56 bytes, but the offsets lie 62 apart, so the 6 bytes between
        // voices are not read. A voice past the end throws, and the ones already read are lost
        // with it.
        result.voices[i] = read_words<kAdlibVoiceWords>(view, exe.data_offset(kAdlibVoiceOffsets[i]));
    }
    return result;
}

}  // namespace quorlix::prepare
