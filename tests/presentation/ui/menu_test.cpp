/*
 * Exercises the menu widget on a small screen with one item of each kind, then on the built-in
 * tree. The menu reads its screens from a MenuModel and its values from MapBindings, both held by
 * pointer, so a test changes a value in the bindings and sees it in the next rows() or adjust().
 * Navigation state is a stack of screen and cursor pairs, next to a binding slot and a capture key
 * with a deadline. A capture needs activate() first, then a clock and a deadline, before
 * finish_capture() can store a name.
 */
#include "presentation/ui/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/presentation/test_clock.h"
#include "tests/presentation/ui/menu_harness.h"

namespace quorlix::presentation {
namespace {

using test::MapBindings;
using Strings = std::vector<std::string>;

MenuItem make(const char* id, const char* kind, const char* key = "") {
    MenuItem item;
    item.id = id;
    item.kind = kind;
    item.label = id;
    item.key = key;
    return item;
}

// Needs an open screen, because back() on an empty stack is undefined.
int cursor(const Menu& menu) {
    return menu.stack.back().second;
}

// A hand-made screen for the widget's rules; the built-in tree for the rest.
struct Widget : ::testing::Test {
    Widget() : menu(&model, &bindings) {
        MenuItem slider = make("vol", "slider", "vol");
        slider.max = 100;
        slider.step = 5;
        MenuItem half = make("half", "slider", "half");
        half.max = 10;
        half.step = 0.5;
        MenuItem aspect = make("aspect", "choice", "aspect");
        aspect.values = {"keep", "widescreen", "4:3", "stretch"};
        // There are fewer labels than values on purpose: "4:3" and "stretch" have none, which lets
        // the row test check the fallback to the raw value.
        aspect.labels = {"Keep", "Widescreen"};
        MenuItem pad = make("pad", "binding", "pad");
        pad.values = {"a", "b"};
        pad.labels = {"A - bottom", "B - right"};
        MenuItem sub = make("sub", "submenu");
        sub.target = "inner";
        sub.hint = "more";
        MenuItem act = make("act", "action");
        act.action = "go";
        model.screens["s"].items = {make("r0", "readout"),
                                    make("tog", "toggle", "tog"),
                                    slider,
                                    half,
                                    aspect,
                                    make("text", "text", "text"),
                                    pad,
                                    sub,
                                    act,
                                    make("info", "readout", "info"),
                                    make("odd", "gizmo", "odd"),
                                    make("back", "back")};
        model.screens["inner"].items = {make("r", "readout"), make("in", "toggle", "in"),
                                        make("back", "back")};
        model.screens["readouts"].items = {make("r1", "readout"), make("r2", "readout")};
        // Indexing alone creates the screen, with no items, so open() has a known but empty screen
        // to refuse.
        model.screens["empty"];
    }
    // Writes the cursor straight into the stack instead of calling move(), so a capture key and
    // the slot stay as they were. An id that is not on the screen leaves the cursor where it is. A
    // screen must be open, since the result of find() is dereferenced unchecked.
    void go_to(const char* id) {
        const auto& items = model.find(menu.current_screen())->items;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].id == id) menu.stack.back().second = static_cast<int>(i);
        }
    }
    // The model and bindings come before the menu because it is built from their addresses.
    // Members are destroyed in reverse order, so the menu also goes first.
    MenuModel model;
    MapBindings bindings;
    Menu menu;
};

TEST_F(Widget, OpenSkipsReadoutsAndRefusesUnknownOrEmptyScreens) {
    menu.open("s");
    EXPECT_EQ(menu.current_screen(), "s");
    // Row 0 is a readout, so the cursor starts on the toggle in row 1.
    EXPECT_EQ(cursor(menu), 1);
    menu.open("nowhere");
    menu.open("empty");
    // A refused open() pushes nothing, so the earlier screen stays on top.
    EXPECT_EQ(menu.stack.size(), 1U);
    EXPECT_EQ(menu.current_screen(), "s");
    // With no selectable row the cursor rests on row 0, and move() has to give up instead of
    // searching forever.
    menu.open("readouts");
    EXPECT_EQ(cursor(menu), 0);
    menu.move(1);
    EXPECT_EQ(cursor(menu), 0);
}

