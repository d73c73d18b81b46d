/*
 * Formats the message that ByteView's failed range checks throw.
 */
#include "formats/bytes.h"

namespace quorlix::formats {

// A failed `from` passes len 0, so it reports a read of 0 bytes.
std::string ByteView::range_message(std::uint64_t off, std::uint64_t len) const {
    return "read of " + std::to_string(len) + " bytes at offset " + std::to_string(off) +
           " past the end of " + std::to_string(data_.size()) + " bytes";
}

}  // namespace quorlix::formats
