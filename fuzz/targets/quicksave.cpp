#include "presentation/level/quicksave.h"

#include <algorithm>

#include "fuzz/fuzz_target.h"

// The quicksave reader refuses or accepts, never more; what it accepts must
// write back to the very bytes it read and read back to the same state.
QUORLIX_FUZZ_TARGET(quicksave) {
    const auto save = quorlix::presentation::deserialize(quorlix::formats::ByteSpan(data, size));
    if (!save) return;
    const auto bytes = quorlix::presentation::serialize(*save);
    if (bytes.size() > size || !std::equal(bytes.begin(), bytes.end(), data)) __builtin_trap();
    const auto again = quorlix::presentation::deserialize(bytes);
    if (!again || !(*again == *save)) __builtin_trap();
}
