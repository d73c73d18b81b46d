#include "presentation/input/replay.h"

#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <limits>

#include "prepare/file_read.h"
#include "prepare/file_write.h"
#include "prepare/shown_text.h"
#include "presentation/base/failure.h"
#include "presentation/base/run_outputs.h"

namespace quorlix::presentation {
namespace {

constexpr std::array<const char*, 5> kInputKeys = {"left", "right", "up", "down", "attack"};

bool is_c_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Why a replay line is left out, as the skipped-lines message says it.
constexpr std::string_view kNoKey = "no \"key\"";
constexpr std::string_view kNoAction = "no \"action\"";
constexpr std::string_view kNoTime = "no \"time_ms\"";
constexpr std::string_view kTimeNotWhole = "\"time_ms\" is not a whole number";
constexpr std::string_view kTimeOutOfRange = "\"time_ms\" is out of range";

struct ParsedTime {
    std::int32_t value = 0;
    std::string_view problem;  // empty when `value` holds the time
};

// A whole number as a base-10 conversion reads it: leading white space and a
// sign allowed, at least one digit, then nothing but spaces, tabs and line
// ends, within the 32-bit signed range.
ParsedTime parse_time(std::string_view text) {
    if (text.empty()) return {0, kNoTime};
    std::size_t i = 0;
    while (i < text.size() && is_c_space(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t digits = i;
    std::int64_t value = 0;
    bool too_big = false;
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (!too_big) {
            value = value * 10 + (text[i] - '0');
            too_big = value > kLimit;
        }
    }
    if (i == digits) return {0, kTimeNotWhole};
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return {0, kTimeNotWhole};
    }
    if (negative) value = -value;
    if (too_big || value > std::numeric_limits<std::int32_t>::max()) return {0, kTimeOutOfRange};
    return {static_cast<std::int32_t>(value), {}};
}

// Spaces, tabs and the '\r' of a Windows line end: a line of these holds no event.
bool is_blank(std::string_view line) {
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

std::uint8_t* input_slot(core::FrameInputs& in, std::string_view key) {
    if (key == "left") return &in.left;
    if (key == "right") return &in.right;
    if (key == "up") return &in.up;
    if (key == "down") return &in.down;
    if (key == "attack") return &in.attack;
    return nullptr;
}

// A fresh temporary file beside `path` as a stdio stream, for an output
// written piece by piece; without one, `error` says why and nothing is left.
struct OpenedStream {
    FileHandle file;
    std::string temp;
    std::error_code error;
};

OpenedStream open_streamed(const std::string& path) {
    prepare::StreamedFile streamed = prepare::begin_streamed_file(path);
    if (streamed.fd < 0) return {nullptr, {}, streamed.result.error};
    FileHandle file(::fdopen(streamed.fd, "wb"));
    if (!file) {
        const std::error_code error(errno != 0 ? errno : EIO, std::generic_category());
        ::close(streamed.fd);
        prepare::end_streamed_file(streamed.result.temp, path, false);
        return {nullptr, {}, error};
    }
    // Written where it stands, the stream may have other writers (the
    // program's messages, a second output on the same stream): unbuffered,
    // each line the caller hands over goes out in one write and whole.
    if (streamed.result.temp.empty()) std::setvbuf(file.get(), nullptr, _IONBF, 0);
    return {std::move(file), streamed.result.temp, {}};
}

// For callers that read errno: a failure the system has no number for (a
// pipe nobody reads) comes closest to the one its open would give.
int errno_of(const std::error_code& error) {
    return error.category() == std::generic_category() ? error.value() : ENXIO;
}

}  // namespace

std::string_view json_str(std::string_view line, std::string_view name) {
    std::string quoted;
    quoted.reserve(name.size() + 2);
    quoted += '"';
    quoted += name;
    quoted += '"';
    const std::size_t at = line.find(quoted);
    if (at == std::string_view::npos) return {};
    std::size_t i = line.find(':', at);
    if (i == std::string_view::npos) return {};
    ++i;
    while (i < line.size() && (line[i] == ' ' || line[i] == '"')) ++i;
    const std::size_t end = line.find_first_of("\",}", i);
    return line.substr(i, (end == std::string_view::npos ? line.size() : end) - i);
}

bool InputReplay::load_text(std::string_view text) {
    events.clear();
    last_frame = 0;
    skipped = {};
    std::size_t start = 0;
    std::size_t number = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (is_blank(line)) continue;

        const std::string_view key = json_str(line, "key");
        const std::string_view action = json_str(line, "action");
        const ParsedTime time = parse_time(json_str(line, "time_ms"));
        const std::string_view problem = key.empty() ? kNoKey : action.empty() ? kNoAction : time.problem;
        if (!problem.empty()) {
            if (skipped.count++ == 0) {
                skipped.first_line = number;
                skipped.first_reason = problem;
            }
            continue;
        }

        // Truncates toward zero: -54 ms is frame 0, -55 ms frame -1 (kept,
        // though no tick asks for it).
        const std::int32_t frame = static_cast<std::int32_t>(time.value / kReplayTickMs);
        events[frame].emplace_back(std::string(key), action == "press");
        if (frame > last_frame) last_frame = frame;
    }
    return !events.empty();
}

bool InputReplay::load(const std::string& path, std::string* reason) {
    events.clear();
    last_frame = 0;
    skipped = {};
    if (reason != nullptr) reason->clear();
    const prepare::FileReadResult file = prepare::read_regular_file(path, kMaxReplayBytes);
    if (!file) {
        if (reason != nullptr) *reason = file.reason();
        return false;
    }
    return load_text(std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()));
}

