// Input recordings and their replay, in the game's own terms: every change
// of the five gameplay inputs as one JSON line,
//
//   {"time_ms":<frame x 55>,"key":"left|right|up|down|attack","action":"press|release"}
//
// 55 is the nominal tick length in milliseconds, so frame n is time n x 55.
// The reader takes any bytes: a line it cannot use is skipped.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "core/state.h"
#include "prepare/file_write.h"
#include "presentation/base/run_outputs.h"

namespace quorlix::presentation {

inline constexpr std::int64_t kReplayTickMs = 55;
// The most of a replay file that is read: about 1.3 million events, days of
// play, where an hour's recording is well under a megabyte.
inline constexpr std::uint64_t kMaxReplayBytes = 64ULL << 20;

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileClose>;

// A developer's output written line by line over a run (the draw log): it
// goes into a temporary file beside `path` and is moved into place when the
// object goes away, unless a write failed; then the previous file stays.
// bundle: `stage_` is the run's outputs given to `open`; without one the file is moved into place at once
class StreamedOutput {
public:
    StreamedOutput() = default;
    StreamedOutput(StreamedOutput&&) noexcept = default;
    StreamedOutput& operator=(StreamedOutput&& other) noexcept;
    ~StreamedOutput() { finish(); }

    // Why the file cannot be made, or nothing when it was. With `stage`, the
    // finished file is handed to it (the run's outputs, moved into place at
    // the run's end) instead of being moved into place at once.
    std::error_code open(const std::string& path, prepare::StagedFiles* stage = nullptr);
    // Adds `text`; the reason of the first write that fails is kept.
    void write(std::string_view text);
    explicit operator bool() const { return file_ != nullptr; }
    friend bool operator==(const StreamedOutput& output, std::nullptr_t) { return output.file_ == nullptr; }
    // Closes the file and moves it into place (or hands it to the stage);
    // false when nothing was open, or when a write, the close or the move
    // failed (the file is then removed and `error`, when given, says why:
    // the failed write's own reason).
    bool finish(std::error_code* error = nullptr);

private:
    FileHandle file_;
    std::string path_;
    std::string temp_;
    prepare::StagedFiles* stage_ = nullptr;
    int write_error_ = 0;  // errno of the first write that failed
};

// The lines of a replay file that were not events. Lines holding nothing but
// spaces, tabs and '\r' are not event lines and are not counted.
struct SkippedLines {
    std::size_t count = 0;
    std::size_t first_line = 0;       // 1-based; 0 when none was skipped
    std::string_view first_reason{};  // a fixed text, e.g. no "key"
};

struct InputReplay {
    // By frame; within a frame in file order: (key text, pressed).
    std::map<std::int32_t, std::vector<std::pair<std::string, bool>>> events;
    std::int32_t last_frame = 0;
    // What the last load left out, so that a run playing something else than
    // was recorded can say so.
    SkippedLines skipped;

    // True when at least one event was loaded; false when the file cannot be
    // opened or read, is not a regular file or is larger than
    // kMaxReplayBytes (then `*reason`, when given, says which) or holds none
    // (then `*reason` is left empty).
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
// destruction. The trace and the recording are written under temporary names
// beside their targets; on destruction a file whose every write succeeded is
// handed to the session's `RunOutputs` given to `open`, which moves it into
// place when the run ends normally (without one: moved into place at once),
// and a failed one is removed, so the previous file stays. A trace or
// recording that cannot be written is said once on standard error and marked
// in the `RunOutputs` (none: only said); the run goes on.
// bundle: `outputs_` is the session's failure record, given to `open`; runs without one only say failures
struct RunCapture {
    InputReplay replay;
    FileHandle trace;
    InputRecorder recorder;

    RunCapture() = default;
    RunCapture(const RunCapture&) = delete;
    RunCapture& operator=(const RunCapture&) = delete;
    ~RunCapture();

    // False when the replay file could not be read (said on standard error):
    // a scripted run without its inputs would play something else, so the
    // trace and the recording are then not even begun. Lines of the replay
    // that were skipped are said once per `outputs` (without one: at each open).
    bool open(const std::string& replay_path, const std::string& trace_path, const std::string& record_path,
              RunOutputs* outputs = nullptr);
    // Why the first of the trace and the recording that `open` could not
    // make failed (also left in errno where the system has a number for it).
    std::error_code open_error() const { return open_error_; }
    // Right after the tick's trace line: says so when a file's writes failed.
    void check_files();

private:
    RunOutputs* outputs_ = nullptr;
    std::error_code open_error_;
    std::string trace_path_;
    std::string record_path_;
    std::string trace_temp_;  // empty: none, or written in place
    std::string record_temp_;
    bool trace_failed_ = false;
    bool record_failed_ = false;
};

// The raw text of a member's value in one line: no escapes, quotes after the
// colon skipped, cut at the next '"', ',' or '}'. Empty when the member is missing.
std::string_view json_str(std::string_view line, std::string_view name);

}  // namespace quorlix::presentation
