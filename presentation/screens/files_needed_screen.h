// The full-screen text window shown when a GUI launch finds no game files and
// the system cannot show message boxes: centred lines of vector text that say
// what to copy where, closed by any button, a quit event or a two-minute
// time-out. `QUORLIX_NOFILES_SHOT` (a file name) saves the picture instead of
// waiting. Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "enhance/canvas.h"
#include "enhance/hd_text.h"
#include "presentation/base/dev_switches.h"

namespace quorlix::presentation {

inline constexpr enhance::Rgb kFilesNeededBackground{18, 16, 24};
inline constexpr enhance::Rgb kFilesNeededTitle{255, 196, 64};  // the first line
inline constexpr enhance::Rgb kFilesNeededText{220, 220, 228};

// How long the window waits for a button, and how long it ignores buttons
// (a key still held from the launch must not close it unseen).
inline constexpr std::uint64_t kFilesNeededTimeoutMs = 120000;
inline constexpr std::uint64_t kFilesNeededGuardMs = 700;

// A line as the window draws it: a '?' for each character the font cannot
// show (`drawable_code_points`), so a folder's name never reads as another.
std::u32string files_needed_shown(const enhance::HdText& text, std::string_view line);

struct FilesNeededLayout {
    int cap_height = 8;  // the text size in pixels; the line pitch is twice that
    struct Line {
        int x = 0;
        int baseline = 0;
    };
    std::vector<Line> lines;  // one per text line, empty ones included
};

// Sizes the text to the output (a cap height of H / 34, at least 8, shrunk
// so the widest line takes at most nine tenths of the width), centres each
// line and the block. Leaves `text` at the chosen size.
FilesNeededLayout layout_files_needed(enhance::HdText& text, std::span<const std::string> lines, int width,
                                      int height);

// The whole picture: the background, then each line in its colour.
std::vector<std::uint8_t> render_files_needed(enhance::HdText& text, std::span<const std::string> lines,
                                              int width, int height);

// Whether an event of this SDL type closes the window `elapsed_ms` after its
// wait began: a quit event always; a key, mouse, joystick, controller button
// or touch only after the guard time.
bool files_needed_closes(std::uint32_t event_type, std::uint64_t elapsed_ms);

// Opens the full-screen window, draws the lines and waits (or saves the
// picture under `QUORLIX_NOFILES_SHOT`, saying on standard error when it
// cannot be written), then closes everything it opened
// and shuts the video and joystick subsystems down. Shows nothing when video,
// the window, the renderer or the font cannot be had.
void show_files_needed(std::span<const std::string> lines, const DevSwitches& switches);

}  // namespace quorlix::presentation