core::FrameInputs InputReplay::at(std::int64_t n) const {
    core::FrameInputs in;
    for (const auto& [frame, list] : events) {
        if (frame > n) break;
        for (const auto& [key, pressed] : list) {
            if (std::uint8_t* slot = input_slot(in, key)) *slot = pressed ? 1 : 0;
        }
    }
    return in;
}

void InputRecorder::record(std::int32_t frame, const core::FrameInputs& inputs) {
    if (!file) return;
    const std::int64_t time = std::int64_t{frame} * kReplayTickMs;
    const std::array<std::uint8_t, 5> now = {
        static_cast<std::uint8_t>(inputs.left != 0),   static_cast<std::uint8_t>(inputs.right != 0),
        static_cast<std::uint8_t>(inputs.up != 0),     static_cast<std::uint8_t>(inputs.down != 0),
        static_cast<std::uint8_t>(inputs.attack != 0),
    };
    for (std::size_t i = 0; i < now.size(); ++i) {
        const bool changed = first ? now[i] != 0 : now[i] != last[i];
        if (changed) {
            if (std::fprintf(file.get(), "{\"time_ms\":%" PRId64 ",\"key\":\"%s\",\"action\":\"%s\"}\n", time,
                             kInputKeys[i], now[i] != 0 ? "press" : "release") < 0 &&
                write_error == 0) {
                write_error = errno;
            }
        }
    }
    last = now;
    first = false;
}

bool RunCapture::open(const std::string& replay_path, const std::string& trace_path,
                      const std::string& record_path, RunOutputs* outputs) {
    outputs_ = outputs;
    open_error_.clear();
    std::string reason;
    const bool loaded = replay_path.empty() || replay.load(replay_path, &reason);
    if (!loaded && !reason.empty()) {
        report_failure("quorlix: cannot read --replay '%s': %s\n", prepare::shown_path(replay_path).c_str(),
                       reason.c_str());
        return false;
    }
    // The run plays on without the skipped lines, which a recorded run may
    // not: say so, once for the whole run, as every level reloads the file.
    if (replay.skipped.count > 0 && (outputs == nullptr || !outputs->replay_skips_said)) {
        report_failure("quorlix: --replay '%s': %zu lines skipped (first: line %zu, %.*s)\n",
                       prepare::shown_path(replay_path).c_str(), replay.skipped.count,
                       replay.skipped.first_line, static_cast<int>(replay.skipped.first_reason.size()),
                       replay.skipped.first_reason.data());
        if (outputs != nullptr) outputs->replay_skips_said = true;
    }
    if (!loaded) {
        report_failure(
            "quorlix: --replay '%s' contained no input events \u2014 nothing to replay.  This file is "
            "likely a --trace capture (game state), not inputs.  Record a replayable session with "
            "--record-inputs <file>, then --replay that file.\n",
            prepare::shown_path(replay_path).c_str());
    }
    // Each file is written under a temporary name and moved into place when
    // the run ends, so a failed run leaves the previous file whole.
    auto begin = [this](const std::string& path, FileHandle& file, std::string& temp) {
        if (path.empty()) return;
        OpenedStream opened = open_streamed(path);
        file = std::move(opened.file);
        temp = std::move(opened.temp);
        if (!open_error_) open_error_ = opened.error;
    };
    begin(trace_path, trace, trace_temp_);
    begin(record_path, recorder.file, record_temp_);
    trace_path_ = trace_path;
    record_path_ = record_path;
    if (open_error_) errno = errno_of(open_error_);
    return true;
}

