/*
 * Keeps one shared settings object, created on the first call.
 */
#include "presentation/level/smooth_present.h"

namespace quorlix::presentation {

SmoothPresentConfig& smooth_present_config() {
    static SmoothPresentConfig config;
    return config;
}

}  // namespace quorlix::presentation
