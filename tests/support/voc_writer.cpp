/*
 * Builds VOC files in memory from the inside out: sample bytes become a sound block, and finished
 * blocks are joined behind a header.
 */
#include "tests/support/voc_writer.h"

#include <string_view>

namespace quorlix::test {

Bytes voc_block(std::uint8_t type, std::span<const std::uint8_t> body) {
    // The length leaves out the 4 header bytes and has only 24 bits, so a body must stay below 16
    // MiB.
    const auto len = static_cast<std::uint32_t>(body.size());
    Bytes out{type, static_cast<std::uint8_t>(len), static_cast<std::uint8_t>(len >> 8),
              static_cast<std::uint8_t>(len >> 16)};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes voc_sound_block(std::uint8_t time_constant, std::span<const std::uint8_t> samples, std::uint8_t pack) {
    Bytes body{time_constant, pack};
    body.insert(body.end(), samples.begin(), samples.end());
    return voc_block(1, body);
}

Bytes voc_file(const std::vector<Bytes>& blocks, std::uint16_t version, bool terminator) {
    constexpr std::string_view kSignature = "Creative Voice File";
    Bytes out(kSignature.begin(), kSignature.end());
    // The format's check word, stored low byte first like the version: 0x010A gives 0x1129.
    const auto check = static_cast<std::uint16_t>(0x1233 - version);
    out.insert(out.end(),
               {0x1A, 26, 0, static_cast<std::uint8_t>(version), static_cast<std::uint8_t>(version >> 8),
                static_cast<std::uint8_t>(check), static_cast<std::uint8_t>(check >> 8)});
    for (const Bytes& b : blocks) out.insert(out.end(), b.begin(), b.end());
    if (terminator) out.push_back(0);
    return out;
}

}  // namespace quorlix::test
