/*
 * Formats a 64-bit hash as fixed-width hexadecimal text, padded with leading zeros.
 */
#include "formats/hash.h"

#include <cstdio>

namespace quorlix::formats {

std::string hash_hex(std::uint64_t h) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

}  // namespace quorlix::formats
