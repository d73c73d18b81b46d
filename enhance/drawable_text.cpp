/*
 * Converts UTF-8 text to characters a font can show, in one pass that decodes, then keeps or
 * replaces each character. drawable_text encodes that result again.
 */
#include "enhance/drawable_text.h"

#include "prepare/shown_text.h"

namespace quorlix::enhance {

namespace {

// Needs a length of 1 to 4 and that many bytes from `at`. The bytes C3 A9 give 3 << 6 | 0x29,
// which is U+00E9.
char32_t decode(std::string_view text, std::size_t at, std::size_t length) {
    static constexpr unsigned char kLeadBits[] = {0x7F, 0x1F, 0x0F, 0x07};
    char32_t c = static_cast<unsigned char>(text[at]) & kLeadBits[length - 1];
    for (std::size_t k = 1; k < length; ++k)
        c = (c << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3FU);
    return c;
}

}  // namespace

std::u32string drawable_code_points(std::string_view text, const GlyphTest& shows) {
    std::u32string out;
    // The byte count is enough room: even an ellipsis, three bytes long, yields three code points.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = prepare::utf8_character_length(text, i);
        if (length == 0) {
            out += U'?';
            // Skips a single byte, so a valid character right after a bad one is still found.
            ++i;
            continue;
        }
        const char32_t c = decode(text, i, length);
        i += length;
        if (c < 0x80) {
            out += c;
        } else if (c == U'\u2014' || c == U'\u2013') {
            out += U'-';
        } else if (c == U'\u2026') {
            out += U"...";
        } else {
            out += shows(c) ? c : U'?';
        }
    }
    return out;
}

std::string drawable_text(std::string_view text, const GlyphTest& shows) {
    std::string out;
    for (const char32_t c : drawable_code_points(text, shows)) prepare::append_utf8(out, c);
    return out;
}

}  // namespace quorlix::enhance
