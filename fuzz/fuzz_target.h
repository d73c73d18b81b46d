// One reader of outside bytes per target. The same body is built two ways:
// as a libFuzzer entry point (scripts/fuzz, clang) and, under the usual
// compiler, into the test suite, which replays every saved regression input.
//
// A body feeds the input to its reader and catches only that reader's
// documented errors; anything else escaping, a crash or a sanitizer report is
// a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace quorlix::fuzz {

using FuzzBody = void (*)(const std::uint8_t* data, std::size_t size);

// Every target linked into this program, by name.
std::map<std::string, FuzzBody>& fuzz_targets();

struct FuzzRegistration {
    FuzzRegistration(const char* name, FuzzBody body) { fuzz_targets()[name] = body; }
};

}  // namespace quorlix::fuzz

#ifdef QUORLIX_LIBFUZZER
#define QUORLIX_FUZZ_ENTRY(name)                                                          \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { \
        name##_fuzz_body(data, size);                                                   \
        return 0;                                                                       \
    }
#else
#define QUORLIX_FUZZ_ENTRY(name) \
    static const ::quorlix::fuzz::FuzzRegistration name##_fuzz_registration(#name, &name##_fuzz_body);
#endif

#define QUORLIX_FUZZ_TARGET(name)                                                    \
    static void name##_fuzz_body(const std::uint8_t* data, std::size_t size);      \
    QUORLIX_FUZZ_ENTRY(name)                                                        \
    static void name##_fuzz_body(const std::uint8_t* data, std::size_t size)
