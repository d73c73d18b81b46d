/*
 * Feeds made-up environments to read_dev_switches and checks the record that comes back. The
 * reader takes a lookup function instead of calling the process environment itself, so read_from
 * can hand it a plain map and no test changes a real variable. One test walks a table of single
 * variables, each row with its own check on the record; the other compares fields read from an
 * empty map with those of a default-built record.
 */
#include "presentation/base/dev_switches.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace quorlix::presentation {
namespace {

using Env = std::map<std::string, std::string>;

// The lookup keeps the contract of getenv: a null pointer means unset, while a pointer to an empty
// text means set but empty. The pointers it hands out point into the strings of `env`, so the map
// must stay alive and unchanged for as long as one of them may be read.
DevSwitches read_from(const Env& env) {
    return read_dev_switches([&env](const char* name) -> const char* {
        const auto found = env.find(name);
        return found != env.end() ? found->second.c_str() : nullptr;
    });
}

// One row per reading rule: an unset variable keeps the fallback, an empty or
// malformed whole number keeps it too, presence switches count even empty,
// texts keep their value as given (empty included), and the "starts with 1" and
// "exactly 1" switches read only that.
TEST(DevSwitches, ReadEachVariableAsBefore) {
    // `value` keeps unset (nullopt) apart from set but empty (""), because the two can read
    // differently: frame_stats is on for "" and off when unset. `holds` looks at just the field
    // its row is about.
    struct Case {
        const char* name;
        std::optional<const char*> value;
        std::function<bool(const DevSwitches&)> holds;
    };
    // Rows with nearly the same text mark where the rules part. " 1 " turns force_smooth on
    // because it is read as a whole number with blanks around it, while " 1" leaves unthrottled
    // off because that switch wants the exact text. "10" turns no_gui on, since it starts with 1,
    // but not unthrottled.
    const Case cases[] = {
        {"QUORLIX_DIRTY", std::nullopt, [](const DevSwitches& s) { return s.render.dirty == 1; }},
        {"QUORLIX_DIRTY", "0", [](const DevSwitches& s) { return s.render.dirty == 0; }},
        {"QUORLIX_DIRTY", "", [](const DevSwitches& s) { return s.render.dirty == 1; }},
        {"QUORLIX_DIRTY", "0x", [](const DevSwitches& s) { return s.render.dirty == 1; }},
        {"QUORLIX_DIRTY_VERIFY", " 2\t", [](const DevSwitches& s) { return s.render.dirty_verify == 2; }},
        {"QUORLIX_FORCE_WIN", std::nullopt, [](const DevSwitches& s) { return s.play.force_win == INT_MAX; }},
        {"QUORLIX_FORCE_WIN", "12abc", [](const DevSwitches& s) { return s.play.force_win == INT_MAX; }},
        {"QUORLIX_FORCE_WIN", "2147483648", [](const DevSwitches& s) { return s.play.force_win == INT_MAX; }},
        {"QUORLIX_FORCE_WIN", "-3", [](const DevSwitches& s) { return s.play.force_win == -3; }},
        {"QUORLIX_FORCE_L4_RIDEOFF", "40",
         [](const DevSwitches& s) { return s.play.force_l4_rideoff == 40; }},
        {"QUORLIX_FORCE_LEVEL_COMPLETE", "",
         [](const DevSwitches& s) { return !s.play.force_level_complete; }},
        {"QUORLIX_FORCE_LEVEL_COMPLETE", "7",
         [](const DevSwitches& s) { return s.play.force_level_complete == 7; }},
        {"QUORLIX_SMOOTH_FRAMES", "1.5", [](const DevSwitches& s) { return !s.play.smooth_frames; }},
        {"QUORLIX_STOP_AFTER_LEVEL", "+2", [](const DevSwitches& s) { return s.play.stop_after_level == 2; }},
        {"QUORLIX_FORCE_FOOD", "-1", [](const DevSwitches& s) { return s.play.force_food == -1; }},
        {"QUORLIX_FORCE_SMOOTH", "1", [](const DevSwitches& s) { return s.play.force_smooth; }},
        {"QUORLIX_FORCE_SMOOTH", " 1 ", [](const DevSwitches& s) { return s.play.force_smooth; }},
        {"QUORLIX_FORCE_SMOOTH", "2", [](const DevSwitches& s) { return !s.play.force_smooth; }},
        {"QUORLIX_FORCE_SMOOTH", "1x", [](const DevSwitches& s) { return !s.play.force_smooth; }},
        {"QUORLIX_UNTHROTTLED", "1", [](const DevSwitches& s) { return s.startup.unthrottled; }},
        {"QUORLIX_UNTHROTTLED", " 1", [](const DevSwitches& s) { return !s.startup.unthrottled; }},
        {"QUORLIX_UNTHROTTLED", "10", [](const DevSwitches& s) { return !s.startup.unthrottled; }},
        {"QUORLIX_NO_GUI", "10", [](const DevSwitches& s) { return s.startup.no_gui; }},
        {"QUORLIX_NO_GUI", "0", [](const DevSwitches& s) { return !s.startup.no_gui; }},
        {"QUORLIX_FORCE_GUI", "1", [](const DevSwitches& s) { return s.startup.force_gui; }},
        {"QUORLIX_FORCE_GUI", "", [](const DevSwitches& s) { return !s.startup.force_gui; }},
        {"QUORLIX_FRAME_STATS", "", [](const DevSwitches& s) { return s.render.frame_stats; }},
        {"QUORLIX_FRAME_STATS", std::nullopt, [](const DevSwitches& s) { return !s.render.frame_stats; }},
        {"QUORLIX_AUTOLOAD", "0", [](const DevSwitches& s) { return s.play.autoload; }},
        {"QUORLIX_DUMP_STEADY", "", [](const DevSwitches& s) { return s.render.dump_steady == ""; }},
        {"QUORLIX_DUMP_STEADY", std::nullopt, [](const DevSwitches& s) { return !s.render.dump_steady; }},
        // Leading-number texts stay texts here; their users read the number.
        {"QUORLIX_UPSCALE_THREADS", "3abc",
         [](const DevSwitches& s) { return s.enhance.upscale_threads == "3abc"; }},
        {"QUORLIX_SMOOTH_SUBFRAMES", "4 ",
         [](const DevSwitches& s) { return s.play.smooth_subframes == "4 "; }},
        {"HOME", "/h", [](const DevSwitches& s) { return s.host.home == "/h"; }},
        {"XDG_CONFIG_HOME", "", [](const DevSwitches& s) { return s.host.xdg_config_home == ""; }},
    };
    for (const Case& c : cases) {
        // A new map for each row keeps one row's variable from leaking into the next. It also
        // outlives the record checked below, so texts found through it are still there when
        // `holds` runs.
        Env env;
        // An unset row adds no key at all, so the lookup returns null; storing "" here would test
        // the other case.
        if (c.value) env[c.name] = *c.value;
        EXPECT_TRUE(c.holds(read_from(env))) << c.name << "=" << c.value.value_or("(unset)");
    }
}

// Nothing set reads as the defaults of the record.
TEST(DevSwitches, AnEmptyEnvironmentGivesTheDefaults) {
    const DevSwitches s = read_from({});
    const DevSwitches d;
    // Compared with a default-built record rather than with written-out numbers, so a changed
    // default needs no change here.
    EXPECT_EQ(s.render.dirty, d.render.dirty);
    EXPECT_EQ(s.play.force_win, d.play.force_win);
    EXPECT_FALSE(s.play.menu_script);
    EXPECT_FALSE(s.host.home);
    EXPECT_FALSE(s.startup.unthrottled);
}

}  // namespace
}  // namespace quorlix::presentation
