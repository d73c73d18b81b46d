// The built-in menu tree. Every screen, title and item of the program's menus
// lives here as data; what the items do lives with the bindings and actions.
#include <initializer_list>
#include <utility>

#include "presentation/ui/menu_model.h"

namespace quorlix::presentation {
namespace {

using Choices = std::initializer_list<std::pair<const char*, const char*>>;

// The common start of the builders below. It sets just these three fields, so whatever a builder
// does not assign keeps MenuItem's default. All three parameters are plain C strings, so swapping
// two of them still compiles; keep the order id, kind, label.
MenuItem item(const char* id, const char* kind, const char* label) {
    MenuItem it;
    it.id = id;
    it.kind = kind;
    it.label = label;
    return it;
}

// With a key the row is tied to a value, as "hd_runs" on the video screen; without one it carries
// nothing but its label, as the shortcut lines do.
MenuItem readout(const char* id, const char* label, const char* key = "") {
    MenuItem it = item(id, "readout", label);
    it.key = key;
    return it;
}

// Id and kind are the same word here. The main screen and the two pause screens have no such row;
// they offer a quit row instead.
MenuItem back() {
    return item("back", "back", "Back");
}

// `target` must be a screen id registered in built_in_menu_model. It need not equal the row's own
// id: "spawn_bonus" opens "cheat_bonus". options_subtree_screens follows these rows by their kind
// and target.
MenuItem submenu(const char* id, const char* label, const char* target, const char* hint = "") {
    MenuItem it = item(id, "submenu", label);
    it.target = target;
    it.hint = hint;
    return it;
}

// The row id and the action id are separate names: the main menu's "quit" row runs "quit_desktop".
MenuItem action(const char* id, const char* label, const char* action_id, const char* hint = "") {
    MenuItem it = item(id, "action", label);
    it.action = action_id;
    it.hint = hint;
    return it;
}

// For rows that edit a value. The settings flow finds a row by this key to borrow its label and
// value labels for the confirm dialog, so a key should belong to one row in the whole tree.
MenuItem keyed(const char* id, const char* kind, const char* label, const char* key) {
    MenuItem it = item(id, kind, label);
    it.key = key;
    return it;
}

// Values with their labels.
void set_choices(MenuItem& it, Choices choices) {
    // Both lists grow in step, so index i in one belongs to index i in the other; value_label
    // depends on that pairing. The pairs are appended, so a second call would add to the first
    // one's choices, not replace them.
    for (const auto& [value, label] : choices) {
        it.values.emplace_back(value);
        it.labels.emplace_back(label);
    }
}

// Values shown as their own text.
void set_values(MenuItem& it, std::initializer_list<const char*> values) {
    // The labels stay empty, which makes value_label fall back to the value itself: "3" reads as
    // "3".
    for (const char* value : values) it.values.emplace_back(value);
}

// The choices are passed as stored value first, shown label second. The hint comes last and may be
// left out.
MenuItem choice(const char* id, const char* label, const char* key, Choices choices, const char* hint = "") {
    MenuItem it = keyed(id, "choice", label, key);
    it.hint = hint;
    set_choices(it, choices);
    return it;
}

// The numbers go in as minimum, maximum, step; both volume sliders use 0, 100, 5.
MenuItem slider(const char* id, const char* label, const char* key, double min, double max, double step) {
    MenuItem it = keyed(id, "slider", label, key);
    it.min = min;
    it.max = max;
    it.step = step;
    return it;
}

// The id serves as the key too, so it has to be one of the role keys that rebind_action compares,
// such as "pad_jump". The choices let a binding be shown by position: a stored "a,x" reads
// "Bottom/Left".
MenuItem pad_binding(const char* id, const char* label) {
    MenuItem it = keyed(id, "binding", label, id);
    // The first strings are button names as they stand in a binding, so "back" here is the pad
    // button shown as "Select", not the menu's back row.
    set_choices(it, {{"a", "Bottom"},
                     {"b", "Right"},
                     {"x", "Left"},
                     {"y", "Top"},
                     {"leftshoulder", "L1"},
                     {"rightshoulder", "R1"},
                     {"lefttrigger", "L2"},
                     {"righttrigger", "R2"},
                     {"back", "Select"},
                     {"start", "Start"},
                     {"leftstick", "L3"},
                     {"rightstick", "R3"}});
    return it;
}

// The elements of an initializer list are const, so each item is copied into the vector. An item
// built beforehand, like `start` or `scale`, must therefore be finished before it is listed.
MenuScreen screen(const char* title, std::initializer_list<MenuItem> items) {
    return MenuScreen{title, std::vector<MenuItem>(items)};
}

MenuScreen about_screen() {
    MenuScreen s{"ABOUT", {}};
    // Makes twelve blank rows with the ids "about0" to "about11". The temporary string lives until
    // the end of the whole statement, so the pointer stays valid while readout uses it.
    for (int i = 0; i < 12; ++i) s.items.push_back(readout(("about" + std::to_string(i)).c_str(), ""));
    s.items.push_back(back());
    return s;
}

// "sound_card" stands for a pair of settings, the music device and the SFX backend of the advanced
// screen. When both end up matching one card, merge_sound_card shows their staged changes as this
// single row, using the label and choices given here; "custom" is the value for a pair that
// matches none.
MenuScreen audio_screen() {
    return screen("AUDIO", {choice("sound_card", "Sound card", "sound_card",
                                   {{"auto", "Auto"},
                                    {"sb", "Sound Blaster"},
                                    {"adlib", "AdLib"},
                                    {"mt32", "Roland MT-32"},
                                    {"gm", "General MIDI"},
                                    {"midi", "MIDI out"},
                                    {"off", "Off"},
                                    {"custom", "Custom"}},
                                   "applies now"),
                            slider("music_volume", "Music volume", "music_volume", 0, 100, 5),
                            slider("sfx_volume", "SFX volume", "sfx_volume", 0, 100, 5),
                            submenu("audio_advanced", "Advanced", "audio_advanced"), back()});
}

// The value names differ from those of the sound card row even where the labels agree: AdLib is
// "opl" here and "adlib" there, Off is "none" here and "off" there. Turning a pair into a card is
// left to sound_card_for, so the strings cannot be exchanged between the two screens.
MenuScreen audio_advanced_screen() {
    return screen("ADVANCED AUDIO", {choice("music_device", "Music device", "music_device",
                                            {{"auto", "Auto"},
                                             {"mt32-builtin", "MT-32"},
                                             {"gm-builtin", "GM"},
                                             {"gm-host", "GM (host)"},
                                             {"opl", "AdLib"},
                                             {"none", "Off"}},
                                            "applies now"),
                                     choice("sfx_backend", "SFX backend", "sfx_backend",
                                            {{"auto", "Auto"},
                                             {"opl", "OPL"},
                                             {"sb-dac", "SB DAC"},
                                             {"mt32-sfx", "MT-32"},
                                             {"gm-sfx", "GM"},
                                             {"midi", "MIDI"},
                                             {"none", "Off"}},
                                            "applies now"),
                                     back()});
}

// No submenu row in this tree leads here, so the screen lies outside the options subtree and is
// opened by its id.
MenuScreen bug_report_screen() {
    MenuItem tag = keyed("tag", "choice", "Tag", "report.tag");
    // Without labels the tags appear exactly as they are stored, in lower case.
    set_values(tag, {"collision", "visual", "gameplay", "entity", "audio", "crash", "other"});
    return screen(
        "BUG REPORT",
        {tag,
         choice("repro", "Repro", "report.repro",
                {{"every", "Every"}, {"sometimes", "Sometimes"}, {"once", "Once"}, {"unknown", "Unknown"}}),
         keyed("description", "text", "Notes", "report.description"), back()});
}

// Row ids and action ids carry the same number, b0 with "cheat_bonus_0" up to b5 with
// "cheat_bonus_5". When rows are moved, the label and the action number have to move together.
MenuScreen cheat_bonus_screen() {
    return screen("SPAWN BONUS",
                  {action("b0", "Spring", "cheat_bonus_0"), action("b1", "Bomb", "cheat_bonus_1"),
                   action("b2", "Timer", "cheat_bonus_2"), action("b3", "Extra life", "cheat_bonus_3"),
                   action("b4", "Shield", "cheat_bonus_4"), action("b5", "Axe", "cheat_bonus_5"), back()});
}

// Reached from the ordinary pause menu but not from the boss one. Choosing a level and warping are
// two rows: the choice edits "cheat.start_level" and the "Warp!" action is separate. The main
// menu's level choice uses another key, "menu.start_level".
MenuScreen cheats_screen() {
    MenuItem warp_level = keyed("start_level", "choice", "Warp to level", "cheat.start_level");
    set_values(warp_level, {"1", "2", "3", "4", "5", "6", "7"});
    return screen(
        "CHEATS",
        {keyed("god", "toggle", "God mode", "cheat.god"),
         choice("autofire", "Autofire", "autofire",
                {{"off", "Off"}, {"slow", "Slow"}, {"medium", "Medium"}, {"fast", "Fast"}}, "hold to swing"),
         submenu("spawn_bonus", "Spawn bonus", "cheat_bonus"),
         action("refill", "Refill energy", "cheat_refill"), warp_level, action("warp", "Warp!", "cheat_warp"),
         back()});
}

// The three submenus make their screens part of the options subtree, so moving between them does
// not bring up the confirm dialog. The layout row also lends its label and choices to
// merge_button_layout, which looks it up by "button_layout".
MenuScreen controls_screen() {
    return screen("CONTROLS",
                  {choice("button_layout", "Button layout", "button_layout",
                          {{"xbox", "Xbox"}, {"nintendo", "Nintendo"}, {"custom", "Custom"}}, "applies now"),
                   submenu("controls_pad", "Gamepad", "controls_pad"),
                   submenu("controls_keys", "Keyboard", "controls_keys"),
                   submenu("controls_shortcuts", "Shortcuts", "controls_shortcuts"),
                   action("reset_controls", "Reset all", "reset_controls"), back()});
}

// These bindings have no choices, unlike the gamepad ones, so display_text shows the stored key
// names as they are. The row labelled Jump edits "key_up".
MenuScreen controls_keys_screen() {
    return screen("KEYBOARD", {keyed("key_left", "binding", "Left", "key_left"),
                               keyed("key_right", "binding", "Right", "key_right"),
                               keyed("key_up", "binding", "Jump", "key_up"),
                               keyed("key_down", "binding", "Down", "key_down"),
                               keyed("key_attack", "binding", "Attack", "key_attack"),
                               keyed("key_pause", "binding", "Pause", "key_pause"),
                               keyed("key_quit", "binding", "Quit", "key_quit"),
                               action("reset_keys", "Reset to defaults", "reset_keys"), back()});
}

// There is no row for "pad_confirm": rebind_action derives confirm from jump, so it is not offered
// for editing.
MenuScreen controls_pad_screen() {
    return screen("GAMEPAD", {pad_binding("pad_jump", "Jump"), pad_binding("pad_attack", "Attack"),
                              pad_binding("pad_pause", "Pause"), pad_binding("pad_back", "Menu back"),
                              action("reset_pad", "Reset to layout", "reset_pad"), back()});
}

// Fixed text with no keys, lined up with spaces inside the labels. Nothing ties it to the
// bindings, so a changed shortcut has to be changed here by hand. Buttons are named by position,
// as in pad_binding.
MenuScreen controls_shortcuts_screen() {
    return screen("SHORTCUTS",
                  {readout("sc0", "Hold Select, then press:"), readout("sc1", "R1      Quicksave"),
                   readout("sc2", "L1      Quickload"), readout("sc3", "Top     Cheats, if on"),
                   readout("sc4", "Left    Bug report"), readout("sc5", "Keyboard: F6 save, F9 load,"),
                   readout("sc6", "F7 cheats, F5 bug report"), back()});
}

MenuScreen main_screen() {
    MenuItem start = action("start", "Start Game", "start_game");
    // One row does two jobs: it is an action, and through its key and choices it also carries the
    // level to start at. action() takes neither, so they are added afterwards.
    start.key = "menu.start_level";
    set_choices(start, {{"1", "Level 1"},
                        {"2", "Level 2"},
                        {"3", "Level 3"},
                        {"4", "Level 4"},
                        {"5", "Level 5"},
                        {"6", "Level 6"},
                        {"7", "Level 7"}});
    return screen("QUORLIX", {start, action("continue", "Continue", "continue", "load save"),
                              submenu("options", "Options", "options"), submenu("about", "About", "about"),
                              action("quit", "Quit", "quit_desktop")});
}

// The settings flow starts its walk of the options subtree from this screen's id, "options". The
// Style row is also what the confirm dialog shows for a staged "enhanced" change: "true" appears
// as "Enhanced HD" and anything else as "Classic DOS".
MenuScreen options_screen() {
    return screen("OPTIONS",
                  {choice("preset", "Style", "preset", {{"dos", "Classic DOS"}, {"hd", "Enhanced HD"}}),
                   submenu("audio", "Audio", "audio"), submenu("video", "Video", "video"),
                   submenu("controls", "Controls", "controls"), back()});
}

// Shares the options screen with the main menu. Quit is a submenu here, so the player still picks
// between the title and leaving the program.
MenuScreen pause_screen() {
    return screen(
        "PAUSED",
        {action("resume", "Resume", "resume"), action("save_game", "Save Game", "save_game"),
         action("load_game", "Load Game", "load_game"), submenu("options", "Options", "options"),
         submenu("cheats", "Cheats", "cheats"), action("restart_level", "Restart Level", "restart_level"),
         submenu("quit", "Quit", "quit")});
}

// The pause menu without saving, loading and cheats. "Restart Fight" runs the same "restart_level"
// action as "Restart Level"; just the label differs.
MenuScreen pause_boss_screen() {
    return screen("PAUSED", {action("resume", "Resume", "resume"), submenu("options", "Options", "options"),
                             action("restart_level", "Restart Fight", "restart_level"),
                             submenu("quit", "Quit", "quit")});
}

MenuScreen quit_screen() {
    return screen("QUIT", {action("quit_title", "Quit to Title", "quit_title"),
                           action("quit_desktop", "Exit Game", "quit_desktop"), back()});
}

MenuScreen video_screen() {
    // Built by hand because no builder sets `flag`; this is the one item in the tree that does.
    MenuItem scale = keyed("render_scale", "choice", "Render scale", "render_scale");
    scale.hint = "applies now";
    scale.flag = true;
    set_values(scale, {"2", "3", "4", "5", "6"});
    return screen(
        "VIDEO",
        {choice("hd_profile", "Upscaler", "hd_profile",
                {{"native", "Off"},
                 {"retro", "Nearest"},
                 {"smooth", "Scale2x/3x"},
                 {"eagle", "Eagle"},
                 {"xbrz", "xBRZ"},
                 {"mmpx", "MMPX"},
                 {"omniscale", "OmniScale"}},
                "live"),
         choice("aspect", "Aspect", "aspect",
                {{"keep", "Keep"}, {"widescreen", "Widescreen"}, {"4:3", "4:3"}, {"stretch", "Stretch"}},
                "live"),
         scale, readout("hd_runs", "Runs", "hd_runs"),
         choice("output_filter", "Filter", "output_filter", {{"nearest", "Nearest"}, {"sharp", "Sharp"}},
                "live"),
         keyed("fullscreen", "toggle", "Fullscreen", "fullscreen"), back()});
}

}  // namespace

// The strings on the left are the screen ids that submenu targets and Menu::open calls use. A
// target without an entry here is not caught when the tree is built, and options_subtree_screens
// skips it without a word, so rename both sides together.
MenuModel built_in_menu_model() {
    MenuModel model;
    model.screens["about"] = about_screen();
    model.screens["audio"] = audio_screen();
    model.screens["audio_advanced"] = audio_advanced_screen();
    model.screens["bug_report"] = bug_report_screen();
    model.screens["cheat_bonus"] = cheat_bonus_screen();
    model.screens["cheats"] = cheats_screen();
    model.screens["controls"] = controls_screen();
    model.screens["controls_keys"] = controls_keys_screen();
    model.screens["controls_pad"] = controls_pad_screen();
    model.screens["controls_shortcuts"] = controls_shortcuts_screen();
    model.screens["main"] = main_screen();
    model.screens["options"] = options_screen();
    model.screens["pause"] = pause_screen();
    model.screens["pause_boss"] = pause_boss_screen();
    model.screens["quit"] = quit_screen();
    model.screens["video"] = video_screen();
    return model;
}

}  // namespace quorlix::presentation
