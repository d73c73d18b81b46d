/*
 * Keeps the target map in a function-local static, so registrations made during static
 * initialisation find it constructed whatever the link order.
 */
#include "fuzz/fuzz_target.h"

namespace quorlix::fuzz {

std::map<std::string, FuzzBody>& fuzz_targets() {
    static std::map<std::string, FuzzBody> targets;
    return targets;
}

}  // namespace quorlix::fuzz
