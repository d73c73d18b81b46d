/*
 * Vets the files a run is asked to write before it plays, then settles them when it ends.
 * outputs_can_be_written only checks and prints; during the run, failed writes set write_failed,
 * and success lines wait in placed_lines_ while their files are staged. finish then commits or
 * discards, and prints a waiting line only when its file reached its place.
 */
#include "presentation/base/run_outputs.h"

#include <algorithm>
#include <cstdio>

#include "prepare/shown_text.h"
#include "presentation/base/failure.h"

namespace quorlix::presentation {

void RunOutputs::reset() {
    write_failed = false;
    shot_taken = false;
    last_pace_ms.reset();
    replay_skips_said = false;
    staged.discard();
    placed_lines_.clear();
}

void RunOutputs::finish(bool ended_on_error) {
    // Taken out before the early return, so a run that ended on an error drops its lines unsaid
    // and a second call finds none.
    std::vector<std::pair<std::filesystem::path, std::string>> lines = std::move(placed_lines_);
    placed_lines_.clear();
    if (ended_on_error) {
        staged.discard();
        return;
    }
    std::vector<std::filesystem::path> placed;
    for (const prepare::StagedFailure& failed : staged.commit(&placed)) {
        report_failure("game: could not write %s: %s\n", prepare::shown_path(failed.target.string()).c_str(),
                       failed.result.reason().c_str());
        write_failed = true;
    }
    for (const auto& [target, line] : lines) {
        // A target whose move failed is absent from `placed`, so its success line stays unsaid.
        if (std::find(placed.begin(), placed.end(), target) != placed.end()) std::fputs(line.c_str(), stderr);
    }
}

// Call it after staging the file: with nothing held yet, the line is printed at once, even if the
// run later ends on an error.
void RunOutputs::say_when_placed(const std::filesystem::path& target, std::string line) {
    if (staged.holds(target)) {
        placed_lines_.emplace_back(target, std::move(line));
    } else {
        std::fputs(line.c_str(), stderr);
    }
}

bool outputs_can_be_written(const char* who, std::span<const AskedOutput> outputs) {
    bool can = true;
    std::vector<prepare::NamedOutput> named;
    std::vector<std::string> refused;  // options said already: one file of an option says it for both
    for (const AskedOutput& output : outputs) {
        // Recorded before the check, so a refused output still takes part in the same-file
        // comparison below.
        named.push_back(output.named);
        const std::filesystem::path& path = output.named.path;
        const std::error_code error = prepare::output_target_error(path);
        if (!error) continue;
        can = false;
        // `can` is already false here; only the repeated message is skipped.
        if (std::find(refused.begin(), refused.end(), output.named.option) != refused.end()) continue;
        refused.push_back(output.named.option);
        say_output_failed(nullptr, output.failure_head, path.string(),
                          prepare::write_failure_reason(error, path));
    }
    if (const auto shared = prepare::outputs_sharing_a_file(named)) {
        const prepare::NamedOutput& a = named[shared->first];
        const prepare::NamedOutput& b = named[shared->second];
        report_failure("%s: %s %s and %s %s are the same file: each output needs a file of its own\n", who,
                       a.option.c_str(), prepare::shown_path(a.path.string()).c_str(), b.option.c_str(),
                       prepare::shown_path(b.path.string()).c_str());
        can = false;
    }
    return can;
}

void say_output_failed(RunOutputs* outputs, const char* head, const std::string& path,
                       const std::string& reason) {
    report_failure("%s %s: %s\n", head, prepare::shown_path(path).c_str(),
                   prepare::shown_text(reason).c_str());
    if (outputs != nullptr) outputs->write_failed = true;
}

void play_shot_written(RunOutputs* outputs, const std::string& path, bool ok, const std::string& reason) {
    // Set whatever `ok` says: a picture taken but not written sets both flags.
    if (outputs != nullptr) outputs->shot_taken = true;
    if (!ok) say_output_failed(outputs, kPlayShotFailure, path, reason);
}

}  // namespace quorlix::presentation
