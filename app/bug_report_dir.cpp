/*
 * Stores the tilde-expanded folder in the report writer's global; an empty setting leaves it
 * unchanged.
 */
#include "app/bug_report_dir.h"

#include "presentation/diagnostics/bug_report.h"

namespace quorlix::app {

void set_bug_report_dir(const std::string& configured) {
    if (configured.empty()) return;
    presentation::g_bug_report_dir = presentation::expand_tilde(configured);
}

}  // namespace quorlix::app
