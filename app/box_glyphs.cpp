/*
 * Pairs a UTF-8 locale check with the glyph coverage of one loaded font to decide which characters
 * a box may show, and filters texts through that test.
 */
#include "app/box_glyphs.h"

#include <langinfo.h>
#include <locale.h>

#include <string_view>

#include "enhance/drawable_text.h"
#include "presentation/base/base_dir.h"

namespace quorlix::app {

BoxGlyphs::BoxGlyphs(const char* forced_font, bool utf8_locale) : utf8_locale_(utf8_locale) {
    if (utf8_locale_) font_.load(presentation::sdl_base_dir(), 1, enhance::kNotoFont, forced_font);
}

std::string BoxGlyphs::text(std::string_view text) const {
    return enhance::drawable_text(text, [this](char32_t c) { return shows(c); });
}

bool box_locale_is_utf8() {
    // A locale object of its own: the program's locale stays as it is.
    const locale_t named = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
    if (named == static_cast<locale_t>(nullptr)) return false;
    const std::string_view codeset = nl_langinfo_l(CODESET, named);
    // Compared before freelocale, since the view points at text the locale object may own.
    const bool utf8 = codeset == "UTF-8";
    freelocale(named);
    return utf8;
}

}  // namespace quorlix::app
