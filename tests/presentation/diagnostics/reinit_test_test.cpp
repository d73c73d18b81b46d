// The display re-initialisation self-test's hook: the entity hash, when it
// fires, what it stages, and its result line.
#include "presentation/diagnostics/reinit_test.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace quorlix::presentation {
namespace {

using test::ScopedEnv;

// Sets the fields the tests here vary and leaves the others, active and prev_x among them, at
// their defaults.
core::Entity entity(int type, int x, int y, int state, int counter, int hits) {
    core::Entity e;
    e.type = static_cast<core::ObjectType>(type);
    e.x = x;
    e.y = y;
    e.state = state;
    e.counter = counter;
    e.hits = hits;
    return e;
}

TEST(ReinitTest, EntityHashFoldsWholeValues) {
    core::SystemsState s;
    // With no entities nothing is folded in, so this is the hash's starting value. The result line
    // in the last test shows the same number, because its state has no entities either.
    EXPECT_EQ(entity_hash(s), 2166136261U);
    s.entities = {entity(10, 60, 100, 2, 0, 0)};
    EXPECT_EQ(entity_hash(s), 3518403028U);
    // Negative values are folded with their sign bits.
    s.entities.push_back(entity(5, -3, 7, -1, 9, 3));
    EXPECT_EQ(entity_hash(s), 3472797923U);
    // Only this flag changes, so the hash has to depend on it. Putting it back to 1 must give the
    // earlier value again.
    s.entities[1].active = 0;
    EXPECT_NE(entity_hash(s), 3472797923U);
    s.entities[1].active = 1;
    s.entities[1].prev_x = 99;  // not part of the hash
    EXPECT_EQ(entity_hash(s), 3472797923U);
}

// Receives what maybe_trigger hands back through its reference arguments. rebuild starts false, so
// a true can only come from the hook.
struct Staged {
    DisplaySettings display;
    bool rebuild = false;
};

TEST(ReinitTest, FiresOnceAtTickFiveWithAModel) {
    ReinitTestHook hook;
    // A reference, not a copy, so the checks below see what each call does to the hook's own
    // record.
    const ReinitTestRecord& record = hook.record;
    core::SystemsState s;
    s.x = 77;
    s.y = 88;
    s.entities = {entity(10, 60, 100, 2, 0, 0)};
    GameOptions options;
    options.enhanced = true;
    options.hd_profile = "xbrz";
    options.music_device = "opl";
    options.sfx_backend = "sb-dac";
    Staged st;

    EXPECT_FALSE(hook.maybe_trigger(s, options, 5, true, st.display, st.rebuild));  // switch unset
    hook.result_path = "";
    // With a path set, this call and the next each miss one condition: tick 4 instead of 5, then
    // no model.
    EXPECT_FALSE(hook.maybe_trigger(s, options, 4, true, st.display, st.rebuild));
    EXPECT_FALSE(hook.maybe_trigger(s, options, 5, false, st.display, st.rebuild));
    EXPECT_FALSE(st.rebuild);
    EXPECT_FALSE(record.triggered);
    // -1 means no count was taken, which keeps a refused call apart from a level with 0 entities.
    EXPECT_EQ(record.pre_count, -1);

    EXPECT_TRUE(hook.maybe_trigger(s, options, 5, true, st.display, st.rebuild));
    EXPECT_TRUE(st.rebuild);
    EXPECT_TRUE(record.triggered);
    EXPECT_EQ(record.pre_x, 77);
    EXPECT_EQ(record.pre_y, 88);
    EXPECT_EQ(record.pre_count, 1);
    EXPECT_EQ(record.pre_hash, 3518403028U);
    EXPECT_TRUE(st.display.enhanced);
    EXPECT_EQ(st.display.render_scale, 4);
    EXPECT_EQ(st.display.hd_profile, "xbrz");
    EXPECT_EQ(st.display.music_device, "opl");
    EXPECT_EQ(st.display.sfx_backend, "sb-dac");

    // Cleared by hand, so a second staging at the same tick would show up as true.
    st.rebuild = false;
    EXPECT_FALSE(hook.maybe_trigger(s, options, 5, true, st.display, st.rebuild));  // once per record
    EXPECT_FALSE(st.rebuild);
}

TEST(ReinitTest, ClassicSwitchWinsOverEnhanced) {
    const struct {
        const char* classic;
        const char* enhanced;
        bool options_enhanced;
        bool staged;
    } kCases[] = {{"1", "1", true, false},
                  {nullptr, "", false, true},
                  {"", nullptr, true, false},
                  {nullptr, nullptr, true, true},
                  {nullptr, nullptr, false, false}};
    for (const auto& c : kCases) {
        // A null entry has to become nullopt, since a std::string must not be built from a null
        // pointer. Both guards last for the whole pass, so the switches are read while they are in
        // force.
        const ScopedEnv classic("QUORLIX_REINIT_CLASSIC",
                                c.classic ? std::optional<std::string>(c.classic) : std::nullopt);
        const ScopedEnv enhanced("QUORLIX_REINIT_ENHANCED",
                                 c.enhanced ? std::optional<std::string>(c.enhanced) : std::nullopt);
        ReinitTestHook hook;
        hook.result_path = "x";
        GameOptions options;
        options.enhanced = c.options_enhanced;
        options.dev = read_dev_switches();  // as start-up reads them, after the test set its own
        Staged st;
        // Starts as the opposite of the expected value, so the check fails if the hook leaves the
        // field alone.
        st.display.enhanced = !c.staged;
        ASSERT_TRUE(hook.maybe_trigger(core::SystemsState{}, options, 5, true, st.display, st.rebuild));
        EXPECT_EQ(st.display.enhanced, c.staged);
    }
}

// Binary mode keeps line endings as written, so the comparisons cover the exact bytes. A file that
// cannot be opened reads as an empty string.
std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ReinitTest, ResultLineOnceAfterTheRebuild) {
    test::TempDir tmp;
    ReinitTestHook hook;
    hook.result_path = (tmp / "result.txt").string();
    core::SystemsState s;
    s.x = 40;
    s.y = 100;
    GameOptions options;
    options.enhanced = true;
    options.smooth_motion = true;
    options.hd_profile = "xbrz";
    bool running = true;

    EXPECT_TRUE(hook.maybe_write_result(s, nullptr, options, running));  // not triggered yet
    EXPECT_TRUE(running);
    EXPECT_FALSE(std::filesystem::exists(tmp / "result.txt"));

    Staged st;
    ASSERT_TRUE(hook.maybe_trigger(s, options, 5, true, st.display, st.rebuild));
    EXPECT_TRUE(hook.maybe_write_result(s, nullptr, options, running));
    EXPECT_FALSE(running);
    // The position 40 100 and the hash each appear twice with equal values, because the state did
    // not change between the trigger and the write.
    EXPECT_EQ(read_text(tmp / "result.txt"), "0 0 40 100 40 100 0 0 2166136261 2166136261 1 1 xbrz\n");

    running = true;
    // With x changed and running raised again, a second write would show in both the text and the
    // flag.
    s.x = 1;
    EXPECT_TRUE(hook.maybe_write_result(s, nullptr, options, running));  // done: nothing more
    EXPECT_TRUE(running);
    EXPECT_EQ(read_text(tmp / "result.txt"), "0 0 40 100 40 100 0 0 2166136261 2166136261 1 1 xbrz\n");

    hook.record = {};  // a later level's
    // The parent folder is never created, so opening the file fails even though the temporary
    // folder itself exists.
    hook.result_path = (tmp / "no such folder" / "result.txt").string();
    ASSERT_TRUE(hook.maybe_trigger(s, options, 5, true, st.display, st.rebuild));
    const Result<> unwritable = hook.maybe_write_result(s, nullptr, options, running);
    EXPECT_FALSE(running) << "the level still ends";
    ASSERT_FALSE(unwritable);
    EXPECT_EQ(unwritable.failure().line(),
              "reinit-test: could not write " + *hook.result_path + ": No such file or directory");
}

}  // namespace
}  // namespace quorlix::presentation
