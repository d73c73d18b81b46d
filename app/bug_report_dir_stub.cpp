// Stand-in until the bug-report writer is part of the build: there is no
// report folder to set yet.
#include "app/bug_report_dir.h"

namespace quorlix::app {

void set_bug_report_dir(const std::string&) {}

}  // namespace quorlix::app
