// Hands the configured bug-report folder to the report writer.
#pragma once

#include <string>

namespace quorlix::app {

// `configured` is the non-empty "bug_report_dir" setting as the player wrote it.
void set_bug_report_dir(const std::string& configured);

}  // namespace quorlix::app
