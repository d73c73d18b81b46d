#include "app/message_value.h"

#include <cstdio>

namespace quorlix::app {

namespace {

std::string escaped(std::string_view value, std::size_t keep) {
    std::string out;
    for (std::size_t i = 0; i < keep; ++i) {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (keep < value.size()) out += "...";
    return out;
}

// At most `cap` bytes of the value, cut before a UTF-8 character that would
// not fit whole.
std::size_t kept_bytes(std::string_view value, std::size_t cap) {
    std::size_t keep = value.size();
    if (keep > cap) {
        keep = cap;
        // Back off over continuation bytes to the start of the cut character
        // (at most three: bytes that are no UTF-8 are cut where they fall).
        for (int n = 0; n < 3 && (static_cast<unsigned char>(value[keep]) & 0xC0) == 0x80; ++n) --keep;
    }
    return keep;
}

}  // namespace

std::string shown_value(std::string_view value) {
    return escaped(value, kept_bytes(value, kShownValueBytes));
}

std::string shown_path(std::string_view path) {
    return escaped(path, kept_bytes(path, kShownPathBytes));
}

}  // namespace quorlix::app
