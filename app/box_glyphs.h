// The characters the desktop message boxes (the first-run box, the failure
// box) show, and their texts as shown.
//
// SDL 2 draws these boxes on X11 itself, in the locale the environment names:
// it converts the UTF-8 text to that locale's character sets and cuts a line
// short at a character the locale cannot hold. Outside a UTF-8 locale (or
// when the named locale is not installed) a box therefore shows nothing past
// ASCII. In a UTF-8 locale it draws with the X server's core fonts, which
// show a glyph they lack as a visible placeholder box; which fonts a desktop
// has cannot be asked from here, so a box keeps the characters Noto Sans, the
// files-needed window's font, shows. Every other character becomes a '?', so
// a folder in a box never reads as another folder.
#pragma once

#include <string>
#include <string_view>

#include "enhance/hd_text.h"

namespace quorlix::app {

class BoxGlyphs {
public:
    // Noto Sans is looked for as the files-needed window looks for it
    // (`forced_font`, the QUORLIX_FONT switch, first). Without it, or outside
    // a UTF-8 locale, only ASCII is shown.
    BoxGlyphs(const char* forced_font, bool utf8_locale);

    bool shows(char32_t code_point) const { return utf8_locale_ && font_.shows(code_point); }

    // The text as the box shows it (`drawable_text`).
    std::string text(std::string_view text) const;

private:
    enhance::HdText font_;
    bool utf8_locale_;
};

// Whether the locale a box draws in holds UTF-8: the one LC_ALL, LC_CTYPE
// and LANG name, which SDL takes on for the box; "C" when that one cannot be
// had.
bool box_locale_is_utf8();

}  // namespace quorlix::app
