// The in-game bug-report form: opened by the bug-report key, it freezes the
// level, asks three questions and writes a report folder with screenshots.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formats/mat.h"
#include "presentation/menus/menu_model.h"
#include "presentation/render/frame.h"

namespace quorlix::presentation {

// The form's three answers.
struct BugAnnotations {
    int tag = 0;
    int reproducibility = 0;
    std::string description;
};

// What the form needs of the level while it is open.
struct FreezeDeps {
    std::function<void(FrameBuffer&)> redraw;  // the game into a 320x200 frame
    std::function<void(const FrameBuffer&)> present;
    std::function<bool(const FrameBuffer&, const BugAnnotations&)> write;
    const std::vector<formats::Sprite>* glyphs = nullptr;
    const formats::Sprite* cursor = nullptr;
    const std::vector<formats::Rgb>* cursor_palette = nullptr;
    int frame_delay_ms = 55;
};

struct ReportFormService {
    explicit ReportFormService(const MenuModel* model);

    bool open = false;
    bool editing = false;

    // Resets the answers to their defaults.
    void seed_();
    // Opens the form's menu; true when it shows.
    bool open_menu();
    void handle_event(const SDL_Event& event);
    // Types a scripted text into the open note editor, as one text-input event.
    void inject_text(const std::string& text);
    // Draws and presents the frozen frame with the form; true while it took the loop turn.
    bool service_freeze(const FreezeDeps& deps);
};

}  // namespace quorlix::presentation
