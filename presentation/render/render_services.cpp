/*
 * Reports a screenshot that could not be written and sets a flag that nothing here clears, so one
 * failure marks the rest of the session.
 */
#include "presentation/render/render_services.h"

#include "prepare/shown_text.h"
#include "presentation/base/failure.h"

namespace quorlix::presentation {

void RenderServices::shot_written(const char* area, const std::string& path, const ImageSave& saved) {
    if (saved) return;
    report_failure("%s: could not write the screenshot %s: %s\n", area, prepare::shown_path(path).c_str(),
                   prepare::shown_text(saved.error).c_str());
    dev_output_failed = true;
}

}  // namespace quorlix::presentation
