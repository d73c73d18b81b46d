// A complete synthetic game folder: the four CUR archives holding every member
// the program loads, and an executable whose tables sit where the readers
// look. Everything is made by code from the test encoders, and the same call
// always gives byte-identical files.
//
//   TempDir dir;
//   write_fixture_game(dir.path());          // then run the program on it
//
// make_fixture_game DIR does the same from the command line. The levels come
// from `fixture_world()` (fixture_levels.h); build from a changed world to add
// monsters, food, caves or secret rooms.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/exe_builder.h"
#include "tests/support/fixture_levels.h"

namespace quorlix::test {

struct FixtureMember {
    std::string name;  // as stored in its archive
    Bytes plain;       // the bytes the archive reader gives back (unpacked)
};

struct FixtureArchive {
    std::string name;  // "FILESA.CUR", "FILESB.CUR", "FILESA.VGA" or "FILESB.VGA"
    std::vector<FixtureMember> members;
};

struct FixtureGame {
    std::vector<FixtureArchive> archives;  // in the program's merge order
    ExeTables tables;                      // what the executable holds
    Bytes exe;                             // TUSKARIO.EXE

    // Each file of the folder by name, archives packed and in merge order, then the executable.
    std::vector<std::pair<std::string, Bytes>> files() const;
    // The member of that exact name, or null.
    const FixtureMember* find(const std::string& name) const;
};

FixtureGame build_fixture_game(const WorldPlan& world = fixture_world());

// Writes the five files into `dir`, creating it when needed. Each file is
// written beside its final name and then renamed, so a failed run never
// leaves a half-written game file; throws std::runtime_error on failure.
void write_fixture_game(const std::filesystem::path& dir, const WorldPlan& world = fixture_world());

}  // namespace quorlix::test
