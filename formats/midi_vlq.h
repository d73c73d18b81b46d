// Reading MIDI variable-length quantities, shared by the MDI reader and the
// Standard MIDI conversion.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/bytes.h"

namespace quorlix::formats {

struct VlqRead {
    std::uint32_t value = 0;
    bool complete = false;  // false when `end` came before the last byte
};

// Reads the quantity at data[pos] and moves `pos` past it, never beyond `end`
// (the caller keeps end <= data.size()). Standard quantities hold at most four
// bytes; a longer one from a damaged file saturates at 0xFFFFFFFF instead of
// wrapping round to a small number.
inline VlqRead read_vlq(ByteSpan data, std::size_t& pos, std::size_t end) {
    VlqRead r;
    std::uint64_t value = 0;
    while (pos < end) {
        const std::uint8_t b = data[pos++];
        value = (value << 7) | (b & 0x7FU);
        if (value > 0xFFFFFFFFULL) value = 0xFFFFFFFFULL;
        if ((b & 0x80U) == 0) {
            r.complete = true;
            break;
        }
    }
    r.value = static_cast<std::uint32_t>(value);
    return r;
}

}  // namespace quorlix::formats
