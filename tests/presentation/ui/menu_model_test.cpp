/*
 * Pins down the data the menus are drawn from and the way gamepad buttons are named in it. The
 * first tests walk the built-in tree and fix its screens, item order and the item fields that
 * drive behaviour. The next ones cover the two steps behind pad labels: a family is chosen from
 * the profile name and the type of an open pad, then a button name is turned into that family's
 * wording. The last ones check load_menu_model, which puts both steps together on a copy of the
 * built-in tree, including with a virtual pad attached through SDL.
 */
#include "presentation/ui/menu_model.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/presentation/input/virtual_pad.h"

namespace quorlix::presentation {
namespace {

using Strings = std::vector<std::string>;

// Looks an item up by screen and id together, since ids such as "back" and "quit" occur on several
// screens. The reference points into the model, which must outlive it. An unknown id records a
// failure and yields a blank static item, so the caller's comparison can still run.
const MenuItem& item_of(const MenuModel& model, const std::string& screen, const std::string& id) {
    const MenuScreen* s = model.find(screen);
    EXPECT_NE(s, nullptr) << screen;
    for (const MenuItem& item : s->items) {
        if (item.id == id) return item;
    }
    ADD_FAILURE() << screen << "/" << id;
    static const MenuItem none;
    return none;
}

Strings ids(const MenuScreen& screen) {
    Strings out;
    for (const MenuItem& item : screen.items) out.push_back(item.id);
    return out;
}

TEST(MenuTree, SixteenScreensNinetyNineItemsWithTheirTitles) {
    const MenuModel model = built_in_menu_model();
    ASSERT_EQ(model.screens.size(), 16U);
    std::size_t items = 0;
    std::vector<std::pair<std::string, std::string>> titles;
    // Titles are compared by position, so the expected list is sorted by screen id, the order in
    // which this loop visits the screens.
    for (const auto& [id, screen] : model.screens) {
        items += screen.items.size();
        titles.emplace_back(id, screen.title);
    }
    EXPECT_EQ(items, 99U);
    const std::vector<std::pair<std::string, std::string>> expected = {{"about", "ABOUT"},
                                                                       {"audio", "AUDIO"},
                                                                       {"audio_advanced", "ADVANCED AUDIO"},
                                                                       {"bug_report", "BUG REPORT"},
                                                                       {"cheat_bonus", "SPAWN BONUS"},
                                                                       {"cheats", "CHEATS"},
                                                                       {"controls", "CONTROLS"},
                                                                       {"controls_keys", "KEYBOARD"},
                                                                       {"controls_pad", "GAMEPAD"},
                                                                       {"controls_shortcuts", "SHORTCUTS"},
                                                                       {"main", "QUORLIX"},
                                                                       {"options", "OPTIONS"},
                                                                       {"pause", "PAUSED"},
                                                                       {"pause_boss", "PAUSED"},
                                                                       {"quit", "QUIT"},
                                                                       {"video", "VIDEO"}};
    EXPECT_EQ(titles, expected);
}

TEST(MenuTree, ItemOrderOfEveryScreen) {
    const MenuModel model = built_in_menu_model();
    // Order matters because scripted tests reach an item by counting key presses: moving a row
    // here breaks their paths. The fifteen screens listed hold 86 items, and the thirteen of
    // "about" make up the 99 counted above.
    const std::map<std::string, Strings> expected = {
        {"audio", {"sound_card", "music_volume", "sfx_volume", "audio_advanced", "back"}},
        {"audio_advanced", {"music_device", "sfx_backend", "back"}},
        {"bug_report", {"tag", "repro", "description", "back"}},
        {"cheat_bonus", {"b0", "b1", "b2", "b3", "b4", "b5", "back"}},
        {"cheats", {"god", "autofire", "spawn_bonus", "refill", "start_level", "warp", "back"}},
        {"controls",
         {"button_layout", "controls_pad", "controls_keys", "controls_shortcuts", "reset_controls", "back"}},
        {"controls_keys",
         {"key_left", "key_right", "key_up", "key_down", "key_attack", "key_pause", "key_quit", "reset_keys",
          "back"}},
        {"controls_pad", {"pad_jump", "pad_attack", "pad_pause", "pad_back", "reset_pad", "back"}},
        {"controls_shortcuts", {"sc0", "sc1", "sc2", "sc3", "sc4", "sc5", "sc6", "back"}},
        {"main", {"start", "continue", "options", "about", "quit"}},
        {"options", {"preset", "audio", "video", "controls", "back"}},
        {"pause", {"resume", "save_game", "load_game", "options", "cheats", "restart_level", "quit"}},
        {"pause_boss", {"resume", "options", "restart_level", "quit"}},
        {"quit", {"quit_title", "quit_desktop", "back"}},
        {"video", {"hd_profile", "aspect", "render_scale", "hd_runs", "output_filter", "fullscreen", "back"}},
    };
    for (const auto& [screen, order] : expected) EXPECT_EQ(ids(*model.find(screen)), order) << screen;
    Strings about;
    for (int i = 0; i < 12; ++i) about.push_back("about" + std::to_string(i));
    about.push_back("back");
    EXPECT_EQ(ids(*model.find("about")), about);
    // The readout rows carry no label of their own. The check goes by kind because the closing
    // Back row does have one.
    for (const MenuItem& item : model.find("about")->items) {
        if (item.kind == "readout") {
            EXPECT_TRUE(item.label.empty());
        }
    }
}

TEST(MenuTree, EveryScreenButTheThreeRootsEndsWithBack) {
    const MenuModel model = built_in_menu_model();
    const std::set<std::string> roots = {"main", "pause", "pause_boss"};
    for (const auto& [id, screen] : model.screens) {
        const MenuItem& last = screen.items.back();
        const bool ends_with_back = last.id == "back" && last.kind == "back" && last.label == "Back";
        // Comparing the two conditions for equality checks both directions: a root screen that
        // gains a Back row fails just as a submenu that lacks one.
        EXPECT_EQ(ends_with_back, roots.count(id) == 0) << id;
    }
    // Both pause screens lead to the same quit screen by its id, and that screen does end with
    // Back.
    EXPECT_EQ(item_of(model, "pause", "quit").target, "quit");
    EXPECT_EQ(item_of(model, "pause_boss", "quit").target, "quit");
}

TEST(MenuTree, ItemFieldsThatCarryBehaviour) {
    const MenuModel model = built_in_menu_model();
    const MenuItem& start = item_of(model, "main", "start");
    EXPECT_EQ(start.kind, "action");
    EXPECT_EQ(start.action, "start_game");
    EXPECT_EQ(start.key, "menu.start_level");
    // An action item can carry a choice as well: start runs start_game, while its key and values
    // hold the level to begin with. Labels pair with values by position, so the last label belongs
    // to "7".
    EXPECT_EQ(start.values, (Strings{"1", "2", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(start.labels.back(), "Level 7");

    const MenuItem& scale = item_of(model, "video", "render_scale");
    EXPECT_EQ(scale.values, (Strings{"2", "3", "4", "5", "6"}));
    // An empty label list is intended here: it marks values that have no separate wording, unlike
    // the level choice above.
    EXPECT_TRUE(scale.labels.empty());
    EXPECT_TRUE(scale.flag);
    EXPECT_EQ(scale.hint, "applies now");
    EXPECT_TRUE(item_of(model, "cheats", "start_level").labels.empty());

    const MenuItem& tag = item_of(model, "bug_report", "tag");
    EXPECT_EQ(tag.values.size(), 7U);
    EXPECT_TRUE(tag.labels.empty());
    EXPECT_EQ(item_of(model, "bug_report", "repro").labels,
              (Strings{"Every", "Sometimes", "Once", "Unknown"}));

    const MenuItem& volume = item_of(model, "audio", "music_volume");
    EXPECT_EQ(volume.kind, "slider");
    EXPECT_EQ(volume.min, 0.0);
    EXPECT_EQ(volume.max, 100.0);
    // With a range of 0 to 100 and a step of 5, one press of Left takes the volume from 100 to 95,
    // which the key routing tests rely on.
    EXPECT_EQ(volume.step, 5.0);
    EXPECT_EQ(item_of(model, "audio", "sound_card").labels.back(), "Custom");
    EXPECT_EQ(item_of(model, "video", "hd_profile").labels[2], "Scale2x/3x");
    EXPECT_EQ(item_of(model, "video", "hd_runs").key, "hd_runs");
    EXPECT_EQ(item_of(model, "controls_shortcuts", "sc3").label, "Top     Cheats, if on");
    EXPECT_EQ(item_of(model, "main", "continue").hint, "load save");
    EXPECT_EQ(item_of(model, "cheats", "autofire").hint, "hold to swing");

    // Render scale was seen to carry the flag above; a total of one over the whole tree proves
    // that no other item has it.
    std::size_t flagged = 0;
    for (const auto& [id, screen] : model.screens) {
        for (const MenuItem& item : screen.items) flagged += item.flag ? 1 : 0;
    }
    EXPECT_EQ(flagged, 1U);
}

TEST(PadLabels, EachFamilyNamesTheFaceButtonsItsOwnWay) {
    struct Row {
        const char* button;
        const char* xbox;
        const char* nintendo;
        const char* playstation;
    };
    // Input names follow SDL's positions in the Xbox arrangement, so "a" is the bottom button
    // whatever is printed on it. Nintendo pads print A and B, and X and Y, the other way round,
    // hence "B - bottom". From "back" to "rightstick" the families agree. A name with no label,
    // such as "dpup", comes back unchanged, and an empty one stays empty.
    const Row rows[] = {
        {"a", "A - bottom", "B - bottom", "Cross"},
        {"b", "B - right", "A - right", "Circle"},
        {"x", "X - left", "Y - left", "Square"},
        {"y", "Y - top", "X - top", "Triangle"},
        {"back", "Select", "Select", "Select"},
        {"start", "Start", "Start", "Start"},
        {"leftshoulder", "L1", "L1", "L1"},
        {"rightshoulder", "R1", "R1", "R1"},
        {"lefttrigger", "L2", "L2", "L2"},
        {"righttrigger", "R2", "R2", "R2"},
        {"leftstick", "L3", "L3", "L3"},
        {"rightstick", "R3", "R3", "R3"},
        {"dpup", "dpup", "dpup", "dpup"},
        {"", "", "", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(pad_button_label(row.button, PadFamily::xbox), row.xbox);
        EXPECT_EQ(pad_button_label(row.button, PadFamily::nintendo), row.nintendo);
        EXPECT_EQ(pad_button_label(row.button, PadFamily::playstation), row.playstation);
    }
}

TEST(PadLabels, AnOpenPadThatSdlCanTellWinsOverTheProfile) {
    using T = std::optional<SDL_GameControllerType>;
    struct Row {
        const char* family;
        T type;
        PadFamily expected;
    };
    // An empty type means that no pad is open, so the profile name alone decides, and it is
    // matched with case: "Handheld" and "hand" both fall back to Xbox. A type that names a maker
    // overrides the profile, but virtual and unknown types say nothing useful and leave the
    // decision to it.
    const Row rows[] = {
        {"desktop", std::nullopt, PadFamily::xbox},
        {"handheld", std::nullopt, PadFamily::nintendo},
        {"handheld-oled", std::nullopt, PadFamily::nintendo},
        {"Handheld", std::nullopt, PadFamily::xbox},
        {"hand", std::nullopt, PadFamily::xbox},
        {"", std::nullopt, PadFamily::xbox},
        {"handheld", SDL_CONTROLLER_TYPE_PS4, PadFamily::playstation},
        {"desktop", SDL_CONTROLLER_TYPE_PS3, PadFamily::playstation},
        {"desktop", SDL_CONTROLLER_TYPE_PS5, PadFamily::playstation},
        {"desktop", SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO, PadFamily::nintendo},
        {"handheld", SDL_CONTROLLER_TYPE_XBOXONE, PadFamily::xbox},
        {"handheld", SDL_CONTROLLER_TYPE_XBOX360, PadFamily::xbox},
        {"handheld", SDL_CONTROLLER_TYPE_VIRTUAL, PadFamily::nintendo},
        {"desktop", SDL_CONTROLLER_TYPE_UNKNOWN, PadFamily::xbox},
        {"handheld", SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT, PadFamily::nintendo},
    };
    for (const Row& row : rows) {
        // The failure message prints -1 for a missing type, which cannot be confused with the real
        // unknown type, 0.
        EXPECT_EQ(pad_family_for(row.family, row.type), row.expected)
            << row.family << " " << (row.type ? static_cast<int>(*row.type) : -1);
    }
}

Strings labels_of(const MenuModel& model, const char* id) {
    return item_of(model, "controls_pad", id).labels;
}

TEST(LoadMenuModel, RelabelsExactlyThePadBindingItems) {
    const gamepad::Gamepad no_pad;
    // With no pad open, the family can come only from the profile name passed in, which the rest
    // of this test depends on.
    ASSERT_EQ(no_pad.pad, nullptr);
    const MenuModel built = built_in_menu_model();
    const MenuModel desktop = *load_menu_model("desktop", no_pad);
    // The labels follow the order of the items' values, face buttons first. The built-in tree has
    // neutral wording such as "Bottom" until a family is known.
    const Strings xbox = {"A - bottom", "B - right", "X - left", "Y - top", "L1", "R1",
                          "L2",         "R2",        "Select",   "Start",   "L3", "R3"};
    for (const char* id : {"pad_jump", "pad_attack", "pad_pause", "pad_back"})
        EXPECT_EQ(labels_of(desktop, id), xbox);
    EXPECT_EQ(labels_of(built, "pad_jump").front(), "Bottom");

    const MenuModel handheld = *load_menu_model("handheld", no_pad);
    // Only the first four labels are compared, because the face buttons are where the Nintendo
    // wording differs from the Xbox one.
    const Strings back = labels_of(handheld, "pad_back");
    EXPECT_EQ(Strings(back.begin(), back.begin() + 4),
              (Strings{"B - bottom", "A - right", "Y - left", "X - top"}));

    // Nothing else changes: the layout choice keeps its own labels.
    std::size_t differing = 0;
    for (const auto& [id, screen] : built.screens) {
        const MenuScreen& copy = *desktop.find(id);
        // Items are paired by index, which works because relabelling changes neither their number
        // nor their order.
        for (std::size_t i = 0; i < screen.items.size(); ++i) {
            if (screen.items[i].labels != copy.items[i].labels) ++differing;
        }
    }
    // The four are the pad binding rows checked above, so any other label that changed would raise
    // the count.
    EXPECT_EQ(differing, 4U);
    EXPECT_EQ(item_of(desktop, "controls", "button_layout").labels, (Strings{"Xbox", "Nintendo", "Custom"}));
}

TEST(LoadMenuModel, CopiesAreIndependent) {
    const gamepad::Gamepad no_pad;
    MenuModel first = *load_menu_model("desktop", no_pad);
    const MenuModel second = *load_menu_model("desktop", no_pad);
    // Both models are loaded before the edit, so storage shared between them would show the change
    // in the second. One edit is to a plain field and the other to an element of a nested list,
    // which a shallow copy would miss.
    first.find("about")->items[0].label = "changed";
    first.find("controls_pad")->items[0].labels[0] = "changed";
    EXPECT_EQ(second.find("about")->items[0].label, "");
    EXPECT_EQ(labels_of(second, "pad_jump")[0], "A - bottom");
}

TEST(LoadMenuModel, LabelsEmptyValuesAndMixedListsAlone) {
    // Three cases on one screen: an item without values, one whose values are only partly button
    // names, and one made up entirely of them. "turbo" is no button, so the whole second item
    // keeps its label although "a" could be named. The third gains labels where it had none.
    MenuModel model;
    MenuItem empty;
    empty.kind = "choice";
    MenuItem mixed;
    mixed.values = {"a", "turbo"};
    mixed.labels = {"keep"};
    MenuItem pads;
    pads.values = {"b", "start"};
    model.screens["s"].items = {empty, mixed, pads};
    label_pad_buttons(model, PadFamily::playstation);
    const auto& items = model.find("s")->items;
    EXPECT_TRUE(items[0].labels.empty());
    EXPECT_EQ(items[1].labels, Strings{"keep"});
    EXPECT_EQ(items[2].labels, (Strings{"Circle", "Start"}));
}

TEST(LoadMenuModel, AnOpenPlayStationPadRelabelsAHandheldCopy) {
    gamepad::Gamepad session;
    test::start_sdl_input(session);
    // The vendor and product ids are what SDL can identify a controller by, so the virtual device
    // borrows those of a real pad.
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.vendor_id = 0x054c;   // Sony
    desc.product_id = 0x05c4;  // DualShock 4
    desc.name = "Virtual PS4 Pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_GameController* pad = SDL_GameControllerOpen(index);
    ASSERT_NE(pad, nullptr) << SDL_GetError();
    // The session only borrows this pad. Its own pointer is put back before the pad is closed, so
    // that it never holds a closed handle.
    SDL_GameController* saved = session.pad;
    session.pad = pad;
    // The type is read while the pad is still open, since the decision to skip is taken only after
    // it has been closed.
    const SDL_GameControllerType type = SDL_GameControllerGetType(pad);
    // The handheld profile alone would give Nintendo names, so PlayStation names in the result can
    // come only from the open pad.
    const MenuModel model = *load_menu_model("handheld", session);
    session.pad = saved;
    SDL_GameControllerClose(pad);
    SDL_JoystickDetachVirtual(index);
    // The skip waits until the pad is closed and detached, because leaving earlier would keep the
    // virtual device attached for later tests. When SDL reports another type, the labels below
    // could not be expected.
    if (type != SDL_CONTROLLER_TYPE_PS4) GTEST_SKIP() << "this SDL does not type a virtual pad by its ids";
    const Strings jump = labels_of(model, "pad_jump");
    EXPECT_EQ(Strings(jump.begin(), jump.begin() + 4), (Strings{"Cross", "Circle", "Square", "Triangle"}));
}

}  // namespace
}  // namespace quorlix::presentation