TEST_F(Widget, MoveStepsOneRowWrappingPastReadouts) {
    menu.open("s");
    // From row 1 a step up meets the readout in row 0, passes it and wraps to the last row.
    menu.move(-1);
    EXPECT_EQ(menu.screen().items[static_cast<std::size_t>(cursor(menu))].id, "back");
    // Only the sign of the delta counts: from row 11 one step wraps to row 0, which is a readout,
    // so the cursor lands on row 1.
    menu.move(5);
    EXPECT_EQ(cursor(menu), 1);
    go_to("act");
    // Row 8 steps to row 10, because the "info" readout in row 9 cannot be selected.
    menu.move(1);
    EXPECT_EQ(menu.screen().items[static_cast<std::size_t>(cursor(menu))].id, "odd");
    menu.capture_key = "pad";
    // A zero step leaves a pending capture alone, while a real move cancels it.
    menu.move(0);
    EXPECT_EQ(menu.capture_key, "pad");
    menu.move(1);
    EXPECT_TRUE(menu.capture_key.empty());
}

TEST_F(Widget, AdjustByKind) {
    menu.open("s");
    // A toggle is on only for the text "1" here, so "true" shows as OFF and the first adjust()
    // turns it on. The direction is ignored: -1 flips it both ways.
    bindings.values["tog"] = "true";
    EXPECT_EQ(menu.rows()[1].value, "OFF");
    menu.adjust(-1);
    EXPECT_EQ(bindings.values["tog"], "1");
    menu.adjust(-1);
    EXPECT_EQ(bindings.values["tog"], "0");

    go_to("vol");
    struct Step {
        const char* from;
        int delta;
        const char* to;
    };
    // Text that is not a number, or is empty, counts as 0, so one step of 5 gives "5". Results are
    // clamped: 100 + 5 stays at 100 and 0 - 5 stays at 0.
    for (const Step& s : {Step{"95", 1, "100"}, Step{"100", 1, "100"}, Step{"junk", 1, "5"},
                          Step{"0", -1, "0"}, Step{"45", -1, "40"}, Step{"", 1, "5"}}) {
        bindings.values["vol"] = s.from;
        menu.adjust(s.delta);
        EXPECT_EQ(bindings.values["vol"], s.to) << s.from;
    }
    go_to("half");
    bindings.values["half"] = "1";
    menu.adjust(1);
    // A whole result is stored without decimals, as in "100" above, but a fractional one keeps
    // six.
    EXPECT_EQ(bindings.values["half"], "1.500000");

    go_to("aspect");
    // A value outside the list has no position to step from, so a step forward enters at the first
    // value and a step back at the last. Known values wrap at both ends.
    for (const Step& s :
         {Step{"square", 1, "keep"}, Step{"square", -1, "stretch"}, Step{"keep", -1, "stretch"},
          Step{"stretch", 1, "keep"}, Step{"widescreen", 1, "4:3"}}) {
        bindings.values["aspect"] = s.from;
        menu.adjust(s.delta);
        EXPECT_EQ(bindings.values["aspect"], s.to) << s.from;
    }

    go_to("pad");
    // For a binding, adjust() moves the slot and not the value. The second slot is reachable only
    // once the first holds a name, which keeps a gap from forming.
    bindings.values["pad"] = "";
    menu.adjust(1);
    EXPECT_EQ(menu.slot, 0);
    bindings.values["pad"] = "a";
    menu.adjust(1);
    EXPECT_EQ(menu.slot, 1);
    menu.adjust(-1);
    EXPECT_EQ(menu.slot, 0);

    go_to("odd");
    // An unknown kind is still selectable, but adjusting or activating it must change no value.
    const auto before = bindings.values;
    menu.adjust(1);
    EXPECT_EQ(menu.activate(), "");
    EXPECT_EQ(bindings.values, before);
}

