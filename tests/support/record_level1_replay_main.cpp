// Records the replay of the synthetic folder's level 1 played from its start
// to its end by the scripted player:
//
//   record_level1_replay GAME_DIR OUT_FILE
//
// The result is checked in as tests/presentation/level/replays/level1_walk.jsonl.
#include <cstdio>
#include <fstream>

#include "tests/presentation/play/level1_walk.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: record_level1_replay GAME_DIR OUT_FILE\n");
        return 2;
    }
    bool completed = false;
    const std::string text = quorlix::presentation::testing::record_level1_walk(argv[1], completed);
    if (!completed) {
        std::fprintf(stderr, "record_level1_replay: the player did not finish level 1 in %s\n", argv[1]);
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "record_level1_replay: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("level 1 replay written to %s\n", argv[2]);
    return 0;
}
