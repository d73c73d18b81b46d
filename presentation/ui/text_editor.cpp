/*
 * Edits a text held as one string per line and paints it as an overlay over the frame. Each SDL
 * event goes through edit_handle_event, which changes the text, the cursor or the focus and
 * answers whether to go on, save or cancel; acting on that is left to the caller. Drawing keeps no
 * state: it wraps the lines afresh, finds the caret among the rows and scrolls to it. The edits
 * index lines by row and col unchecked, so code that changes lines directly must leave both inside
 * the text.
 */
#include "presentation/ui/text_editor.h"

#include <algorithm>
#include <cstddef>

#include "presentation/ui/menu_draw.h"

namespace quorlix::presentation {
namespace {

// A UTF-8 character is its lead byte and at most three continuation bytes.
constexpr int kMaxContinuation = 3;

// UTF-8 continuation bytes have 10 as their top two bits: 0xA9 gives 0x80 and passes, 'A' (0x41)
// gives 0x40 and does not.
bool continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U;
}

// The start of the character before `col`.
int previous_boundary(const std::string& line, int col) {
    int p = col - 1;
    // After a two-byte character at col 2, p starts on its second byte at 1 and steps to 0. The
    // step limit stops a long run of stray continuation bytes from being taken in one go.
    for (int steps = 0; p > 0 && steps < kMaxContinuation && continuation(line[static_cast<std::size_t>(p)]);
         ++steps) {
        --p;
    }
    return std::max(p, 0);
}

// The end of the character that starts at `col`.
int next_boundary(const std::string& line, int col) {
    const int len = static_cast<int>(line.size());
    int p = col + 1;
    while (p < len && p - col <= kMaxContinuation && continuation(line[static_cast<std::size_t>(p)])) ++p;
    return std::min(p, len);
}

// A column moved back onto the start of the character it falls in.
int snap_to_boundary(const std::string& line, int col) {
    const int len = static_cast<int>(line.size());
    for (int steps = 0; col > 0 && col < len && steps < kMaxContinuation &&
                        continuation(line[static_cast<std::size_t>(col)]);
         ++steps) {
        --col;
    }
    return col;
}

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kRowText{205, 214, 224};
constexpr Rgb kHelpText{120, 128, 140};
constexpr Rgb kOverlayPanel{16, 20, 27};
constexpr int kShownRows = 13;

}  // namespace

int TextEditor::length() const {
    // One newline fewer than there are lines, which relies on lines never being empty: "ab" and
    // "c" give 1 + 3 = 4.
    std::size_t total = lines.size() - 1;
    for (const std::string& line : lines) total += line.size();
    return static_cast<int>(total);
}

void TextEditor::set_text(std::string_view text) {
    lines.clear();
    std::size_t start = 0;
    while (true) {
        const std::size_t nl = text.find('\n', start);
        lines.emplace_back(
            text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
        // Text after the 60th line is dropped. The byte limit is not applied here: a text over it
        // stays, and insert() and newline() refuse until it has shrunk.
        if (nl == std::string_view::npos || lines.size() == static_cast<std::size_t>(kEditorMaxLines)) break;
        start = nl + 1;
    }
    row = static_cast<int>(lines.size()) - 1;
    col = static_cast<int>(lines.back().size());
}

std::string TextEditor::text() const {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += '\n';
        out += lines[i];
    }
    return out;
}

void TextEditor::insert(std::string_view t) {
    if (t.empty()) return;
    const auto newlines = static_cast<std::size_t>(std::count(t.begin(), t.end(), '\n'));
    // Both limits are checked before the first byte goes in, so newline() cannot refuse halfway
    // and leave part of a paste. A newline in t counts as one byte, as in length().
    if (static_cast<std::size_t>(length()) + t.size() > static_cast<std::size_t>(kEditorMaxBytes) ||
        lines.size() + newlines > static_cast<std::size_t>(kEditorMaxLines)) {
        return;
    }
    for (const char c : t) {
        if (c == '\n') {
            newline();
        } else {
            lines[static_cast<std::size_t>(row)].insert(static_cast<std::size_t>(col), 1, c);
            ++col;
        }
    }
}

