// The multi-line editor of a "text" menu item (the bug-report form's note)
// and the full-frame overlay it is edited in: the text, a Save and a Cancel
// button, keyboard focus cycled with Tab.
//
// Positions are byte indices, but the cursor only ever rests between whole
// UTF-8 characters: moving, Backspace and Delete step over a character's
// continuation bytes (at most three), so typed UTF-8 text is never split.
// The limits count bytes. Main thread only.
#pragma once

#include <SDL.h>

#include <string>
#include <string_view>
#include <vector>

#include "formats/mat.h"
#include "presentation/render/frame.h"

namespace quorlix::presentation {

inline constexpr int kEditorMaxLines = 60;
inline constexpr int kEditorMaxBytes = 2000;  // line bytes plus one newline between lines

struct TextEditor {
    enum class Move : int { Left = 0, Right = 1, Up = 2, Down = 3, Home = 4, End = 5 };

    std::vector<std::string> lines{std::string()};  // never empty
    int row = 0;
    int col = 0;

    // Cut at newlines, at most 60 lines; the cursor at the end of the last.
    void set_text(std::string_view text);
    std::string text() const;
    // Types the whole text at the cursor, or nothing when it would pass a limit.
    void insert(std::string_view t);
    void newline();
    void backspace();
    void del();
    void move(Move m);

    // Line bytes plus one newline between lines.
    int length() const;
};

// The longest prefix of `text` of at most `max_bytes` bytes that does not end
// inside a UTF-8 character.
std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes);

struct EditOverlayState {
    enum Focus : int { kText = 0, kSave = 1, kCancel = 2 };

    TextEditor editor;
    int focus = kText;
    std::string title;
};

enum class EditResult : int { editing = 0, save = 1, cancel = 2 };

// One SDL event for the overlay.
EditResult edit_handle_event(EditOverlayState& state, const SDL_Event& event);

// One wrapped display row of the overlay.
struct VisRow {
    std::string text;
    int line = 0;   // the editor line it comes from
    int start = 0;  // byte index in that line where it begins
};

// The lines wrapped at `cap` bytes (at least 1), preferring the last blank.
std::vector<VisRow> wrap_rows(const TextEditor& editor, int cap);

// The row and caret column of the cursor among the wrapped rows.
struct CaretSpot {
    int row = 0;
    int column = 0;
};
CaretSpot caret_spot(const TextEditor& editor, const std::vector<VisRow>& rows);

// Paints the overlay over the whole frame with the bitmap font.
void draw_edit_overlay(FrameBuffer& frame, const std::vector<formats::Sprite>& glyphs,
                       const EditOverlayState& state);

}  // namespace quorlix::presentation
