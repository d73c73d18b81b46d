/*
 * Collects the sound blocks of a Creative Voice file. parse_voc validates the header, then follows
 * the block lengths from the stored data offset until an end block or the end of the data,
 * skipping other block types.
 */
#include "formats/voc.h"

#include <algorithm>

namespace quorlix::formats {
namespace {

constexpr char kSignature[] = "Creative Voice File";
constexpr std::size_t kSignatureLength = sizeof(kSignature) - 1;
constexpr std::size_t kHeaderSize = 26;
constexpr std::uint8_t kEndBlock = 0;
constexpr std::uint8_t kSoundBlock = 1;

}  // namespace

std::vector<VocAudio> parse_voc(ByteSpan data) {
    const ByteView view(data);
    if (!view.has(0, kHeaderSize)) throw VocError("voc: file too small");
    const ByteSpan signature = view.bytes(0, kSignatureLength);
    if (!std::equal(signature.begin(), signature.end(), kSignature)) throw VocError("voc: bad signature");
    const std::uint16_t version = view.u16le(22);
    // The subtraction is done in int, so the cast is what wraps it to 16 bits: version 0x010A
    // needs 0x1129, and 0x1300 needs 0xFF33.
    if (view.u16le(24) != static_cast<std::uint16_t>(0x1233 - version)) {
        throw VocError("voc: checksum mismatch");
    }

    std::vector<VocAudio> out;
    std::uint64_t off = view.u16le(20);
    while (off < data.size()) {
        const std::uint8_t type = view.u8(off);
        // The type is tested first because an end block may be a single byte with no length after
        // it.
        if (type == kEndBlock || !view.has(off, 4)) break;
        const std::uint64_t len = view.u8(off + 1) | (view.u8(off + 2) << 8) | (view.u8(off + 3) << 16);
        const std::uint64_t end = std::min<std::uint64_t>(off + 4 + len, data.size());
        if (type == kSoundBlock && view.has(off, 6)) {
            VocAudio audio;
            // The divisor runs from 1 to 256, so it cannot be zero; a time constant of 165 gives
            // 10989.
            audio.rate = 1000000 / (256 - view.u8(off + 4));
            audio.pack = view.u8(off + 5);
            if (end > off + 6) {
                const ByteSpan samples = view.bytes(off + 6, end - (off + 6));
                audio.samples.assign(samples.begin(), samples.end());
            }
            out.push_back(std::move(audio));
        }
        // Uses the uncut length, so a truncated block ends the loop.
        off += 4 + len;
    }
    return out;
}

}  // namespace quorlix::formats
