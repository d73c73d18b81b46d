// make_fixture_game DIR: writes the synthetic game folder into DIR, so that
// the program can be started and played without the real game.
#include <cstdio>
#include <exception>

#include "tests/support/fixture_game.h"

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0') {
        std::fprintf(stderr, "usage: make_fixture_game DIR\n");
        return 2;
    }
    try {
        quorlix::test::write_fixture_game(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_fixture_game: %s\n", e.what());
        return 1;
    }
    std::printf("fixture game written to %s\n", argv[1]);
    return 0;
}
