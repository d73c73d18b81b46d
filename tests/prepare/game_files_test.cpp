/*
 * Checks how a game folder is found, how the five files in it are matched and how the executable
 * is loaded, using small files written into temporary folders. detect_game_files turns a folder
 * into a list with a path and the flags present and empty for each entry, and complete() and
 * problems() sum that list up. The tests index the list by position, with FILESB.CUR at 1 and the
 * executable at 4, so its order is part of what they rely on. slurp_file and load_game_executable
 * report failure by an empty vector.
 */
#include "prepare/game_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/lzss_encoder.h"
#include "tests/support/temp_dir.h"

namespace quorlix::prepare {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using test::write_file;

// Three bytes are enough to keep a file from being reported as empty. Callers pass folders that do
// not exist yet, so write_file has to create them.
void write_all(const fs::path& dir, const std::vector<std::string>& names) {
    for (const std::string& n : names) write_file(dir / n, {1, 2, 3});
}

TEST(GameFiles, ReportForOnlyTheVgaArchivesAndAnEmptyFilesA) {
    test::TempDir dir;
    write_all(dir.path(), {"FILESA.VGA", "FILESB.VGA"});
    write_file(dir / "FILESA.CUR", {});
    const GameFiles files = detect_game_files(dir.path());
    EXPECT_FALSE(files.complete());
    // The VGA files get no line, and the empty file is told apart from the absent ones.
    EXPECT_EQ(files.problems(),
              "  FILESA.CUR \xE2\x80\x94 present but zero bytes\n"
              "  FILESB.CUR \xE2\x80\x94 missing or unreadable\n"
              "  TUSKARIO.EXE \xE2\x80\x94 missing or unreadable (TUSK.SQZ also accepted)\n");
}

TEST(GameFiles, MissingFolderReportsEveryFile) {
    const GameFiles files = detect_game_files("/nonexistent/quorlix");
    EXPECT_EQ(files.dir, fs::path("/nonexistent/quorlix"));
    ASSERT_EQ(files.files.size(), 5U);
    for (const GameFileInfo& f : files.files) EXPECT_FALSE(f.present) << f.name;
    // Each problem ends in a line feed, so counting those counts the reported files.
    const std::string report = files.problems();
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 5);
}

TEST(GameFiles, EntryThatCannotBeReadSaysWhatItIs) {
    test::TempDir dir;
    write_all(dir.path(), {"FILESA.CUR", "FILESA.VGA", "FILESB.VGA", "TUSKARIO.EXE"});
    fs::create_directory(dir / "FILESB.CUR");  // opens, but every read fails
    const GameFiles files = detect_game_files(dir.path());
    // The entry was found, so its path is set although present is false. With empty false too, the
    // report cannot call it zero bytes.
    EXPECT_EQ(files.files[1].path, dir / "FILESB.CUR");
    EXPECT_FALSE(files.files[1].present);
    EXPECT_FALSE(files.files[1].empty);
    EXPECT_FALSE(files.complete());
    EXPECT_EQ(files.problems(), "  FILESB.CUR \xE2\x80\x94 a folder, not a file\n");
    EXPECT_TRUE(slurp_file(dir / "FILESB.CUR").empty());
}

TEST(GameFiles, MixedCaseNamesAreMatchedAndKept) {
    test::TempDir dir;
    write_all(dir.path(), {"filesa.cur", "Filesb.Cur", "FILESA.vga", "filesb.VGA", "tuskario.exe"});
    const GameFiles files = detect_game_files(dir.path());
    EXPECT_TRUE(files.complete());
    EXPECT_EQ(files.problems(), "");
    // The spelling on disk must survive: on a case-sensitive file system, opening FILESB.CUR would
    // miss Filesb.Cur.
    EXPECT_EQ(files.files[1].path.filename(), "Filesb.Cur");
    EXPECT_EQ(files.files[4].path.filename(), "tuskario.exe");
}

TEST(GameFiles, NamesDifferingOnlyInCaseResolveToTheFirstListed) {
    test::TempDir dir;
    write_file(dir / "FilesB.cur", {1});
    write_file(dir / "FILESB.CUR", {});
    // Directory order is unspecified, so the expected winner is read from an iteration of the same
    // folder. An exact match in case gets no preference.
    fs::path first;
    for (const fs::directory_entry& e : fs::directory_iterator(dir.path())) {
        if (first.empty()) first = e.path();
    }
    EXPECT_EQ(resolve(dir.path(), "FILESB.CUR"), first);
    // Just one of the two files is empty, so the flag reveals which one was picked.
    EXPECT_EQ(detect_game_files(dir.path()).files[1].empty, first.filename() == "FILESB.CUR");
}

