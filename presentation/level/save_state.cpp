/*
 * Captures a running level into a save and applies one in fixed order: saved fields, then the
 * screen binding, then the entities that binding exposes.
 */
#include "presentation/level/save_state.h"

#include "presentation/level/loaded.h"
#include "presentation/level/screen_binding.h"

namespace quorlix::presentation {

SaveState capture_save(const Loaded& level, int display_level) {
    return systems::capture_save(level.run, display_level);
}

void apply_save(const SaveState& save, Loaded& level) {
    systems::load_saved_fields(save, level.run);
    bind_screen(level, save.header.screen);
    systems::load_bound_entities(save, level.run);
}

}  // namespace quorlix::presentation
