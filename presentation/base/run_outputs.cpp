#include "presentation/base/run_outputs.h"

#include "prepare/shown_text.h"
#include "presentation/base/failure.h"

namespace quorlix::presentation {

void RunOutputs::reset() {
    write_failed = false;
    shot_taken = false;
    last_pace_ms.reset();
    replay_skips_said = false;
    staged.discard();
}

void RunOutputs::finish(bool ended_on_error) {
    if (ended_on_error) {
        staged.discard();
        return;
    }
    for (const prepare::StagedFailure& failed : staged.commit()) {
        report_failure("game: could not write %s: %s\n", prepare::shown_path(failed.target.string()).c_str(),
                       failed.result.reason().c_str());
        write_failed = true;
    }
}

void play_shot_written(RunOutputs* outputs, const std::string& path, bool ok, const std::string& reason) {
    if (outputs != nullptr) outputs->shot_taken = true;
    if (ok) return;
    report_failure("game: could not write the screenshot %s: %s\n", prepare::shown_path(path).c_str(),
                   prepare::shown_text(reason).c_str());
    if (outputs != nullptr) outputs->write_failed = true;
}

}  // namespace quorlix::presentation
