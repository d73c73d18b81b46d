/*
 * Supplies the default size callback, answering zero by zero for any options.
 */
#include "presentation/level/display.h"

namespace quorlix::presentation {

LogicalDims no_logical_size(const GameOptions&) {
    return {0, 0};
}

}  // namespace quorlix::presentation
