#include <stdexcept>

#include "formats/voc.h"
#include "fuzz/fuzz_target.h"

// The reader's documented failure is a std::runtime_error whose message
// starts "voc: "; anything else escaping is a finding.
QUORLIX_FUZZ_TARGET(voc) {
    try {
        quorlix::formats::parse_voc(quorlix::formats::Bytes(data, data + size));
    } catch (const std::runtime_error& e) {
        if (std::string(e.what()).rfind("voc: ", 0) != 0) throw;
    }
}
