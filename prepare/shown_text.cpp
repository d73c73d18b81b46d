#include "prepare/shown_text.h"

namespace quorlix::prepare {

namespace {

bool continuation(std::string_view text, std::size_t at, unsigned char low = 0x80,
                  unsigned char high = 0xBF) {
    if (at >= text.size()) return false;
    const auto c = static_cast<unsigned char>(text[at]);
    return c >= low && c <= high;
}

void append_hex(std::string& out, unsigned char c) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out += kDigits[c >> 4];
    out += kDigits[c & 0x0F];
}

// The first `keep` bytes of `text` escaped, and "..." when that is not all of
// it. `keep` ends on a character's edge (see kept_bytes).
std::string escaped(std::string_view text, std::size_t keep) {
    std::string out;
    out.reserve(keep);
    for (std::size_t i = 0; i < keep;) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = utf8_character_length(text, i);
        if (length == 0) {
            append_hex(out, c);
            ++i;
        } else if (c == '\n') {
            out += "\\n";
            ++i;
        } else if (c == '\r') {
            out += "\\r";
            ++i;
        } else if (c == '\t') {
            out += "\\t";
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            append_hex(out, c);
            ++i;
        } else if (c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            // A C1 control character, U+0080..U+009F.
            append_hex(out, c);
            append_hex(out, static_cast<unsigned char>(text[i + 1]));
            i += 2;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    if (keep < text.size()) out += "...";
    return out;
}

// At most `cap` bytes of the text, ending before a character that would not
// fit whole; a byte that starts no character is one of its own, cut where it
// falls.
std::size_t kept_bytes(std::string_view text, std::size_t cap) {
    if (text.size() <= cap) return text.size();
    std::size_t keep = 0;
    while (keep < cap) {
        const std::size_t length = utf8_character_length(text, keep);
        const std::size_t step = length == 0 ? 1 : length;
        if (keep + step > cap) break;
        keep += step;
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

std::string shown_text(std::string_view text) {
    return escaped(text, text.size());
}

std::size_t utf8_character_length(std::string_view text, std::size_t at) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c < 0x80) return 1;
    // The second byte's range is what rules out the overlong forms (E0, F0),
    // the surrogates (ED) and the code points past U+10FFFF (F4).
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    std::size_t length = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (!continuation(text, at + 1, low, high)) return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if (!continuation(text, at + k)) return 0;
    }
    return length;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace quorlix::prepare
