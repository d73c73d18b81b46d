/*
 * Builds the identification text from the revision macro and this file's compile time.
 */
#include "app/version.h"

#ifndef QUORLIX_REVISION
#define QUORLIX_REVISION "unknown"
#endif

namespace quorlix::app {

std::string build_identification() {
    return std::string("rev ") + QUORLIX_REVISION + ", built " + __DATE__ + " " + __TIME__;
}

}  // namespace quorlix::app