TEST(GameFiles, FolderResolution) {
    test::TempDir dir;
    // A store install keeps the game in Data/Tusk.
    write_all(dir / "store" / "Data" / "Tusk", {"FILESA.CUR"});
    EXPECT_EQ(resolve_game_dir(dir / "store"), dir / "store" / "Data" / "Tusk");
    // Its own FILESA.CUR wins over a DATA/TUSK subfolder.
    write_all(dir / "both", {"filesa.cur"});
    write_all(dir / "both" / "DATA" / "TUSK", {"FILESA.CUR"});
    EXPECT_EQ(resolve_game_dir(dir / "both"), dir / "both");
    // DATA/TUSK without FILESA.CUR is passed over for TUSK.
    write_all(dir / "tusk" / "DATA" / "TUSK", {"FILESB.CUR"});
    write_all(dir / "tusk" / "tusk", {"FILESA.CUR"});
    EXPECT_EQ(resolve_game_dir(dir / "tusk"), dir / "tusk" / "tusk");
    // A file named DATA is not a folder.
    write_all(dir / "file", {"DATA"});
    // With no FILESA.CUR anywhere, the folder comes back as it was given.
    EXPECT_EQ(resolve_game_dir(dir / "file"), dir / "file");
    // A link to a folder counts as a folder.
    write_all(dir / "real", {"FILESA.CUR"});
    fs::create_directories(dir / "linked");
    fs::create_directory_symlink(dir / "real", dir / "linked" / "TUSK");
    // The path through the link is returned, not the folder it leads to.
    EXPECT_EQ(resolve_game_dir(dir / "linked"), dir / "linked" / "TUSK");
}

TEST(GameFiles, PackedExecutableStandsInForTheExe) {
    test::TempDir dir;
    write_all(dir.path(), {"FILESA.CUR", "FILESB.CUR", "FILESA.VGA", "FILESB.VGA"});
    Bytes exe{'M', 'Z'};
    // The pattern repeats every 251 bytes, so output shifted by 256 bytes would not compare equal.
    for (int i = 0; i < 5000; ++i) exe.push_back(static_cast<std::uint8_t>(i % 251));
    write_file(dir / "tusk.sqz", test::sqz_pack(exe));
    const GameFiles files = detect_game_files(dir.path());
    EXPECT_TRUE(files.complete());
    EXPECT_EQ(files.files[4].path.filename(), "tusk.sqz");
    EXPECT_EQ(load_game_executable(dir.path()), exe);

    // Both short inputs must come back as an empty vector, with no partial output.
    write_file(dir / "tusk.sqz", {0x00, 0x10, 0x00, 0x00, 0x00});
    EXPECT_TRUE(load_game_executable(dir.path()).empty());
    write_file(dir / "tusk.sqz", {0x00, 0x10, 0x05, 0x00, 0xFF, 0xFF});
    EXPECT_TRUE(load_game_executable(dir.path()).empty());
}

TEST(GameFiles, EmptyExeIsNotReplacedByTheSqz) {
    test::TempDir dir;
    write_file(dir / "TUSKARIO.EXE", {});
    write_file(dir / "TUSK.SQZ", test::sqz_pack({1, 2, 3}));
    const GameFiles files = detect_game_files(dir.path());
    EXPECT_TRUE(files.files[4].present);
    EXPECT_TRUE(files.files[4].empty);
    // The SQZ unpacks to three bytes, so an empty result proves it was not used: the fallback
    // depends on the EXE being absent, not on its size.
    EXPECT_TRUE(load_game_executable(dir.path()).empty());
}

TEST(GameFiles, SlurpReadsBytesUntranslated) {
    test::TempDir dir;
    // A text-mode read on Windows would turn CR LF into LF and stop at 0x1A.
    const Bytes bytes{'\r', '\n', 0, 0x1A, '\n'};
    write_file(dir / "f", bytes);
    EXPECT_EQ(slurp_file(dir / "f"), bytes);
    EXPECT_TRUE(slurp_file(dir / "absent").empty());
}

}  // namespace
}  // namespace quorlix::prepare
