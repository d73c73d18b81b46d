// The program's version and the text that tells which build is running.
#pragma once

#include "presentation/base/build_info.h"

namespace quorlix::app {

using presentation::build_identification;
using presentation::kVersion;

}  // namespace quorlix::app