StreamedOutput& StreamedOutput::operator=(StreamedOutput&& other) noexcept {
    if (this != &other) {
        finish();
        file_ = std::move(other.file_);
        path_ = std::move(other.path_);
        temp_ = std::move(other.temp_);
        stage_ = other.stage_;
        write_error_ = other.write_error_;
    }
    return *this;
}

std::error_code StreamedOutput::open(const std::string& path, prepare::StagedFiles* stage) {
    finish();
    OpenedStream opened = open_streamed(path);
    if (!opened.file) return opened.error;
    file_ = std::move(opened.file);
    path_ = path;
    temp_ = std::move(opened.temp);
    stage_ = stage;
    write_error_ = 0;
    return {};
}

void StreamedOutput::write(std::string_view text) {
    if (!file_) return;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file_.get()) != text.size() && write_error_ == 0)
        write_error_ = errno != 0 ? errno : EIO;
}

bool StreamedOutput::finish(std::error_code* error) {
    if (!file_) return false;
    int failed = write_error_;
    if (failed == 0 && std::ferror(file_.get()) != 0) failed = EIO;
    errno = 0;
    if (std::fflush(file_.get()) != 0 && failed == 0) failed = errno != 0 ? errno : EIO;
    errno = 0;
    if (std::fclose(file_.release()) != 0 && failed == 0) failed = errno != 0 ? errno : EIO;
    const prepare::FileWriteResult moved = prepare::end_streamed_output(temp_, path_, failed == 0, stage_);
    temp_.clear();
    if (failed == 0 && moved) return true;
    if (error != nullptr)
        *error = failed != 0 ? std::error_code(failed, std::generic_category()) : moved.error;
    return false;
}

namespace {

// The first failure of a capture file is said once. The file stays open, so
// that the run, which plays differently while it captures, goes on as it was.
void say_failed(RunOutputs* outputs, const std::string& path, const char* head, int error, bool& said) {
    say_output_failed(outputs, head, path, std::strerror(error));
    said = true;
}

// `error` is the reason the failed write left in errno, or 0 when not known.
void check_file(RunOutputs* outputs, const FileHandle& file, const std::string& path, const char* head,
                int error, bool& said) {
    if (said || !file || std::ferror(file.get()) == 0) return;
    say_failed(outputs, path, head, error != 0 ? error : EIO, said);
}

// Closes the file and moves it into place when every write succeeded;
// otherwise says why once and removes it, leaving the previous file.
void close_file(RunOutputs* outputs, FileHandle& file, const std::string& temp, const std::string& path,
                const char* head, int write_error, bool& said) {
    check_file(outputs, file, path, head, write_error, said);
    if (!file) return;
    errno = 0;
    int error = std::fflush(file.get()) != 0 ? errno : 0;
    if (std::fclose(file.release()) != 0 && error == 0) error = errno;
    if (error != 0 && !said) say_failed(outputs, path, head, error, said);
    const prepare::FileWriteResult moved =
        prepare::end_streamed_output(temp, path, !said, outputs != nullptr ? &outputs->staged : nullptr);
    if (!said && !moved) say_failed(outputs, path, head, moved.error.value(), said);
}

}  // namespace

void RunCapture::check_files() {
    // Called right after the tick's trace line: errno still holds why it failed.
    const int trace_error = errno;
    check_file(outputs_, trace, trace_path_, kTraceFailure, trace_error, trace_failed_);
    check_file(outputs_, recorder.file, record_path_, kRecordingFailure, recorder.write_error,
               record_failed_);
}

RunCapture::~RunCapture() {
    close_file(outputs_, trace, trace_temp_, trace_path_, kTraceFailure, 0, trace_failed_);
    close_file(outputs_, recorder.file, record_temp_, record_path_, kRecordingFailure, recorder.write_error,
               record_failed_);
}

}  // namespace quorlix::presentation
