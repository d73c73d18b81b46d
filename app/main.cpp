// The process entry point; start-up itself lives in app/startup.cpp so the
// tests can drive it.
#include "app/startup.h"

int main(int argc, char** argv) {
    return quorlix::app::main_entry(argc, argv);
}
