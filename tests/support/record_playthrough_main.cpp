// Plays the synthetic game from level 1 to the win ending in one process
// and either records each level's replay from the scripted players or
// replays them:
//
//   record_playthrough record GAME_DIR REPLAY_DIR
//   record_playthrough replay GAME_DIR REPLAY_DIR TRACE_DIR
//
// Both write each level's trace (levelN.trace.jsonl) and summary.txt, the
// summary the playthrough test compares with, into the last directory named.
// The checked-in replays live in tests/presentation/playthrough/replays.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "enhance/row_pool.h"
#include "tests/presentation/playthrough/playthrough.h"

namespace {

namespace fs = std::filesystem;
using quorlix::presentation::GameOptions;
using namespace quorlix::presentation::testing;

int usage() {
    std::fprintf(stderr,
                 "usage: record_playthrough record GAME_DIR REPLAY_DIR\n"
                 "       record_playthrough replay GAME_DIR REPLAY_DIR TRACE_DIR\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return usage();
    const std::string mode = argv[1];
    const bool record = mode == "record";
    if ((record && argc != 4) || (!record && (mode != "replay" || argc != 5))) return usage();
    const fs::path replays = argv[3];
    const fs::path out = record ? replays : fs::path(argv[4]);
    std::error_code ec;
    fs::create_directories(out, ec);
    if (ec) {
        std::fprintf(stderr, "record_playthrough: cannot make %s: %s\n", out.c_str(), ec.message().c_str());
        return 1;
    }
    const fs::path work = record ? fs::temp_directory_path() / "record_playthrough_traces" : out;
    fs::create_directories(work, ec);

    GameOptions options = playthrough_options(argv[2]);
    quorlix::enhance::set_upscale_threads_switch(
        quorlix::presentation::text_or_null(options.dev.enhance.upscale_threads));
    const Playthrough p = play_through(options, record ? PlayMode::record : PlayMode::replay, replays, work);
    const std::string summary = summary_of(p);
    std::fputs(summary.c_str(), stdout);
    std::ofstream file(out / "summary.txt", std::ios::binary);
    file << summary;
    file.close();
    if (!file) {
        std::fprintf(stderr, "record_playthrough: cannot write %s\n", (out / "summary.txt").c_str());
        return 1;
    }
    if (!p.won) {
        std::fprintf(stderr, "record_playthrough: the game was not won\n");
        return 1;
    }
    return 0;
}
