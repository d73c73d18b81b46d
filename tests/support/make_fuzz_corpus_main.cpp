// make_fuzz_corpus DIR: writes the fuzzers' seed inputs to DIR/<target>/.
#include <cstdio>
#include <exception>
#include <string>

#include "tests/support/fuzz_seeds.h"
#include "tests/support/temp_dir.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_corpus DIR\n");
        return 2;
    }
    try {
        for (const auto& [target, inputs] : quorlix::test::fuzz_seeds()) {
            int n = 0;
            for (const auto& input : inputs) {
                // Numbering restarts for each target, giving DIR/lzss/seed_0, DIR/lzss/seed_1 and
                // then DIR/mat/seed_0. If a write throws, the loop ends with exit code 1, and main
                // does not remove the seeds written before it.
                quorlix::test::write_file(std::filesystem::path(argv[1]) / target / ("seed_" + std::to_string(n++)), input);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_fuzz_corpus: %s\n", e.what());
        return 1;
    }
    return 0;
}
