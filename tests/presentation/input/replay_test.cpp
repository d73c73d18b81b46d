/*
 * Checks that recorded inputs can be written, read back and replayed tick for tick. A recording is
 * text with one JSON object per line, and a tick lasts 55 ms, so tick 2 is written as 110. The
 * recorder writes a line only when an input changes; the reader groups the lines by tick, and at()
 * rebuilds the held inputs by applying all events up to the tick asked for. RunCapture opens the
 * replay, the trace and the recording together. Writers are kept in an inner scope so that their
 * files are closed before the test reads them.
 */
#include "presentation/input/replay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "presentation/input/frame_input.h"
#include "presentation/input/input_devices.h"
#include "tests/support/mutate.h"
#include "tests/support/replay_writer.h"
#include "tests/support/temp_dir.h"

namespace quorlix::presentation {
namespace {

// Opened in binary so that the comparison covers the exact bytes, including line endings.
std::string read_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The time is inserted without quotes, so a caller can pass malformed text such as 12ab, or supply
// its own quotes to test a quoted number.
std::string line(const char* time, const char* key, const char* action) {
    return std::string("{\"time_ms\":") + time + ",\"key\":\"" + key + "\",\"action\":\"" + action + "\"}\n";
}

// Compares the six inputs one by one, up2 included, although the recorder never writes a line for
// up2.
bool same(const core::FrameInputs& a, const core::FrameInputs& b) {
    return a.left == b.left && a.right == b.right && a.up == b.up && a.down == b.down &&
           a.attack == b.attack && a.up2 == b.up2;
}

TEST(JsonStr, RawValueOfAMember) {
    struct Case {
        const char* line;
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        {R"({"time_ms":1650,"key":"left"})", "time_ms", "1650"},
        {R"({"time_ms":1650,"key":"left"})", "key", "left"},
        {R"({"time_ms": "1650"})", "time_ms", "1650"},
        {R"({"key":"le\"ft"})", "key", "le\\"},
        {R"({"monkey":"x"})", "key", ""},
        {R"({"key")", "key", ""},
        {R"({"key":)", "key", ""},
        {R"({"key":"open)", "key", "open"},
        {R"({"action":"press","key":"up"})", "key", "up"},
    };
    for (const Case& c : cases) EXPECT_EQ(json_str(c.line, c.name), c.value) << c.line;
}

TEST(InputReplay, LoadsValidLinesAndSkipsTheRest) {
    struct Case {
        std::string text;
        bool loads;
        std::int32_t frame;  // of the one event when it loads; last_frame is never below 0
    };
    // The tick is the time divided by 55, rounded towards zero: 109 gives 1, -54 gives 0 and -55
    // gives -1. Times must fit in a signed 32-bit integer; 2147483647 gives tick 39045157, and one
    // more is refused. Blanks and a plus sign around the number are accepted, but trailing letters
    // are not. The last line needs no newline.
    const Case cases[] = {
        {line("1650", "left", "press"), true, 30},
        {"{\"time_ms\":\"1650\",\"key\":\"left\",\"action\":\"press\"}", true, 30},
        {line("109", "left", "press"), true, 1},
        {line("110", "left", "press"), true, 2},
        {line(" +110 ", "left", "press"), true, 2},
        {line("2147483647", "left", "press"), true, 39045157},
        {line("2147483648", "left", "press"), false, 0},
        {line("99999999999999999999999", "left", "press"), false, 0},
        {line("12ab", "left", "press"), false, 0},
        {line("", "left", "press"), false, 0},
        {line("-", "left", "press"), false, 0},
        {line("-54", "left", "press"), true, 0},
        {line("-55", "left", "press"), true, -1},
        {line("-110", "left", "press"), true, -2},
        {line("-2147483648", "left", "press"), true, -39045157},
        {line("55", "", "press"), false, 0},
        {line("55", "left", ""), false, 0},
        {"{\"key\":\"left\",\"action\":\"press\"}\n", false, 0},
        {"{\"x\":1,\"y\":2,\"screen\":3}\n{\"x\":4}\n", false, 0},
        {"not json at all\n\n\n", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        InputReplay replay;
        EXPECT_EQ(replay.load_text(c.text), c.loads) << c.text;
        EXPECT_EQ(replay.active(), c.loads) << c.text;
        // An event before tick 0 still loads, but last_frame stays at 0, which is also its value
        // when nothing loads.
        EXPECT_EQ(replay.last_frame, std::max(c.frame, 0)) << c.text;
        if (c.loads) {
            EXPECT_EQ(replay.events.count(c.frame), 1U) << c.text;
        }
    }
}

// A skipped line is counted and the first one named, so that a run can say
// it plays something else than was recorded; the lines that load are the same.
TEST(InputReplay, CountsSkippedLinesAndNamesTheFirst) {
    const std::string good = line("55", "left", "press");
    struct Case {
        std::string text;
        std::size_t events;
        std::size_t count;
        std::size_t first_line;
        std::string_view reason;
    };
    const Case cases[] = {
        {good + line("\"1x\"", "left", "release"), 1, 1, 2, "\"time_ms\" is not a whole number"},
        {good + line("110ms", "left", "release"), 1, 1, 2, "\"time_ms\" is not a whole number"},
        {line("2147483648", "up", "press") + good, 1, 1, 1, "\"time_ms\" is out of range"},
        {"{\"key\":\"up\",\"action\":\"press\"}\n" + good, 1, 1, 1, "no \"time_ms\""},
        {"{\"time_ms\":55,\"action\":\"press\"}\n" + good, 1, 1, 1, "no \"key\""},
        {good + "{\"time_ms\":110,\"key\":\"up\"}\n", 1, 1, 2, "no \"action\""},
        // Empty and blank lines are counted as lines, never as skipped ones.
        {"\n\n" + good + "\n \t\r\n\r\n" + line("-", "up", "press") + line("55", "", "press"), 1, 2, 7,
         "\"time_ms\" is not a whole number"},
        {good + "\r\n" + good + "\n", 2, 0, 0, ""},
        {"", 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        InputReplay replay;
        replay.load_text(c.text);
        std::size_t events = 0;
        // Events of the same tick share one map entry, so the lists are added up; counting the
        // map's entries would give 1 for two events at 55 ms.
        for (const auto& [frame, list] : replay.events) events += list.size();
        EXPECT_EQ(events, c.events) << c.text;
        EXPECT_EQ(replay.skipped.count, c.count) << c.text;
        EXPECT_EQ(replay.skipped.first_line, c.first_line) << c.text;
        EXPECT_EQ(replay.skipped.first_reason, c.reason) << c.text;
    }
}

TEST(InputReplay, AtFoldsEventsUpToTheFrame) {
    InputReplay replay;
    // These times fall on ticks 1 to 5. Tick 2 holds three events, which are applied in file
    // order, and the blank line in the middle does not end the reading.
    ASSERT_TRUE(replay.load_text(line("55", "left", "press") + line("110", "attack", "press") +
                                 line("110", "left", "release") + line("110", "left", "press") +
                                 line("165", "jump", "press") + line("220", "attack", "hold") + "\r\n" +
                                 line("275", "up", "press")));
    EXPECT_EQ(replay.last_frame, 5);
    EXPECT_TRUE(same(replay.at(0), {}));
    EXPECT_TRUE(same(replay.at(1), {1, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(same(replay.at(2), {1, 0, 0, 0, 1, 0}));  // the later "left" of a frame wins
    EXPECT_TRUE(same(replay.at(3), {1, 0, 0, 0, 1, 0}));  // unknown keys are ignored
    EXPECT_TRUE(same(replay.at(4), {1, 0, 0, 0, 0, 0}));  // any action but "press" releases
    EXPECT_TRUE(same(replay.at(INT64_MAX), {1, 0, 1, 0, 0, 0}));
    // Asking for an earlier tick after a later one works, because the result depends on the tick
    // alone and not on previous calls.
    EXPECT_TRUE(same(replay.at(-1), {}));

    // A negative time is an event before the first tick, in force from there on.
    ASSERT_TRUE(replay.load_text(line("-55", "up", "press") + line("-54", "left", "press") +
                                 line("55", "up", "release")));
    // Loading again replaces the old events: last_frame drops from 5 to 1, and nothing from the
    // first text shows up below.
    EXPECT_EQ(replay.last_frame, 1);
    EXPECT_TRUE(same(replay.at(-2), {}));
    EXPECT_TRUE(same(replay.at(-1), {0, 0, 1, 0, 0, 0}));
    EXPECT_TRUE(same(replay.at(0), {1, 0, 1, 0, 0, 0}));
    EXPECT_TRUE(same(replay.at(1), {1, 0, 0, 0, 0, 0}));
}

TEST(InputRecorder, WritesChangesInInputOrder) {
    test::TempDir dir;
    const auto path = dir / "rec.jsonl";
    {
        RunCapture capture;
        capture.open("", "", path.string());
        ASSERT_TRUE(capture.recorder.file);
        capture.recorder.record(1, {});
        // The inputs are listed in the order left, right, up, down, attack, up2, and changes
        // within a tick are written in that order too.
        capture.recorder.record(2, {1, 0, 0, 0, 1, 0});
        // Nothing has changed since the previous tick, so no line is written.
        capture.recorder.record(3, {1, 0, 0, 0, 1, 0});
        // Left goes up and right goes down, giving two lines. The attack input is unchanged, and
        // the change of up2 is not recorded.
        capture.recorder.record(4, {0, 1, 0, 0, 1, 1});
        // 2147483647 * 55 is 118111600585, which does not fit in 32 bits, so the time has to be
        // computed in a wider type.
        capture.recorder.record(INT32_MAX, {});
    }
    EXPECT_EQ(read_text(path), line("110", "left", "press") + line("110", "attack", "press") +
                                   line("220", "left", "release") + line("220", "right", "press") +
                                   line("118111600585", "right", "release") +
                                   line("118111600585", "attack", "release"));
}

TEST(InputRecorder, WritesWhatTheTestEncoderWrites) {
    // The fuzz seeds come from the test encoder; both must write one format.
    test::TempDir dir;
    const auto path = dir / "rec.jsonl";
    {
        InputRecorder recorder;
        // The recorder takes ownership of the handle and closes it when the scope ends, which also
        // flushes the lines.
        recorder.file.reset(std::fopen(path.string().c_str(), "wb"));
        recorder.record(3, {0, 1, 0, 0, 1, 0});
        recorder.record(4, {0, 1, 1, 0, 0, 0});
        // Only right and up are still held at this point, so releasing everything writes two lines
        // and none for attack.
        recorder.record(9, {});
    }
    const test::Bytes expected = test::replay_file({{3, "right", true},
                                                    {3, "attack", true},
                                                    {4, "up", true},
                                                    {4, "attack", false},
                                                    {9, "right", false},
                                                    {9, "up", false}});
    EXPECT_EQ(read_text(path), std::string(expected.begin(), expected.end()));
}

TEST(InputRecorder, FirstCallWritesWhatIsHeld) {
    test::TempDir dir;
    const auto path = dir / "rec.jsonl";
    {
        InputRecorder recorder;
        recorder.record(1, {});  // no file: nothing happens
        recorder.file.reset(std::fopen(path.string().c_str(), "wb"));
        // The recorder starts from nothing held, so inputs already down at its first recorded tick
        // are written as presses: 7 * 55 = 385.
        recorder.record(7, {0, 0, 1, 1, 0, 0});
    }
    EXPECT_EQ(read_text(path), line("385", "up", "press") + line("385", "down", "press"));
}

TEST(RunCapture, OpensFilesAndSaysWhyNothingIsReplayed) {
    test::TempDir dir;
    const auto trace = dir / "trace.jsonl";
    const auto states = dir / "states.jsonl";
    // One complete JSON line without any of the needed members, as in a file of game states. The
    // missing "key" is the reason reported, although "time_ms" is missing as well.
    test::write_file(states, {'{', '"', 'x', '"', ':', '1', '}', '\n'});
    std::filesystem::create_directory(dir / "folder.jsonl");  // opens, but cannot be read
    const std::string empty_tail =
        "' contained no input events \xE2\x80\x94 nothing to replay.  This file is likely a --trace "
        "capture (game state), not inputs.  Record a replayable session with --record-inputs "
        "<file>, then --replay that file.\n";
    // A replay that cannot be read ends the run before it begins: nothing
    // else is opened, so the files of an earlier run stay as they were.
    struct Case {
        std::string path;
        std::string message;
        bool read;
    };
    const std::string missing = (dir / "missing.jsonl").string();
    const std::string folder = (dir / "folder.jsonl").string();
    // The two unreadable paths must come before the readable one. That last case creates the trace
    // file, and the check after each case expects it to be absent until then.
    const Case cases[] = {
        {missing, "quorlix: cannot read --replay '" + missing + "': No such file or directory\n", false},
        {folder, "quorlix: cannot read --replay '" + folder + "': Is a directory\n", false},
        {states.string(),
         "quorlix: --replay '" + states.string() + "': 1 lines skipped (first: line 1, no \"key\")\n" +
             "quorlix: --replay '" + states.string() + empty_tail,
         true},
    };
    for (const Case& c : cases) {
        {
            RunCapture capture;
            ::testing::internal::CaptureStderr();
            // The recording path lies in a folder that does not exist, so the recorder has no file
            // even when the replay can be read. A readable file without events still returns true
            // and lets the trace open.
            EXPECT_EQ(capture.open(c.path, trace.string(), (dir / "no" / "such" / "folder.jsonl").string()),
                      c.read);
            EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message);
            EXPECT_FALSE(capture.replay.active());
            EXPECT_EQ(static_cast<bool>(capture.trace), c.read);
            EXPECT_FALSE(capture.recorder.file);
        }
        EXPECT_EQ(std::filesystem::exists(trace), c.read) << c.path;
    }
}

// Every level of a run opens its capture and reloads the replay: the
// skipped lines are said once per run's outputs, and at each open without.
TEST(RunCapture, SaysSkippedLinesOncePerRun) {
    test::TempDir dir;
    const auto path = dir / "inputs.jsonl";
    const std::string text =
        line("55", "right", "press") + line("1x", "right", "release") + line("nope", "up", "press");
    test::write_file(path, std::vector<std::uint8_t>(text.begin(), text.end()));
    const std::string said = "quorlix: --replay '" + path.string() +
                             "': 2 lines skipped (first: line 2, \"time_ms\" is not a whole number)\n";
    RunOutputs outputs;
    // The null pointer is cast so that both list elements have the same type, which the loop needs
    // to deduce one.
    for (RunOutputs* run : {&outputs, static_cast<RunOutputs*>(nullptr)}) {
        for (int level = 0; level < 2; ++level) {
            RunCapture capture;
            ::testing::internal::CaptureStderr();
            EXPECT_TRUE(capture.open(path.string(), "", "", run));
            // With shared outputs, the second open stays silent because the message was already
            // given. Without them, nothing remembers it and each open repeats it.
            EXPECT_EQ(::testing::internal::GetCapturedStderr(), run != nullptr && level > 0 ? "" : said);
            EXPECT_EQ(capture.replay.last_frame, 1);
        }
    }
    // Resetting the outputs begins a new run, so the same file is reported again.
    outputs.reset();
    RunCapture next_run;
    ::testing::internal::CaptureStderr();
    next_run.open(path.string(), "", "", &outputs);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), said);
}

TEST(RunCapture, RecordedRunReplaysEveryTickExactly) {
    // 500 scripted ticks with runs of held inputs, gathered and recorded as
    // the level loop does (tick F recorded at F + 1), then replayed.
    std::vector<core::FrameInputs> script;
    // A fixed seed and wrapping 32-bit arithmetic give the same script each time, so a failing
    // tick can be reproduced.
    std::uint32_t s = 12345;
    core::FrameInputs held;
    for (int f = 0; f < 500; ++f) {
        s = s * 1103515245U + 12345U;
        // Roughly one tick in four flips one of the five recorded inputs, which leaves stretches
        // where nothing changes. up2 is left out because a recording could not bring it back.
        if ((s >> 16) % 4 == 0) {
            const unsigned bit = (s >> 20) % 5;
            std::uint8_t* slots[] = {&held.left, &held.right, &held.up, &held.down, &held.attack};
            *slots[bit] ^= 1;
        }
        if (f == 499) held.down ^= 1;  // the last tick changes, so the replay runs through it
        script.push_back(held);
    }
    test::TempDir dir;
    const auto path = dir / "run.jsonl";
    {
        RunCapture capture;
        capture.open("", "", path.string());
        // Script entry 0 is recorded at tick 1 and entry 499 at tick 500, which is why the replay
        // is expected to end at 500.
        for (int f = 0; f < 500; ++f) capture.recorder.record(f + 1, script[static_cast<std::size_t>(f)]);
    }
    RunCapture replayed;
    replayed.open(path.string(), "", "");
    ASSERT_TRUE(replayed.replay.active());
    EXPECT_EQ(replayed.replay.last_frame, 500);
    // Default devices with nothing attached, so that the gathered inputs come from the replay.
    const InputDevices devices;
    Autofire autofire;
    bool running = true;
    for (int f = 0; f < 500; ++f) {
        const core::FrameInputs in =
            gather_frame_inputs(devices, replayed.replay, f, "fast", autofire, {}, running);
        // An assertion stops at the first tick that differs; one lost event could make many later
        // ticks differ as well.
        ASSERT_TRUE(same(in, script[static_cast<std::size_t>(f)])) << "tick " << f;
        // The replay must not end the run while ticks of the script remain, the last one included.
        ASSERT_TRUE(running);
    }
}

TEST(InputReplay, DamagedFilesNeverCrashTheReader) {
    // The seed holds four good lines, one of them with a quoted time, so damage can reach both
    // ways of writing the number.
    const std::string valid = line("55", "left", "press") + line("1650", "attack", "press") +
                              line("\"1705\"", "attack", "release") + line("2200", "up", "press");
    const std::vector<std::uint8_t> bytes(valid.begin(), valid.end());
    test::for_each_damaged(bytes, [](const std::vector<std::uint8_t>& damaged) {
        InputReplay replay;
        const bool loaded =
            replay.load_text(std::string_view(reinterpret_cast<const char*>(damaged.data()), damaged.size()));
        // The return value and active() must agree however little of the file survives.
        EXPECT_EQ(loaded, replay.active());
        EXPECT_GE(replay.last_frame, 0);
        std::size_t count = 0;
        for (const auto& [frame, list] : replay.events) {
            // The smallest 32-bit time divided by 55 gives -39045157, the lowest tick that a valid
            // line can produce.
            EXPECT_GE(frame, INT32_MIN / 55);
            EXPECT_LE(frame, replay.last_frame);
            count += list.size();
        }
        // Damage may lose events, but it must not yield more than the four in the seed.
        EXPECT_LE(count, 4U);
        // The result is ignored; the call is made to show that folding whatever was loaded does
        // not crash.
        replay.at(replay.last_frame);
    });
}

}  // namespace
}  // namespace quorlix::presentation
