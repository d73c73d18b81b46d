// The bug-report form driven by synthetic key and text events: tag changes
// and their note templates, the note editor, Back, Discard and Apply, the
// save dialog's rows, one write with the picture of the first form tick, an
// emptied menu stack, and a loop that forgot a hook.
#include "presentation/diagnostics/report_form.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>

#include "presentation/ui/confirm_draw.h"
#include "presentation/ui/menu_draw.h"

namespace quorlix::presentation {
namespace {

SDL_Event key(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

class ReportForm : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        model = load_menu_model("desktop", presentation::gamepad::Gamepad{});
        ASSERT_TRUE(model.has_value());
        form.emplace(&*model);
        ASSERT_TRUE(form->open_form());
    }
    void TearDown() override {
        form.reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    void press(SDL_Keycode sym, Uint16 mod = KMOD_NONE) { form->handle_event(key(sym, mod)); }
    std::string note() { return form->bind.get("report.description"); }
    std::string tag() { return form->bind.get("report.tag"); }
    int cursor() const { return form->menu.stack.empty() ? -1 : form->menu.stack.back().second; }

    // Moves the cursor to an item of the form's screen: 0 tag, 1 repro, 2 note, 3 Back.
    void go_to(int item) {
        while (cursor() != item) press(SDLK_DOWN);
    }

    void edit_note(const std::string& text) {
        go_to(2);
        press(SDLK_RETURN);
        ASSERT_TRUE(form->editing);
        // Clear what the editor was given, then type.
        while (!form->editor.editor.text().empty()) press(SDLK_BACKSPACE);
        if (!text.empty()) form->inject_text(text);
        press(SDLK_RETURN, KMOD_LCTRL);
        ASSERT_FALSE(form->editing);
    }

    std::optional<MenuModel> model;
    std::optional<ReportFormService> form;
};

TEST_F(ReportForm, OpensWithFreshAnswersOnlyOverAModelWithItsScreen) {
    EXPECT_TRUE(form->open);
    EXPECT_EQ(form->menu.current_screen(), "bug_report");
    EXPECT_EQ(tag(), "collision");
    EXPECT_EQ(form->bind.get("report.repro"), "unknown");
    EXPECT_EQ(note(), "Collided wrong at: ...\nShould have: hit / missed\nRepro: 1. ...");
    EXPECT_EQ(form->bind.get("absent"), "");

    press(SDLK_RIGHT);
    ASSERT_EQ(tag(), "visual");
    EXPECT_TRUE(form->open_form());  // reopening resets the answers
    EXPECT_EQ(tag(), "collision");

    ReportFormService without(nullptr);
    EXPECT_FALSE(without.open_form());
    EXPECT_FALSE(without.open);
    MenuModel empty;
    ReportFormService no_screen(&empty);
    EXPECT_FALSE(no_screen.open_form());
}

TEST_F(ReportForm, TemplatesFollowTheTagUntilThePlayerWritesANote) {
    press(SDLK_RIGHT);
    EXPECT_EQ(tag(), "visual");
    EXPECT_EQ(note(), report_template("visual"));
    press(SDLK_RIGHT);
    EXPECT_EQ(note(), report_template("gameplay"));
    press(SDLK_RIGHT);
    EXPECT_EQ(tag(), "entity");
    EXPECT_EQ(note(), "What happened: ...\nExpected: ...");
    press(SDLK_RETURN);  // confirm on the tag item cycles it like right
    EXPECT_EQ(tag(), "audio");
    EXPECT_EQ(note(), report_template("audio"));
    press(SDLK_LEFT);
    press(SDLK_LEFT);
    EXPECT_EQ(tag(), "gameplay");
    EXPECT_EQ(note(), "What happened: ...\nExpected: ...\nRepro: 1. ...");

    edit_note("boss_hit me twice");
    EXPECT_EQ(note(), "boss_hit me twice");
    go_to(0);
    press(SDLK_RIGHT);
    EXPECT_EQ(tag(), "entity");
    EXPECT_EQ(note(), "boss_hit me twice");  // the player's note stays

    edit_note("");
    EXPECT_EQ(note(), "");
    go_to(0);
    press(SDLK_DOWN);  // a key that leaves the tag alone leaves the note alone
    EXPECT_EQ(note(), "");
    go_to(0);
    press(SDLK_LEFT);
    EXPECT_EQ(note(), report_template("gameplay"));  // an empty note takes the template
}

TEST_F(ReportForm, EditorCancelKeepsTheNoteAndTextInputOnlyWhileEditing) {
    go_to(2);
    press(SDLK_RETURN);
    ASSERT_TRUE(form->editing);
    EXPECT_EQ(form->editor.title, "Description");
    EXPECT_EQ(form->editor.editor.text(), report_template("collision"));
    EXPECT_TRUE(SDL_IsTextInputActive());
    form->inject_text("xyz");
    press(SDLK_ESCAPE);
    EXPECT_FALSE(form->editing);
    EXPECT_FALSE(SDL_IsTextInputActive());
    EXPECT_EQ(note(), report_template("collision"));
    EXPECT_TRUE(form->open);

    // Scripted typing reaches the editor whether or not it shows; 31 bytes at most.
    form->editor.editor.set_text("");
    form->inject_text("0123456789012345678901234567890123456789");
    EXPECT_EQ(form->editor.editor.text(), "0123456789012345678901234567890");
}

TEST_F(ReportForm, BackOpensTheDialogDiscardClosesWithoutWriting) {
    press(SDLK_ESCAPE);
    ASSERT_TRUE(form->dialog.open);
    EXPECT_EQ(form->dialog.title, "SAVE BUG REPORT?");
    EXPECT_FALSE(form->dialog.question);
    EXPECT_EQ(form->dialog.cursor, 1);
    ASSERT_EQ(form->dialog.changes.size(), 3U);
    // Answers, not changes: nothing stood before them, so no arrow.
    EXPECT_EQ(dialog_row(form->dialog, 0), "Tag:  collision");
    EXPECT_EQ(dialog_row(form->dialog, 1), "Reproducibility:  unknown");
    EXPECT_EQ(dialog_row(form->dialog, 2), "Description:  3 lines");
    EXPECT_EQ(form->menu.current_screen(), "bug_report");  // back does not pop the menu

    press(SDLK_ESCAPE);  // back in the dialog: to the menu
    EXPECT_FALSE(form->dialog.open);
    EXPECT_EQ(form->menu.current_screen(), "bug_report");
    EXPECT_TRUE(form->open);

    press(SDLK_ESCAPE);
    press(SDLK_F1);  // an unbound key in the dialog does nothing
    EXPECT_TRUE(form->dialog.open);
    press(SDLK_RIGHT);
    EXPECT_EQ(form->dialog.cursor, 0);
    press(SDLK_UP);
    press(SDLK_DOWN);
    EXPECT_EQ(form->dialog.cursor, 0);
    press(SDLK_RETURN);  // Discard
    EXPECT_FALSE(form->open);
    EXPECT_FALSE(form->save_requested);
}

TEST(ReportSavedNotice, NamesTheReportsFolder) {
    EXPECT_EQ(report_saved_notice("/home/p/quorlix/bug_reports/2026-01-02_030405_L1_S0"),
              "Report saved: 2026-01-02_030405_L1_S0");
    EXPECT_EQ(report_saved_notice("2026-01-02_030405_L1_S0-2"), "Report saved: 2026-01-02_030405_L1_S0-2");
}

TEST_F(ReportForm, NoteRowCountsLines) {
    const struct {
        std::string note;
        std::string row;
    } kCases[] = {{"", "1 line"}, {"one", "1 line"}, {"a\nb", "2 lines"}, {"a\n\nb", "3 lines"}};
    for (const auto& c : kCases) {
        form->bind.set("report.description", c.note);
        form->open_confirm_();
        EXPECT_EQ(form->dialog.changes.at(2).new_value, c.row) << c.note;
    }
}

// A loop whose scene changes every tick, recording what the form did.
struct FakeLoop final : FrozenLevel {
    int redraws = 0;
    std::vector<FrameBuffer> presented;
    std::vector<std::pair<FrameBuffer, BugAnnotations>> written;
    int failures_left = 0;  // writes that fail before one succeeds
    std::vector<formats::Sprite> glyphs = std::vector<formats::Sprite>(96);

