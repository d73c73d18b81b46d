// Stand-in until the title menu is built. A run that asked for the title
// (`--level 0`) starts its game at level 1 on the first visit; every other
// visit comes after a game, and since there is no title to return to yet,
// it ends the run.
#include "presentation/menus/title_menu.h"

namespace quorlix::presentation {

void run_title_menu(TitleMenuCtx& ctx) {
    static int visits = 0;
    ++visits;
    const bool asked_for_at_start = visits == 1 && ctx.base != nullptr && ctx.base->start_level == 0;
    if (!asked_for_at_start && ctx.quit != nullptr) *ctx.quit = true;
}

}  // namespace quorlix::presentation
