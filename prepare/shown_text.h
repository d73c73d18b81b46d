// Texts from outside the program as a message shows them. A path, a value
// from the command line or play.json, a device's name or an error text that
// carries them may hold anything: control characters a terminal acts on,
// bytes that are no UTF-8, or a whole file's worth. A message line must stay
// plain text whatever it holds, so every message passes such a text through
// one of these before it prints it.
//
// Each of them escapes the same bytes: the control characters (C0, DEL and
// the C1 range U+0080..U+009F, which terminals may act on too) and every byte
// that is not part of a valid UTF-8 character. Line feed, carriage return and
// tab read \n, \r and \t; every other escaped byte reads \xNN (lower-case hex,
// a C1 character as its two bytes, "\xc2\x9b"). A backslash is never escaped,
// so a shown text shows again unchanged: a text escaped twice reads the same.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorlix::prepare {

inline constexpr std::size_t kShownValueBytes = 64;
// Longer than any path the system opens, so every real path shows whole.
inline constexpr std::size_t kShownPathBytes = 4096;

// A value echoed back: at most its first 64 bytes (cut before a character
// that would not fit whole), escaped, and "..." after a cut.
std::string shown_value(std::string_view value);

// A path named in a message, escaped and cut only past kShownPathBytes: the
// file's name at its end is the part that helps.
std::string shown_path(std::string_view path);

// A whole text (a reason, an error's text, a device's name), escaped and
// never cut.
std::string shown_text(std::string_view text);

// The length of the valid UTF-8 character that starts at `at` (inside
// `text`), or 0 when the byte there starts none: a stray continuation byte, a
// lead byte that can never start one, an overlong form, a surrogate, a code
// point past U+10FFFF, or a sequence cut short. These are the bytes escaped
// above.
std::size_t utf8_character_length(std::string_view text, std::size_t at);

// Adds code point `c` (at most U+10FFFF) to `out` as UTF-8.
void append_utf8(std::string& out, char32_t c);

}  // namespace quorlix::prepare
