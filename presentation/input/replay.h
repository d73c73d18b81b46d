// Input recordings and their replay, in the game's own terms: every change
// of the five gameplay inputs as one JSON line,
//
//   {"time_ms":<frame x 55>,"key":"left|right|up|down|attack","action":"press|release"}
//
// 55 is the nominal tick length in milliseconds, so frame n is time n x 55.
// The reader takes any bytes: a line it cannot use is skipped.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/state.h"
#include "presentation/base/run_outputs.h"

namespace quorlix::presentation {

inline constexpr std::int64_t kReplayTickMs = 55;

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileClose>;

struct InputReplay {
    // By frame; within a frame in file order: (key text, pressed).
    std::map<std::int32_t, std::vector<std::pair<std::string, bool>>> events;
    std::int32_t last_frame = 0;

    // True when at least one event was loaded; false when the file cannot be
    // opened or read (then `*reason`, when given, gets the system's reason)
    // or holds none (then `*reason` is left empty).
    bool load(const std::string& path, std::string* reason = nullptr);
    // The same over text already in memory (what a fuzz harness feeds).
    bool load_text(std::string_view text);
    // The inputs after every event up to and including frame n.
    core::FrameInputs at(std::int64_t n) const;
    bool active() const { return !events.empty(); }
};

struct InputRecorder {
    FileHandle file;
    bool first = true;
    std::array<std::uint8_t, 5> last{};  // left, right, up, down, attack as last written
    int write_error = 0;                 // errno of the first line that could not be written

    // Writes a line for every input that changed since the last call (on the
    // first call, for every input held).
    void record(std::int32_t frame, const core::FrameInputs& inputs);
};

// One level run's replay, trace file and recording; closing happens on
// destruction. A trace or recording that cannot be written is said once on
// standard error and marked in the session's `RunOutputs` given to `open`
// (none: only said); the run goes on.
struct RunCapture {
    InputReplay replay;
    FileHandle trace;
    InputRecorder recorder;

    RunCapture() = default;
    RunCapture(const RunCapture&) = delete;
    RunCapture& operator=(const RunCapture&) = delete;
    ~RunCapture();

    void open(const std::string& replay_path, const std::string& trace_path, const std::string& record_path,
              RunOutputs* outputs = nullptr);
    // Right after the tick's trace line: says so when a file's writes failed.
    void check_files();

private:
    RunOutputs* outputs_ = nullptr;
    std::string trace_path_;
    std::string record_path_;
    bool trace_failed_ = false;
    bool record_failed_ = false;
};

// The raw text of a member's value in one line: no escapes, quotes after the
// colon skipped, cut at the next '"', ',' or '}'. Empty when the member is missing.
std::string_view json_str(std::string_view line, std::string_view name);

}  // namespace quorlix::presentation