void TextEditor::newline() {
    if (lines.size() >= static_cast<std::size_t>(kEditorMaxLines)) return;
    if (length() + 1 > kEditorMaxBytes) return;
    std::string& line = lines[static_cast<std::size_t>(row)];
    // The tail is copied out first because inserting into lines may move the strings, after which
    // the reference line is no longer valid.
    std::string rest = line.substr(static_cast<std::size_t>(col));
    line.resize(static_cast<std::size_t>(col));
    lines.insert(lines.begin() + row + 1, std::move(rest));
    ++row;
    col = 0;
}

void TextEditor::backspace() {
    std::string& line = lines[static_cast<std::size_t>(row)];
    if (col > 0) {
        const int start = previous_boundary(line, col);
        line.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(col - start));
        col = start;
    } else if (row > 0) {
        std::string& previous = lines[static_cast<std::size_t>(row - 1)];
        // The old length of the previous line is the joining point, so it is read before the
        // append: "ab" and "cd" become "abcd" with the cursor at 2.
        col = static_cast<int>(previous.size());
        previous += line;
        lines.erase(lines.begin() + row);
        --row;
    }
}

void TextEditor::del() {
    std::string& line = lines[static_cast<std::size_t>(row)];
    if (col < static_cast<int>(line.size())) {
        const int end = next_boundary(line, col);
        line.erase(static_cast<std::size_t>(col), static_cast<std::size_t>(end - col));
    } else if (static_cast<std::size_t>(row) + 1 < lines.size()) {
        // At the end of a line the next one is pulled up and the cursor stays put; at the end of
        // the last line nothing happens.
        line += lines[static_cast<std::size_t>(row + 1)];
        lines.erase(lines.begin() + row + 1);
    }
}

void TextEditor::move(Move m) {
    const std::string& line = lines[static_cast<std::size_t>(row)];
    const int len = static_cast<int>(line.size());
    const int last = static_cast<int>(lines.size()) - 1;
    switch (m) {
        case Move::Left:
            if (col > 0) {
                col = previous_boundary(line, col);
            } else if (row > 0) {
                --row;
                col = static_cast<int>(lines[static_cast<std::size_t>(row)].size());
            }
            break;
        case Move::Right:
            if (col < len) {
                col = next_boundary(line, col);
            } else if (row < last) {
                ++row;
                col = 0;
            }
            break;
        case Move::Up:
        case Move::Down: {
            const int target = m == Move::Up ? row - 1 : row + 1;
            if (target < 0 || target > last) break;
            row = target;
            const std::string& now = lines[static_cast<std::size_t>(row)];
            // The column is cut to the new line's length and not remembered: going from column 10
            // over a 3-byte line leaves it at 3. Snapping is needed because the same byte index
            // may fall inside a character here.
            col = snap_to_boundary(now, std::min(col, static_cast<int>(now.size())));
            break;
        }
        case Move::Home:
            col = 0;
            break;
        case Move::End:
            col = len;
            break;
    }
}

std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return text;
    std::size_t n = max_bytes;
    // text[n] is the first byte left out; if it is a continuation byte, the cut splits a
    // character. "aé" is three bytes, so with max_bytes 2 the cut moves back to 1 and gives "a".
    for (int steps = 0; n > 0 && steps < kMaxContinuation && continuation(text[n]); ++steps) --n;
    // A run of stray continuation bytes longer than a character is cut as bytes.
    if (continuation(text[n])) n = max_bytes;
    return text.substr(0, n);
}

