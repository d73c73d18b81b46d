// The text editor of "text" items and its overlay: limits, cursor moves on
// whole UTF-8 characters, the overlay's keys and its wrapped, scrolled rows.
#include "presentation/ui/text_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/presentation/ui/menu_harness.h"

namespace quorlix::presentation {
namespace {

using Move = TextEditor::Move;

std::string lines_of(int n) {
    std::string t;
    for (int i = 0; i < n; ++i) t += (i > 0 ? "\n" : "") + std::to_string(i);
    return t;
}

TEST(TextEditor, SetTextKeepsSixtyLinesAndPutsTheCursorAtTheEnd) {
    TextEditor ed;
    ed.set_text(lines_of(70));
    EXPECT_EQ(ed.lines.size(), 60U);
    EXPECT_EQ(ed.row, 59);
    EXPECT_EQ(ed.col, 2);
    EXPECT_EQ(ed.lines.back(), "59");

    ed.set_text("");
    EXPECT_EQ(ed.lines, std::vector<std::string>{""});
    EXPECT_EQ(ed.text(), "");
    ed.set_text("a\n");
    EXPECT_EQ(ed.lines, (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(ed.text(), "a\n");
}

TEST(TextEditor, InsertIsRefusedWholeWhenALimitWouldPass) {
    TextEditor ed;
    ed.set_text(lines_of(58));
    const std::string before = ed.text();
    ed.insert("x\ny\nz\nw");  // 61 lines
    EXPECT_EQ(ed.text(), before);
    ed.insert("\n\n");  // 60 lines are fine
    EXPECT_EQ(ed.lines.size(), 60U);
    ed.newline();  // on line 60: nothing
    EXPECT_EQ(ed.lines.size(), 60U);

    TextEditor full;
    full.set_text(std::string(1999, 'a'));
    full.insert("bc");
    EXPECT_EQ(full.length(), 1999);
    full.insert("b");
    EXPECT_EQ(full.length(), 2000);
    full.move(Move::Home);
    full.newline();  // 2000 bytes plus a newline passes the limit
    EXPECT_EQ(full.lines.size(), 1U);
}

TEST(TextEditor, BackspaceDeleteAndJoins) {
    TextEditor ed;
    ed.set_text("ab\ncd");
    ed.move(Move::Home);
    ed.backspace();  // joins with the line above
    EXPECT_EQ(ed.lines, std::vector<std::string>{"abcd"});
    EXPECT_EQ(ed.col, 2);
    ed.del();
    EXPECT_EQ(ed.lines[0], "abd");

    TextEditor ends;
    ends.set_text("x\ny");
    ends.del();  // end of the last line
    ends.row = 0;
    ends.col = 0;
    ends.backspace();  // start of the first line
    EXPECT_EQ(ends.text(), "x\ny");
    ends.move(Move::End);
    ends.del();
    EXPECT_EQ(ends.text(), "xy");
}

TEST(TextEditor, MovesWrapAtLineEndsAndUpClampsToTheShorterLine) {
    TextEditor ed;
    ed.set_text("long line\nab");
    ed.move(Move::Up);
    EXPECT_EQ(ed.row, 0);
    EXPECT_EQ(ed.col, 2);
    ed.move(Move::End);
    ed.move(Move::Down);
    EXPECT_EQ(ed.col, 2);
    ed.move(Move::Right);  // end of the last line: nothing
    EXPECT_EQ(ed.row, 1);
    EXPECT_EQ(ed.col, 2);
    ed.move(Move::Home);
    ed.move(Move::Left);
    EXPECT_EQ(ed.row, 0);
    EXPECT_EQ(ed.col, 9);
    ed.move(Move::Right);
    EXPECT_EQ(ed.row, 1);
    EXPECT_EQ(ed.col, 0);
}

// "é" is two bytes, "€" three, "😀" four.
TEST(TextEditor, CursorAndDeletionStepOverWholeCharacters) {
    TextEditor ed;
    ed.set_text("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");
    ed.move(Move::Left);
    EXPECT_EQ(ed.col, 10);
    ed.move(Move::Left);
    EXPECT_EQ(ed.col, 6);
    ed.move(Move::Left);
    EXPECT_EQ(ed.col, 3);
    ed.backspace();  // removes "é"
    EXPECT_EQ(ed.text(), "a\xE2\x82\xAC\xF0\x9F\x98\x80z");
    EXPECT_EQ(ed.col, 1);
    ed.del();  // removes "€"
    EXPECT_EQ(ed.text(), "a\xF0\x9F\x98\x80z");
    ed.move(Move::Right);
    EXPECT_EQ(ed.col, 5);
    ed.backspace();
    EXPECT_EQ(ed.text(), "az");

    // Up and down land on a character's start, never inside it.
    TextEditor two;
    two.set_text("\xE2\x82\xAC\xE2\x82\xAC\nabcd");
    two.col = 2;
    two.move(Move::Up);
    EXPECT_EQ(two.col, 0);
}

TEST(TextEditor, Utf8PrefixNeverEndsInsideACharacter) {
    const std::string euro3 = "ab\xE2\x82\xAC";  // 5 bytes
    EXPECT_EQ(utf8_prefix(euro3, 5), euro3);
    EXPECT_EQ(utf8_prefix(euro3, 4), "ab");
    EXPECT_EQ(utf8_prefix(euro3, 3), "ab");
    EXPECT_EQ(utf8_prefix(euro3, 2), "ab");
    const std::string thirty = std::string(30, 'x') + "\xC3\xA9";
    EXPECT_EQ(utf8_prefix(thirty, 31), std::string(30, 'x'));
    // A run of stray continuation bytes is cut as bytes.
    const std::string stray(8, '\x80');
    EXPECT_EQ(utf8_prefix(stray, 5).size(), 5U);
}

SDL_Event key_event(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event text_event(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, text, sizeof(e.text.text));
    return e;
}

TEST(EditOverlayKeys, TabCyclesTheFocusAndEnterAnswersButtons) {
    EditOverlayState s;
    EXPECT_EQ(edit_handle_event(s, key_event(SDLK_TAB, KMOD_LSHIFT)), EditResult::editing);
    EXPECT_EQ(s.focus, EditOverlayState::kCancel);
    EXPECT_EQ(edit_handle_event(s, key_event(SDLK_RETURN)), EditResult::cancel);
    edit_handle_event(s, key_event(SDLK_TAB));
    EXPECT_EQ(s.focus, EditOverlayState::kText);
    edit_handle_event(s, key_event(SDLK_TAB));
    EXPECT_EQ(s.focus, EditOverlayState::kSave);
    EXPECT_EQ(edit_handle_event(s, key_event(SDLK_KP_ENTER)), EditResult::save);
    EXPECT_EQ(edit_handle_event(s, key_event(SDLK_a)), EditResult::editing);
    edit_handle_event(s, key_event(SDLK_TAB, KMOD_RSHIFT));
    EXPECT_EQ(s.focus, EditOverlayState::kText);
    s.focus = 7;  // no focus it knows: Tab leaves it
    edit_handle_event(s, key_event(SDLK_TAB));
    EXPECT_EQ(s.focus, 7);
}

TEST(EditOverlayKeys, CtrlReturnSavesAndEscapeCancelsWhateverTheFocus) {
    EditOverlayState s;
    s.focus = EditOverlayState::kCancel;
    EXPECT_EQ(edit_handle_event(s, key_event(SDLK_RETURN, KMOD_LCTRL)), EditResult::save);
    s.focus = EditOverlayState::kText;
    EXPECT_EQ(edit_handle_event(s, key_event(SDLK_RETURN, KMOD_RCTRL)), EditResult::save);
    EXPECT_EQ(edit_handle_event(s, key_event(SDLK_ESCAPE)), EditResult::cancel);
}

TEST(EditOverlayKeys, TextGoesToTheEditorOnlyWithTheTextFocused) {
    EditOverlayState s;
    edit_handle_event(s, text_event("h\xC3\xA9"));
    edit_handle_event(s, key_event(SDLK_RETURN));
    edit_handle_event(s, text_event("y"));
    edit_handle_event(s, key_event(SDLK_LEFT));
    edit_handle_event(s, key_event(SDLK_UP));
    edit_handle_event(s, key_event(SDLK_END));
    edit_handle_event(s, key_event(SDLK_BACKSPACE));
    EXPECT_EQ(s.editor.text(), "h\ny");
    s.focus = EditOverlayState::kSave;
    edit_handle_event(s, text_event("zz"));
    edit_handle_event(s, key_event(SDLK_DELETE));
    EXPECT_EQ(s.editor.text(), "h\ny");
    SDL_Event other{};
    other.type = SDL_MOUSEMOTION;
    EXPECT_EQ(edit_handle_event(s, other), EditResult::editing);
}

TEST(EditOverlayRows, WrapAtTheCapPreferringTheLastBlank) {
    TextEditor ed;
    ed.set_text(std::string(40, 'a'));
    std::vector<VisRow> rows = wrap_rows(ed, (320 - 36) / 8);
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[0].text.size(), 35U);
    EXPECT_EQ(rows[1].start, 35);
    EXPECT_EQ(rows[1].text.size(), 5U);

    std::string blank = std::string(40, 'b');
    blank[30] = ' ';
    ed.set_text(blank + "\n");
    rows = wrap_rows(ed, 35);
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(rows[0].text, std::string(30, 'b'));
    EXPECT_EQ(rows[1].start, 31);
    EXPECT_EQ(rows[1].text, std::string(9, 'b'));
    EXPECT_EQ(rows[2].line, 1);
    EXPECT_EQ(rows[2].text, "");

    // The cursor on the blank of the break: the end of the line's last row.
    ed.row = 0;
    ed.col = 30;
    const CaretSpot spot = caret_spot(ed, rows);
    EXPECT_EQ(spot.row, 1);
    EXPECT_EQ(spot.column, 9);
    ed.col = 31;
    EXPECT_EQ(caret_spot(ed, rows).row, 1);
    EXPECT_EQ(caret_spot(ed, rows).column, 0);
}

constexpr formats::Rgb kBg{100, 100, 100};

FrameBuffer grey_frame(int w, int h) {
    FrameBuffer f = make_frame(w, h);
    for (std::size_t i = 0; i < f.pixels.size(); i += 4) {
        f.pixels[i] = kBg.r;
        f.pixels[i + 1] = kBg.g;
        f.pixels[i + 2] = kBg.b;
        f.pixels[i + 3] = 255;
    }
    return f;
}

const std::uint8_t* pixel(const FrameBuffer& f, int x, int y) {
    return &f.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(f.width) +
                      static_cast<std::size_t>(x)) *
                     4U];
}

// One solid 8x8 glyph per printable character but the blank.
std::vector<formats::Sprite> block_glyphs() {
    formats::Sprite g;
    g.width = 8;
    g.height = 8;
    g.kind = formats::kSpriteGlyph;
    g.planes.assign(8, 0xFF);
    std::vector<formats::Sprite> glyphs(95, g);
    glyphs[0].planes.assign(8, 0);  // the blank has no ink
    return glyphs;
}

TEST(EditOverlayDraw, PanelCaretAndScrolledRows) {
    EditOverlayState s;
    s.title = "T";
    std::string text;
    for (int i = 0; i < 20; ++i) text += (i > 0 ? "\n" : "") + std::string(1, static_cast<char>('a' + i));
    s.editor.set_text(text);  // 20 rows, the cursor after the last one's character
    FrameBuffer f = grey_frame(320, 200);
    draw_edit_overlay(f, {}, s);  // no glyphs: only the panel and the caret
    // Panel colour: (100 * 23 + 16 * 232) / 255 and so on; the border keeps its picture.
    const std::uint8_t* inside = pixel(f, 10, 8);
    EXPECT_EQ(inside[0], (100 * 23 + 16 * 232) / 255);
    EXPECT_EQ(inside[1], (100 * 23 + 20 * 232) / 255);
    EXPECT_EQ(inside[2], (100 * 23 + 27 * 232) / 255);
    EXPECT_EQ(pixel(f, 9, 100)[0], kBg.r);
    EXPECT_EQ(pixel(f, 310, 100)[0], kBg.r);
    EXPECT_EQ(pixel(f, 100, 192)[0], kBg.r);
    // Rows 7 to 19 are shown: the caret is on the 13th shown row, after one character.
    const int caret_top = 22 + 10 * 12;
    const std::uint8_t panel = inside[0];
    const int caret = (panel * 35 + 255 * 220) / 255;
    EXPECT_EQ(pixel(f, 26, caret_top)[0], caret);
    EXPECT_EQ(pixel(f, 27, caret_top + 9)[0], caret);
    EXPECT_EQ(pixel(f, 28, caret_top)[0], panel);
    EXPECT_EQ(pixel(f, 26, caret_top - 1)[0], panel);
    EXPECT_EQ(pixel(f, 26, caret_top + 10)[0], panel);

    // Without the text focused there is no caret.
    s.focus = EditOverlayState::kSave;
    FrameBuffer g = grey_frame(320, 200);
    draw_edit_overlay(g, {}, s);
    EXPECT_EQ(pixel(g, 26, caret_top)[0], panel);
}

TEST(EditOverlayDraw, TextsAndButtonsInTheirColours) {
    EditOverlayState s;
    s.title = "Note";
    s.editor.set_text("x");
    s.focus = EditOverlayState::kCancel;
    FrameBuffer f = grey_frame(320, 200);
    draw_edit_overlay(f, block_glyphs(), s);
    EXPECT_EQ(pixel(f, 18, 8)[0], 255);              // title, white, rows 8..15
    EXPECT_EQ(pixel(f, 18, 22)[2], 224);             // the row, (205, 214, 224)
    EXPECT_EQ(pixel(f, 18 + 16, 200 - 31)[0], 205);  // "  Save" starts after two blanks
    EXPECT_EQ(pixel(f, 90, 200 - 31)[0], 255);       // "> CANCEL", focused
    EXPECT_EQ(pixel(f, 18, 200 - 20)[0], 120);       // help line
    EXPECT_EQ(pixel(f, 18 + 8 * 3, 200 - 20)[0], (100 * 23 + 16 * 232) / 255);  // its blank after "Tab"
}

}  // namespace
}  // namespace quorlix::presentation
