// Stand-in until the menu script driver of levels and fights is built: a
// level sees no script, so it never drives one.
#include "presentation/menus/menu_script_driver.h"

namespace quorlix::presentation {

void MenuScript::load_from_env() {}

bool drive_menu_script(MenuScript& script, ReportFormService*) {
    script.quit = true;
    return true;
}

}  // namespace quorlix::presentation
