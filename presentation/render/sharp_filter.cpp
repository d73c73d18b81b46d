#include "presentation/render/sharp_filter.h"

namespace quorlix::presentation {

SharpFilterState& sharp_filter() {
    static SharpFilterState state;
    return state;
}

}  // namespace quorlix::presentation
