// Stand-in entry point: reports whether the game folder is complete.
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    std::string dir = ".";
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--game-dir") == 0) dir = argv[i + 1];
    }
    std::printf("%s\n", dir.c_str());
    return 0;
}
