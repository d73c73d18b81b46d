/*
 * Builds small archives in a temporary folder, loads them through GameArchives and checks its two
 * results: the merged member map and the error text. Loading faults show up as text in `errors`,
 * while members that could be read stay available. Archives a test doesn't write add their own
 * messages, so expected error strings depend on the load order FILESA.CUR, FILESB.CUR, FILESA.VGA,
 * FILESB.VGA.
 */
#include "prepare/game_archives.h"

#include <gtest/gtest.h>

#include "prepare/game_files.h"
#include "tests/support/cur_writer.h"
#include "tests/support/temp_dir.h"

namespace quorlix::prepare {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::CurWriter;
using test::write_file;

TEST(GameArchives, FirstArchiveWinsAndMissingArchiveIsReported) {
    test::TempDir dir;
    write_file(dir / "FILESA.CUR", CurWriter().add("SHARED.DUR", {1}).add("A.MAT", {7, 7, 7}).bytes());
    write_file(dir / "FILESA.VGA", CurWriter().add("VGA.PC1", {4, 4}).add("shared.dur", {9}).bytes());
    write_file(dir / "FILESB.VGA",
               CurWriter().add("SHARED.DUR", {2}).add("B.VOC", {5}).add("B.VOC", {6}).add("b.voc", {8}).bytes());
    const GameArchives a(dir.path());
    // The absent file gets the same message as one too short to hold a header.
    EXPECT_EQ(a.errors, "FILESB.CUR: archive too short for data-offset header");
    // FILESA.CUR loads before FILESB.VGA, so {1} is kept over {2}.
    EXPECT_EQ(a.members.at("SHARED.DUR"), Bytes{1});
    EXPECT_EQ(a.members.at("shared.dur"), Bytes{9});  // keys keep their case
    EXPECT_EQ(a.members.at("A.MAT"), (Bytes{7, 7, 7}));
    // The first entry also wins within one archive: {5} stays and {6} is dropped.
    EXPECT_EQ(a.members.at("B.VOC"), Bytes{5});
    EXPECT_EQ(a.members.at("b.voc"), Bytes{8});  // one archive, two keys
    EXPECT_EQ(a.members.size(), 6U);
}

TEST(GameArchives, TruncatedArchiveKeepsTheMembersBeforeTheFault) {
    test::TempDir dir;
    Bytes cut = CurWriter().add("ONE", {1}).add("TWO", {2}).add("THREE", {3}).add("FOUR", {4, 4}).bytes();
    // Removes the second byte of FOUR's data, leaving the three earlier entries whole.
    cut.pop_back();
    write_file(dir / "FILESA.CUR", cut);
    const GameArchives a(dir.path());
    EXPECT_EQ(a.members.size(), 3U);
    EXPECT_EQ(a.errors,
              "FILESA.CUR: archive truncated: data for entry FOUR; "
              "FILESB.CUR: archive too short for data-offset header; "
              "FILESA.VGA: archive too short for data-offset header; "
              "FILESB.VGA: archive too short for data-offset header");
}

TEST(GameArchives, LowerCaseCopyLoadsLikeItsFileCheckSays) {
    test::TempDir dir;
    write_file(dir / "filesa.cur", CurWriter().add("X.DUR", {1}).bytes());
    write_file(dir / "filesb.cur", CurWriter().add("Y.DUR", {2}).bytes());
    write_file(dir / "filesa.vga", CurWriter().add("Z.DUR", {3}).bytes());
    write_file(dir / "Filesb.Vga", CurWriter().add("W.DUR", {4}).bytes());
    // Needed only for complete(), which also looks for the executable; GameArchives reports no
    // error about it in the other tests, where it is absent.
    write_file(dir / "tuskario.exe", {'M', 'Z'});
    ASSERT_TRUE(detect_game_files(dir.path()).complete());
    const GameArchives a(dir.path());
    EXPECT_EQ(a.errors, "");
    EXPECT_EQ(a.members.size(), 4U);
}

TEST(GameArchives, BadPackedMemberIsReportedWithItsArchive) {
    test::TempDir dir;
    // add_stored supplies the packed bytes directly; three are too few for the size header, so
    // unpacking fails.
    write_file(dir / "FILESA.CUR", CurWriter().add("OK.DUR", {1}).add_stored("BAD.PC1", {0, 0, 1}).bytes());
    const GameArchives a(dir.path());
    EXPECT_EQ(a.members.count("OK.DUR"), 1U);
    // The 62 characters end just inside the next archive's message, which shows that loading went
    // on after the bad member.
    EXPECT_EQ(a.errors.substr(0, 62), "FILESA.CUR: data too short to contain LZSS size header; FILESB");
}

}  // namespace
}  // namespace quorlix::prepare
