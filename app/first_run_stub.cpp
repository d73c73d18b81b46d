// Stand-in until the first-run dialog is part of the build: it answers as a
// cancelled dialog does.
#include "app/first_run.h"

namespace quorlix::app {

std::optional<std::string> first_run_dialog(const std::string&, const std::string&, std::string*,
                                            const std::string&) {
    return std::nullopt;
}

}  // namespace quorlix::app