TEST_F(Widget, RowsShowEachKindsValue) {
    menu.open("s");
    // The text value is cut at its line break first; the 12 characters left fit without
    // shortening.
    bindings.values = {{"tog", "1"}, {"vol", "35"},   {"aspect", "4:3"}, {"text", "123456789012\nsecond"},
                       {"pad", "b"}, {"info", "xBRZ"}};
    std::vector<MenuRow> rows = menu.rows();
    ASSERT_EQ(rows.size(), 12U);
    EXPECT_FALSE(rows[0].selectable);
    EXPECT_FALSE(rows[0].value.has_value());
    EXPECT_EQ(rows[1].value, "ON");
    EXPECT_EQ(rows[2].value, "35");
    EXPECT_EQ(rows[4].value, "4:3");  // a value past the labels shows itself
    EXPECT_EQ(rows[5].value, "123456789012");
    EXPECT_EQ(rows[6].value, "B - right");
    EXPECT_EQ(rows[6].alt, "---");
    // A slot of -1 marks a binding row that the cursor is not on; once go_to() lands there it
    // becomes 0.
    EXPECT_EQ(rows[6].slot, -1);
    EXPECT_EQ(rows[7].value, "more");
    EXPECT_FALSE(rows[8].value.has_value());
    EXPECT_EQ(rows[9].value, "xBRZ");
    EXPECT_FALSE(rows[9].selectable);
    EXPECT_FALSE(rows[10].value.has_value());
    EXPECT_FALSE(rows[11].value.has_value());
    bindings.values["text"] = "1234567890123";
    bindings.values["aspect"] = "widescreen";
    rows = menu.rows();
    // At 13 characters the text is too long, so 11 are kept and three dots added.
    EXPECT_EQ(rows[5].value, "12345678901...");
    EXPECT_EQ(rows[4].value, "Widescreen");
    go_to("pad");
    EXPECT_EQ(menu.rows()[6].slot, 0);
    bindings.values["pad"] = "";
    EXPECT_EQ(menu.rows()[6].value, "---");
}

TEST_F(Widget, ActivateByKind) {
    menu.open("s");
    EXPECT_EQ(menu.activate(), "");  // toggle
    EXPECT_EQ(bindings.values["tog"], "1");
    go_to("text");
    EXPECT_EQ(menu.activate(), "__edit_text:text");
    go_to("pad");
    menu.slot = 1;
    EXPECT_EQ(menu.activate(), "__capture:pad");
    EXPECT_EQ(menu.capture_key, "pad");
    // activate() names the key to capture but leaves the deadline at 0, so the time limit has to
    // be set separately, as the capture test does.
    EXPECT_EQ(menu.capture_deadline, 0U);
    go_to("sub");
    EXPECT_EQ(menu.activate(), "");
    EXPECT_EQ(menu.current_screen(), "inner");
    EXPECT_EQ(cursor(menu), 1);
    // The slot was 1 on the outer screen; entering a submenu resets it, so it cannot carry over to
    // another row.
    EXPECT_EQ(menu.slot, 0);
    EXPECT_EQ(menu.capture_key, "pad");  // submenu entry leaves a capture key alone
    menu.move(1);
    EXPECT_EQ(menu.activate(), "");  // back
    EXPECT_EQ(menu.current_screen(), "s");
    go_to("back");
    EXPECT_EQ(menu.activate(), "");
    // Going back from the outermost screen closes the menu. activate() must then return an empty
    // text without reading the empty stack.
    EXPECT_TRUE(menu.current_screen().empty());
    EXPECT_EQ(menu.activate(), "");
}

TEST_F(Widget, ActionsGoToTheBindingsFirst) {
    int table_runs = 0;
    menu.actions["go"] = [&] { ++table_runs; };
    menu.open("s");
    go_to("act");
    // When the bindings report the action as handled, the menu's own table is skipped. When they
    // decline, the table entry runs. The action's id is returned either way, even with no entry at
    // all.
    bindings.handle_actions = true;
    EXPECT_EQ(menu.activate(), "go");
    EXPECT_EQ(table_runs, 0);
    bindings.handle_actions = false;
    EXPECT_EQ(menu.activate(), "go");
    EXPECT_EQ(table_runs, 1);
    menu.actions.clear();
    EXPECT_EQ(menu.activate(), "go");
    EXPECT_EQ(bindings.ran, (Strings{"go", "go", "go"}));
}

TEST_F(Widget, CaptureShowsPressOnlyWhileLiveAndExpires) {
    const TestClock clock(1000);
    menu.open("s");
    go_to("pad");
    bindings.values["pad"] = "a";
    // Moves to the second slot, so the prompt has to appear in alt while value keeps showing the
    // first name.
    menu.adjust(1);
    menu.activate();
    menu.clock = clock;
    menu.capture_deadline = clock.ticks_ms() + 5000;
    EXPECT_EQ(menu.rows()[6].value, "A - bottom");
    EXPECT_EQ(menu.rows()[6].alt, "Press...");
    // The deadline is 6000. At 5999 the capture is live and at 6000 it is over, so the deadline
    // itself no longer counts.
    clock.advance_ms(4999);
    EXPECT_TRUE(menu.capture_live());
    clock.advance_ms(1);
    EXPECT_FALSE(menu.capture_live());
    EXPECT_EQ(menu.rows()[6].alt, "---");
    // A late name is refused and the key stays set, which is why moving the deadline forward is
    // enough to revive the capture.
    EXPECT_FALSE(menu.finish_capture("b"));
    EXPECT_EQ(menu.capture_key, "pad");
    menu.capture_deadline = clock.ticks_ms() + 10;
    EXPECT_TRUE(menu.finish_capture("b"));
    EXPECT_TRUE(menu.capture_key.empty());
    EXPECT_EQ(bindings.values["pad"], "a,b");
    EXPECT_EQ(menu.slot, 1);
    EXPECT_FALSE(menu.finish_capture("x"));
}

