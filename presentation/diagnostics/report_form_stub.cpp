// Stand-in until the bug-report form is built: it never opens.
#include "presentation/diagnostics/report_form.h"

namespace quorlix::presentation {

ReportFormService::ReportFormService(const MenuModel*) {}

void ReportFormService::seed_() {}

bool ReportFormService::open_menu() {
    open = false;
    return false;
}

void ReportFormService::handle_event(const SDL_Event&) {}

void ReportFormService::inject_text(const std::string&) {}

bool ReportFormService::service_freeze(const FreezeDeps&) {
    return false;
}

}  // namespace quorlix::presentation
