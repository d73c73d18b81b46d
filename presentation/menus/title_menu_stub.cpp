// Stand-in until the title menu is built: the first visit of a run starts the
// game at the start level (1), and since there is no title to return to, a
// later visit (after a game over or the win ending) ends the run.
#include "presentation/menus/title_menu.h"

namespace quorlix::presentation {

void run_title_menu(TitleMenuCtx& ctx) {
    static bool visited = false;
    if (visited && ctx.quit != nullptr) *ctx.quit = true;
    visited = true;
}

}  // namespace quorlix::presentation
