// Outside text (a path, a problems line, a failure message) as a font can
// show it. A character the font cannot draw must not simply vanish: a folder
// shown without its missing letters names another folder, perhaps one that
// exists. So each of them, and each byte that starts no valid UTF-8
// character, shows as a '?', which no real character stands behind.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quorlix::enhance {

// Whether a font shows a code point beyond ASCII.
using GlyphTest = std::function<bool(char32_t)>;

// The code points of UTF-8 `text` as a font shows them: every ASCII byte
// stays as it is, each em dash (U+2014) and en dash (U+2013) becomes "-",
// each horizontal ellipsis (U+2026) "...", every other character stays when
// `shows` holds for it, and a '?' stands for each character it does not hold
// for and each byte that starts no valid UTF-8 character.
std::u32string drawable_code_points(std::string_view text, const GlyphTest& shows);

// The same, as UTF-8.
std::string drawable_text(std::string_view text, const GlyphTest& shows);

}  // namespace quorlix::enhance