TEST_F(Widget, CaptureDeadlineSurvivesTheTickCounterWrap) {
    const TestClock clock(0xFFFFF000U);
    menu.clock = clock;
    menu.capture_key = "pad";
    // 0xFFFFF000 is 4096 ticks short of the wrap, so the deadline becomes 904, a smaller number
    // than the current tick. A plain "now < deadline" would call this capture expired at once.
    menu.capture_deadline = clock.ticks_ms() + 5000;  // wraps past zero
    EXPECT_TRUE(menu.capture_live());
    clock.advance_ms(5000);
    EXPECT_FALSE(menu.capture_live());
}

TEST(MenuBindingsDefaults, BindingSlotsAppendReplaceAndNeverGap) {
    MapBindings b;
    struct Case {
        const char* before;
        int slot;
        const char* name;
        bool ok;
        const char* after;
    };
    // A slot may replace a name or append right after the last one; a slot further on, or a
    // negative one, is refused and the text stays. Naming a button the list already holds never
    // adds a second copy: "Left,A" with "A" in slot 0 swaps to "A,Left", and "Left" with "Left" in
    // slot 1 succeeds without a change.
    const Case cases[] = {
        {"Left", 1, "A", true, "Left,A"},
        {"Left", 0, "A", true, "A"},
        {"Left", 2, "A", false, "Left"},
        {"", 1, "A", false, ""},
        {"", 0, "A", true, "A"},
        {"Left,A", 1, "D", true, "Left,D"},
        {"Left", -1, "A", false, "Left"},
        {"Left", 1, "Left", true, "Left"},
        {"Left,A", 0, "A", true, "A,Left"},
        {"x,x", 1, "x", true, "x,x"},
    };
    for (const Case& c : cases) {
        b.values["k"] = c.before;
        EXPECT_EQ(b.set_binding("k", c.slot, c.name), c.ok) << c.before << " " << c.slot << " " << c.name;
        EXPECT_EQ(b.values["k"], c.after) << c.before << " " << c.slot << " " << c.name;
    }
    b.values["k"] = "Left,A";
    b.clear_alternate("k");
    EXPECT_EQ(b.values["k"], "Left");
    b.clear_alternate("k");
    EXPECT_EQ(b.values["k"], "Left");
    EXPECT_EQ(b.allowed_values(make("i", "choice")), Strings{});
    EXPECT_FALSE(b.run_action("x"));
}

TEST(MenuWidget, BindingItemsOfTheBuiltInTree) {
    MenuModel model = *load_menu_model("desktop", gamepad::Gamepad{});
    MapBindings b;
    b.values["key_left"] = "Left,A";
    b.values["pad_jump"] = "a";
    Menu menu(&model, &b);
    menu.open("controls_keys");
    EXPECT_EQ(menu.activate(), "__capture:key_left");
    // Acts on the row under the cursor, here key_left, and drops only its second name.
    menu.clear_alternate();
    EXPECT_EQ(b.values["key_left"], "Left");
    menu.open("controls_pad");
    EXPECT_EQ(menu.rows()[0].value, "A - bottom");
    menu.move(-1);  // "back" is no binding: nothing to clear
    menu.clear_alternate();
    EXPECT_EQ(b.values["pad_jump"], "a");
}

TEST(MenuWidget, AClosedMenuHasNoRowsAndSaysSoOnce) {
    MenuModel model = built_in_menu_model();
    MapBindings b;
    Menu menu(&model, &b);
    // Once per menu, whatever other menus of the process said.
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(menu.rows().empty());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "menu: no screen '' in the model (the menu is closed)\n");
    ::testing::internal::CaptureStderr();
    // The message was already given for this menu, so a second rows() is silent, and so are move()
    // and adjust() with no screen to work on.
    EXPECT_TRUE(menu.rows().empty());
    menu.move(1);
    menu.adjust(1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace quorlix::presentation