    void redraw(FrameBuffer& f) override {
        ++redraws;
        for (std::size_t i = 0; i < f.pixels.size(); i += 4) {
            f.pixels[i] = static_cast<std::uint8_t>(redraws);
            f.pixels[i + 3] = 255;
        }
    }
    void present(const FrameBuffer& f) override { presented.push_back(f); }
    std::string write(const FrameBuffer& f, const BugAnnotations& a) override {
        written.emplace_back(f, a);
        if (failures_left == 0) return "/reports/2026-01-02_030405_L1_S0";
        --failures_left;
        return {};
    }
    FormLook look() override { return {glyphs, nullptr, nullptr, 0}; }
};

TEST_F(ReportForm, ApplyWritesOnceWithThePictureOfTheFirstTick) {
    FakeLoop loop;
    EXPECT_TRUE(form->service_freeze(loop));
    EXPECT_TRUE(form->frozen);
    press(SDLK_RIGHT);
    EXPECT_TRUE(form->service_freeze(loop));
    EXPECT_TRUE(form->service_freeze(loop));
    ASSERT_EQ(loop.presented.size(), 3U);
    // The menu is drawn over the scene: the dimmed and paneled frame differs.
    EXPECT_NE(loop.presented[2].pixels[4 * (100 * 320 + 160)], 3);

    go_to(3);
    press(SDLK_RETURN);  // "Back" empties the stack and asks
    ASSERT_TRUE(form->dialog.open);
    press(SDLK_RETURN);  // Apply
    EXPECT_TRUE(form->save_requested);
    EXPECT_TRUE(form->open);
    EXPECT_TRUE(form->service_freeze(loop));
    EXPECT_FALSE(form->open);
    EXPECT_EQ(loop.presented.size(), 3U);  // nothing drawn on the writing tick
    ASSERT_EQ(loop.written.size(), 1U);
    const FrameBuffer& shot = loop.written[0].first;
    EXPECT_EQ(shot.width, 320);
    EXPECT_EQ(shot.height, 200);
    EXPECT_EQ(shot.pixels[0], 1);  // the first tick's scene, without the menu
    EXPECT_EQ(shot.pixels[4 * (100 * 320 + 160)], 1);
    EXPECT_EQ(loop.written[0].second.tag, "visual");
    EXPECT_EQ(loop.written[0].second.repro, "unknown");
    EXPECT_EQ(loop.written[0].second.description, report_template("visual"));

    EXPECT_FALSE(form->service_freeze(loop));  // closed: the loop simulates again
    EXPECT_EQ(loop.written.size(), 1U);
    EXPECT_EQ(loop.redraws, 4);

    ASSERT_TRUE(form->open_form());  // a new opening takes a new picture
    form->service_freeze(loop);
    form->save_requested = true;
    form->service_freeze(loop);
    ASSERT_EQ(loop.written.size(), 2U);
    EXPECT_EQ(loop.written[1].first.pixels[0], 5);
}

// A report that could not be written keeps the form up with the question
// and a line saying so; Apply tries again with the same picture.
TEST_F(ReportForm, AFailedWriteKeepsTheFormOpenAndSaysSo) {
    FakeLoop loop;
    loop.failures_left = 1;
    form->service_freeze(loop);
    form->save_requested = true;
    EXPECT_TRUE(form->service_freeze(loop));
    ASSERT_EQ(loop.written.size(), 1U);
    EXPECT_TRUE(form->open);
    ASSERT_TRUE(form->dialog.open);
    EXPECT_EQ(form->dialog.title, "SAVE BUG REPORT?");
    EXPECT_EQ(form->dialog.footer, "Could not write the report.");
    EXPECT_TRUE(form->service_freeze(loop));  // the question is shown again
    ASSERT_EQ(loop.presented.size(), 2U);
    FrameBuffer dialog = make_frame(320, 200);
    FakeLoop fresh;
    for (int i = 0; i < 3; ++i) fresh.redraw(dialog);  // the scene of the third tick
    draw_confirm(dialog, form->dialog, loop.glyphs, true, true);
    EXPECT_TRUE(loop.presented[1].pixels == dialog.pixels);

    press(SDLK_RETURN);  // Apply again
    EXPECT_TRUE(form->service_freeze(loop));
    ASSERT_EQ(loop.written.size(), 2U);
    EXPECT_FALSE(form->open);
    EXPECT_TRUE(loop.written[1].first.pixels == loop.written[0].first.pixels);
}

TEST_F(ReportForm, AnEmptiedMenuStackStaysHarmless) {
    FakeLoop loop;
    go_to(3);
    press(SDLK_RETURN);
    ASSERT_TRUE(form->menu.stack.empty());
    ASSERT_TRUE(form->dialog.open);
    press(SDLK_ESCAPE);
    EXPECT_FALSE(form->dialog.open);
    EXPECT_TRUE(form->open);
    for (const SDL_Keycode k : {SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT}) press(k);
    EXPECT_EQ(tag(), "collision");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(form->service_freeze(loop));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(loop.presented.size(), 1U);
    EXPECT_EQ(loop.presented[0].pixels[0], 5);  // the scene (red 1), dimmed
    press(SDLK_RETURN);                         // confirm on the empty stack asks again
    EXPECT_TRUE(form->dialog.open);
    press(SDLK_ESCAPE);
    press(SDLK_ESCAPE);  // and so does back
    EXPECT_TRUE(form->dialog.open);
}

TEST_F(ReportForm, MenuEditorAndDialogAreDrawnOverTheScene) {
    FakeLoop loop;
    form->service_freeze(loop);
    go_to(2);
    press(SDLK_RETURN);
    form->service_freeze(loop);
    press(SDLK_ESCAPE);
    press(SDLK_ESCAPE);
    form->service_freeze(loop);
    ASSERT_EQ(loop.presented.size(), 3U);
    const auto scene = [&](int n) {
        FrameBuffer f = make_frame(320, 200);
        FakeLoop fresh;
        for (int i = 0; i < n; ++i) fresh.redraw(f);
        return f;
    };
    // The menu is drawn on the cursor item 2's screen; the editor and the
    // dialog replace it on their ticks.
    FrameBuffer editor = scene(2);
    draw_edit_overlay(editor, loop.glyphs, form->editor);
    EXPECT_TRUE(loop.presented[1].pixels == editor.pixels);
    FrameBuffer dialog = scene(3);
    draw_confirm(dialog, form->dialog, loop.glyphs, true, true);
    EXPECT_TRUE(loop.presented[2].pixels == dialog.pixels);
    FrameBuffer menu = scene(1);
    EXPECT_FALSE(loop.presented[0].pixels == menu.pixels);
}

TEST_F(ReportForm, ALevelWithoutGlyphsClosesTheFormWithAMessage) {
    FakeLoop loop;
    loop.glyphs.clear();
    ASSERT_TRUE(form->open_form());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(form->service_freeze(loop));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("bug capture: the form's ", 0), 0U) << err;
    EXPECT_FALSE(form->open);
    EXPECT_EQ(loop.redraws, 0);
}

}  // namespace
}  // namespace quorlix::presentation