EditResult edit_handle_event(EditOverlayState& state, const SDL_Event& event) {
    if (event.type == SDL_TEXTINPUT) {
        if (state.focus == EditOverlayState::kText) state.editor.insert(event.text.text);
        return EditResult::editing;
    }
    if (event.type != SDL_KEYDOWN) return EditResult::editing;
    const SDL_Keycode key = event.key.keysym.sym;
    const bool shift = (event.key.keysym.mod & KMOD_SHIFT) != 0;
    const bool ctrl = (event.key.keysym.mod & KMOD_CTRL) != 0;
    const bool enter = key == SDLK_RETURN || key == SDLK_KP_ENTER;
    using F = EditOverlayState::Focus;
    if (key == SDLK_TAB) {
        switch (state.focus) {
            case F::kText:
                state.focus = shift ? F::kCancel : F::kSave;
                break;
            case F::kSave:
                state.focus = shift ? F::kText : F::kCancel;
                break;
            case F::kCancel:
                state.focus = shift ? F::kSave : F::kText;
                break;
            default:
                break;
        }
        return EditResult::editing;
    }
    // Tested ahead of the focus, so Ctrl+Enter saves from the text too instead of reaching
    // newline() below.
    if (enter && ctrl) return EditResult::save;
    if (key == SDLK_ESCAPE) return EditResult::cancel;
    if (state.focus == F::kSave || state.focus == F::kCancel) {
        // On a button only Enter acts; other keys stop here so that they cannot move the cursor or
        // delete text.
        if (!enter) return EditResult::editing;
        return state.focus == F::kSave ? EditResult::save : EditResult::cancel;
    }
    if (state.focus != F::kText) return EditResult::editing;
    TextEditor& ed = state.editor;
    switch (key) {
        case SDLK_BACKSPACE:
            ed.backspace();
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            ed.newline();
            break;
        case SDLK_DELETE:
            ed.del();
            break;
        case SDLK_HOME:
            ed.move(TextEditor::Move::Home);
            break;
        case SDLK_END:
            ed.move(TextEditor::Move::End);
            break;
        case SDLK_RIGHT:
            ed.move(TextEditor::Move::Right);
            break;
        case SDLK_LEFT:
            ed.move(TextEditor::Move::Left);
            break;
        case SDLK_DOWN:
            ed.move(TextEditor::Move::Down);
            break;
        case SDLK_UP:
            ed.move(TextEditor::Move::Up);
            break;
        default:
            break;
    }
    return EditResult::editing;
}

std::vector<VisRow> wrap_rows(const TextEditor& editor, int cap) {
    // A cap of 0 would leave p standing still in the hard cut below and loop forever.
    const std::size_t c = static_cast<std::size_t>(std::max(cap, 1));
    std::vector<VisRow> rows;
    for (std::size_t i = 0; i < editor.lines.size(); ++i) {
        const std::string& line = editor.lines[i];
        const int index = static_cast<int>(i);
        if (line.empty()) {
            rows.push_back({"", index, 0});
            continue;
        }
        std::size_t p = 0;
        while (p < line.size()) {
            if (line.size() - p <= c) {
                rows.push_back({line.substr(p), index, static_cast<int>(p)});
                break;
            }
            // The search includes the byte just past the row, so a word that fills it exactly
            // stays whole: "hello world" at cap 5 finds the blank at 5 and gives "hello" and
            // "world". That blank belongs to neither row. A blank at p itself is refused, as it
            // would give an empty row.
            const std::size_t blank = line.rfind(' ', p + c);
            if (blank != std::string::npos && blank > p) {
                rows.push_back({line.substr(p, blank - p), index, static_cast<int>(p)});
                p = blank + 1;
            } else {
                rows.push_back({line.substr(p, c), index, static_cast<int>(p)});
                p += c;
            }
        }
    }
    if (rows.empty()) rows.push_back({"", 0, 0});
    return rows;
}

