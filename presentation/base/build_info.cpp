/*
 * Reports facts fixed at compile time: macros from the build and the compiler choose or fill in
 * the strings, and nothing is asked of the running machine. An x86-64 build run under emulation on
 * an arm64 machine still reports x86-64.
 */
#include "presentation/base/build_info.h"

#include <sstream>

#ifndef QUORLIX_REVISION
#define QUORLIX_REVISION "unknown"
#endif

// Set by the build: the optional features found when it was configured,
// separated by "|".
#ifndef QUORLIX_FEATURES
#define QUORLIX_FEATURES ""
#endif

namespace quorlix::presentation {

std::string build_identification() {
    // The date and time are those of this file's own compilation, so rebuilding only other files
    // leaves them unchanged.
    return std::string("rev ") + QUORLIX_REVISION + ", built " + __DATE__ + " " + __TIME__;
}

std::string build_platform() {
#if defined(__APPLE__)
    return "macOS";
#elif defined(__ANDROID__)
    // Tested before Linux, because Android compilers define __linux__ too.
    return "Android";
#elif defined(__linux__)
    return "Linux";
#elif defined(_WIN32)
    return "Windows";
#elif defined(__FreeBSD__)
    return "FreeBSD";
#elif defined(__OpenBSD__)
    return "OpenBSD";
#elif defined(__NetBSD__)
    return "NetBSD";
#else
    return "unknown";
#endif
}

std::string build_architecture() {
#if defined(__x86_64__) || defined(_M_X64)
    return "x86-64";
#elif defined(__aarch64__) || defined(_M_ARM64)
    return "arm64";
#elif defined(__i386__) || defined(_M_IX86)
    return "x86";
#elif defined(__arm__) || defined(_M_ARM)
    return "arm";
#elif defined(__riscv) && __riscv_xlen == 64
    return "riscv64";
#elif defined(__powerpc64__)
    return "ppc64";
#elif defined(__s390x__)
    return "s390x";
#else
    return "";
#endif
}

std::vector<std::string> build_features() {
    std::vector<std::string> features;
    std::istringstream list(QUORLIX_FEATURES);
    std::string feature;
    while (std::getline(list, feature, '|')) {
        // Empty parts are skipped, so "a||b" gives just "a" and "b".
        if (!feature.empty()) features.push_back(feature);
    }
    return features;
}

}  // namespace quorlix::presentation
