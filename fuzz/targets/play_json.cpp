#include <string_view>

#include "app/config_file.h"
#include "fuzz/fuzz_target.h"

// The tolerant reader never fails; what it reads must also survive a write
// and a second read unchanged.
QUORLIX_FUZZ_TARGET(play_json) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto map = quorlix::app::parse_config_text(text);
    const auto again = quorlix::app::parse_config_text(quorlix::app::format_config_text(map));
    if (again != map) __builtin_trap();
}