CaretSpot caret_spot(const TextEditor& editor, const std::vector<VisRow>& rows) {
    int last_of_line = -1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].line == editor.row) last_of_line = static_cast<int>(i);
    }
    if (last_of_line < 0) return {};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const VisRow& r = rows[i];
        if (r.line != editor.row || r.start > editor.col) continue;
        const int end = r.start + static_cast<int>(r.text.size());
        // Where a hard cut ends one row and starts the next, the later row gets the caret; only
        // the line's last row also takes its own end. "abcdef" at cap 3: column 3 is row 1, caret
        // 0, and column 6 is row 1, caret 3.
        if (editor.col < end || (static_cast<int>(i) == last_of_line && editor.col == end)) {
            return {static_cast<int>(i), editor.col - r.start};
        }
    }
    return {last_of_line, static_cast<int>(rows[static_cast<std::size_t>(last_of_line)].text.size())};
}

void draw_edit_overlay(FrameBuffer& frame, const std::vector<formats::Sprite>& glyphs,
                       const EditOverlayState& state) {
    const int w = frame.width;
    const int h = frame.height;
    for (int y = 8; y < h - 8; ++y) {
        for (int x = 10; x < w - 10; ++x) {
            std::uint8_t* px = &frame.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                              static_cast<std::size_t>(x)) *
                                             4U];
            // The weights 23 and 232 add up to 255, so about nine percent of the picture shows
            // through: a red of 255 becomes (255 * 23 + 16 * 232) / 255 = 37.
            px[0] = static_cast<std::uint8_t>((px[0] * 23 + kOverlayPanel.r * 232) / 255);
            px[1] = static_cast<std::uint8_t>((px[1] * 23 + kOverlayPanel.g * 232) / 255);
            px[2] = static_cast<std::uint8_t>((px[2] * 23 + kOverlayPanel.b * 232) / 255);
            px[3] = 255;
        }
    }
    draw_glyph_text(frame, glyphs, state.title, 18, 16, kWhite);

    // 18 pixels are kept free on both sides and each byte takes 8: a width of 320 gives 284 / 8 =
    // 35. The caret's x below rests on the same 8 pixels.
    const std::vector<VisRow> rows = wrap_rows(state.editor, (w - 36) / 8);
    const CaretSpot caret = caret_spot(state.editor, rows);
    // Scrolls only as far as the caret needs: at caret row 20 the first row shown is 8, which puts
    // the caret on the last of the 13.
    const int first = std::max(caret.row - (kShownRows - 1), 0);
    for (int k = 0; k < kShownRows && first + k < static_cast<int>(rows.size()); ++k) {
        draw_glyph_text(frame, glyphs, rows[static_cast<std::size_t>(first + k)].text, 18, 30 + 10 * k,
                        kRowText);
        if (state.focus != EditOverlayState::kText || first + k != caret.row || 22 + 10 * k >= h) continue;
        const long long x0 = 18 + 8LL * caret.column;
        for (int y = 22 + 10 * k; y <= 31 + 10 * k; ++y) {
            for (long long x = x0; x < x0 + 2; ++x) {
                if (x < 0 || y < 0 || x >= w || y >= h) continue;
                std::uint8_t* px = &frame.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                                  static_cast<std::size_t>(x)) *
                                                 4U];
                for (int ch = 0; ch < 3; ++ch)
                    px[ch] = static_cast<std::uint8_t>((px[ch] * 35 + 255 * 220) / 255);
                px[3] = 255;
            }
        }
    }

    const bool on_save = state.focus == EditOverlayState::kSave;
    const bool on_cancel = state.focus == EditOverlayState::kCancel;
    // Two blanks stand in for the marker, so the word does not shift when the focus changes.
    draw_glyph_text(frame, glyphs, on_save ? "> SAVE" : "  Save", 18, h - 30, on_save ? kWhite : kRowText);
    draw_glyph_text(frame, glyphs, on_cancel ? "> CANCEL" : "  Cancel", 90, h - 30,
                    on_cancel ? kWhite : kRowText);
    draw_glyph_text(frame, glyphs, "Tab move  Esc cancel", 18, h - 19, kHelpText);
}

}  // namespace quorlix::presentation
