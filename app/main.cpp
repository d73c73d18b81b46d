// Stand-in entry point until start-up lands: reports whether the game folder
// named by --game-dir (default ".") holds every file the engine needs.
#include <cstdio>
#include <cstring>
#include <string>

#include "prepare/game_files.h"

int main(int argc, char** argv) {
    std::string dir = ".";
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--game-dir") == 0) dir = argv[i + 1];
    }
    const quorlix::prepare::GameFiles files = quorlix::prepare::detect_game_files(dir);
    std::fputs(files.problems().c_str(), stdout);
    return files.complete() ? 0 : 1;
}
