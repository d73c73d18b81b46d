// The process entry point; start-up itself lives in app/startup.cpp so the
// tests can drive it.
#include <csignal>
#include <cstdio>

#include "app/startup.h"
#include "prepare/file_targets.h"

int main(int argc, char** argv) {
    // Before any library opens a descriptor: an output named /dev/stdout or
    // /dev/fd/N must reach what the caller gave, or nothing at all.
    quorlix::prepare::adopt_start_descriptors();
    // Whole lines on standard output, where a --trace /dev/stdout writes too.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
#ifdef SIGPIPE
    // A reader of a --trace or --play-shot pipe that goes away must end that
    // output with our own message, not the whole run without a word: every
    // write then fails with EPIPE and is said where it is checked.
    std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
    // The same for a write past the file-size limit (ulimit -f): it fails
    // with "File too large" and is said like a full disk, instead of killing
    // the game with its temporary file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    return quorlix::app::main_entry(argc, argv);
}
