/*
 * Tests the quicksave format and the writer that puts it on disk. States built by sample_save go
 * through serialize and deserialize, or through save_to_file and load_from_file, and must come
 * back equal or be refused. The byte-level tests look at fixed offsets or damage a good file in
 * one place; the file tests swap the writer's steps for logging or failing ones and then check
 * what the folder holds. They share one rule: a save that is refused, fails or is killed leaves a
 * whole state under the real name. Each file test has its own temporary folder, so the tests do
 * not depend on each other's order.
 */
#include "presentation/level/quicksave.h"

#include <gtest/gtest.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "prepare/game_files.h"
#include "presentation/level/save_check.h"
#include "tests/support/byte_writer.h"
#include "tests/support/device_node.h"
#include "tests/support/temp_dir.h"

namespace quorlix::presentation {
namespace {

namespace fs = std::filesystem;

// Spreads one small seed over the fields so that swapped or dropped fields show up as a
// difference. Seed 3 gives state 3, sprite 43, mirror 1, respawns 0, dir 1, anim 3, speed -3 and
// flags 0x83. The remainders and masks keep flag-like fields at 0 or 1, which the field checks
// demand, and the negated speed tests that the sign survives.
EntitySnapshot snapshot(std::uint32_t type, std::int32_t x, std::int32_t y, std::int32_t seed) {
    EntitySnapshot s;
    s.type = type;
    s.x = x;
    s.y = y;
    s.state = seed % 7;
    s.sprite = 40 + seed;
    s.mirror = seed & 1;
    s.active = 1;
    s.visible = 1;
    s.start_state = 2;
    s.respawns = seed % 3;
    s.dir = (seed >> 1) & 1;
    s.anim = seed % 8;
    s.hits = seed;
    s.speed = -seed;
    s.carry_y = y + 18;
    s.counter = seed * 3;
    s.flags = 0x80 | seed;
    s.carrying = 1;
    s.throw_request = 2;
    s.track_y = y - 5;
    s.extra4 = 3;
    s.extra5 = 7;
    s.depth = 45;
    s.carry_x = x - 12;
    s.lift = 10;
    return s;
}

// A valid state with every header field set to something other than its default.
SaveState sample_save(int stored_screens = 3, int per_screen = 4) {
    // The values have to stay inside the limits that the field checks enforce, or each test that
    // starts from this state would fail at its first save. Negative positions such as glider_x -30
    // are there to exercise signed words.
    core::SystemsState s;
    s.x = 123;
    s.y = 77;
    s.walk_frame = 4;
    s.sprite = 12;
    s.lives = 5;
    s.descent_request = 1;
    s.filler_77[1] = 0xAB;  // filler bytes travel byte for byte
    s.safe_cave = 3;
    // Internal level 5 belongs with the display level 3 passed to capture_header below. The reader
    // refuses a pair that does not match, so the two numbers must be changed together.
    s.level = 5;
    s.screen = 104;
    s.frame_counter = 4321;
    s.timer = 61;
    s.timer_flash = 12;
    s.in_cave = 1;
    s.cave_id = 4;
    s.cave_return_screen = 7;
    s.cave_return_x = 200;
    s.cave_return_y = 130;
    s.secret_id = -1;
    s.gliding = 1;
    s.glider_x = -30;
    s.glider_y = -100;
    s.has_axe = 1;
    s.score = 987654;
    s.next_life_score = 990000;
    s.food = 33;
    s.bomb_active = 1;
    s.light_cycle = 21;
    s.fireball_dir = 2;
    s.fireball_x = 150;
    s.fireball_y = 60;
    s.hazard_dir = 1;
    s.hazard_x = 313;
    s.hazard_y = 40;
    s.lost_glider = 1;
    s.lost_glider_x = 90;
    s.lost_glider_y = -20;
    s.intro_countdown = 3;
    s.monsters_cleared = 0;
    s.level_done = 1;
    SaveState save;
    save.header = capture_header(s, 3);
    // The top bit is set, so a reader or writer that treated this word as signed, or cut it short,
    // would not give the same value back.
    save.header.rng_state = 0xDEADBEEF;
    for (int i = 0; i < 5; ++i) save.current.push_back(snapshot(10 + i, 20 * i, 100 + i, i));
    for (int k = 0; k < stored_screens; ++k) {
        // The keys run 0, 1, 1002, 1003 and so on, so both small and large keys are stored. The
        // default of three screens gives 0, 1 and 1002.
        ScreenEntities screen{k < 2 ? k : 1000 + k, {}};
        for (int i = 0; i < per_screen; ++i) screen.snapshots.push_back(snapshot(6, i, k, k + i));
        save.stored.push_back(screen);
    }
    // With three stored screens or fewer no stored key equals 1003, and the state still counts as
    // valid: the store key does not have to name a stored screen.
    save.store_key = 1003;
    return save;
}

// Reads a little-endian word as signed, so that fields such as the secret id of -1 can be compared
// directly.
std::int32_t i32_at(const formats::Bytes& b, std::size_t at) {
    return static_cast<std::int32_t>(formats::ByteView(b).u32le(at));
}

// Pins the layout by absolute offset, which a round trip cannot do: a writer and reader that moved
// a field together would still agree. The order is 16 bytes of prologue, the player block up to
// 168, single words up to 336, the bound screen's snapshots of 100 bytes each, and then the stored
// screens and the store key.
TEST(Quicksave, BytesFollowTheFileLayout) {
    const SaveState save = sample_save(2, 1);
    const formats::Bytes b = serialize(save);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "QRSV");
    EXPECT_EQ(i32_at(b, 4), 3);
    EXPECT_EQ(i32_at(b, 8), 3);
    EXPECT_EQ(formats::ByteView(b).u32le(12), 0xDEADBEEFU);
    EXPECT_EQ(i32_at(b, 16 + 0), 123);  // player x
    EXPECT_EQ(i32_at(b, 16 + 36), 4);   // walk frame
    EXPECT_EQ(b[16 + 76], 1);           // descent request
    EXPECT_EQ(b[16 + 78], 0xAB);        // filler
    EXPECT_EQ(i32_at(b, 16 + 116), 5);  // lives
    EXPECT_EQ(i32_at(b, 16 + 132), 3);  // safe cave
    EXPECT_EQ(i32_at(b, 168), 104);
    EXPECT_EQ(i32_at(b, 172), 0);  // no counterpart in the state
    EXPECT_EQ(i32_at(b, 176), 4321);
    EXPECT_EQ(i32_at(b, 184), 12);
    EXPECT_EQ(i32_at(b, 192), 4);
    EXPECT_EQ(i32_at(b, 200), 200);
    EXPECT_EQ(i32_at(b, 212), -1);
    // Gliding is written twice, at 228 and 232, and a file in which the two words differ is
    // refused.
    EXPECT_EQ(i32_at(b, 228), 1);
    EXPECT_EQ(i32_at(b, 232), 1);
    EXPECT_EQ(i32_at(b, 236), -30);
    EXPECT_EQ(i32_at(b, 248), 987654);
    // The score takes eight bytes, low word first, so its high word at 252 is 0 for a score of
    // 987654.
    EXPECT_EQ(i32_at(b, 252), 0);
    EXPECT_EQ(i32_at(b, 256), 990000);
    EXPECT_EQ(i32_at(b, 272), 21);
    EXPECT_EQ(i32_at(b, 280), 150);
    EXPECT_EQ(i32_at(b, 288), 1);
    EXPECT_EQ(i32_at(b, 300), 1);
    EXPECT_EQ(i32_at(b, 304), 90);
    EXPECT_EQ(i32_at(b, 312), 3);
    EXPECT_EQ(i32_at(b, 316), 0);
    EXPECT_EQ(i32_at(b, 320), 1);
    EXPECT_EQ(i32_at(b, 324), 5);
    // The word at 328 holds the length of the header before it, which is why its value equals its
    // own offset. The word after it counts the bound screen's snapshots.
    EXPECT_EQ(i32_at(b, 328), 328);
    EXPECT_EQ(i32_at(b, 332), 5);
    // The second snapshot of the bound screen.
    const std::size_t e = 336 + 100;
    EXPECT_EQ(i32_at(b, e + 0), 11);
    EXPECT_EQ(i32_at(b, e + 4), 20);
    EXPECT_EQ(i32_at(b, e + 20), 1);   // mirror
    EXPECT_EQ(i32_at(b, e + 44), 1);   // animation step
    EXPECT_EQ(i32_at(b, e + 52), -1);  // speed
    EXPECT_EQ(i32_at(b, e + 96), 10);  // lift
    // The stored screens begin after the five bound snapshots, at 336 + 500 = 836. Each one is a
    // key, a count and that many snapshots, here 8 + 100 bytes.
    const std::size_t m = 336 + 5 * 100;
    EXPECT_EQ(i32_at(b, m), 2);
    EXPECT_EQ(i32_at(b, m + 4), 0);         // first stored key
    EXPECT_EQ(i32_at(b, m + 8), 1);         // its count
    EXPECT_EQ(i32_at(b, m + 12 + 100), 1);  // second key
    EXPECT_EQ(i32_at(b, m + 12 + 100 + 8 + 100), 1003);
    // The store key is the last word. The sizes add up to 836 + 4 + 2 * 108 + 4 = 1060 bytes, with
    // nothing after it.
    EXPECT_EQ(b.size(), m + 12 + 100 + 8 + 100 + 4);
}

TEST(Quicksave, WrittenFileReadsBackEqual) {
    test::TempDir dir;
    // The folder "saves" does not exist yet in the fresh temporary folder, so the save has to
    // create it.
    const std::string path = (dir / "saves" / "quicksave.sav").string();
    const SaveState save = sample_save();
    const Result<> written = save_to_file(save, path);
    ASSERT_TRUE(written) << written.reason();
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    const auto back = load_from_file(path);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, save);
    // Compares raw bytes as well as states, so a difference that the equality operator does not
    // look at would still be noticed.
    EXPECT_EQ(serialize(*back), prepare::slurp_file(path));
}

TEST(Quicksave, TrailingBytesAreIgnoredButTheLastByteIsNeeded) {
    formats::Bytes b = serialize(sample_save());
    const auto full = deserialize(b);
    ASSERT_TRUE(full.has_value());
    formats::Bytes longer = b;
    longer.insert(longer.end(), {1, 2, 3, 4, 5});
    EXPECT_EQ(deserialize(longer), full);
    // The last byte belongs to the store key, so even a file with all its snapshots intact is
    // refused when that word is incomplete.
    b.pop_back();
    EXPECT_FALSE(deserialize(b).has_value());
    // The cuts fall around the end of the header: 328 ends just before the length word, 331 inside
    // it, 335 one byte short of the snapshot count, and 400 in the middle of the first snapshot,
    // which covers 336 to 435.
    for (std::size_t cut : {0UL, 100UL, 327UL, 328UL, 331UL, 335UL, 400UL}) {
        EXPECT_FALSE(deserialize(formats::ByteSpan(b.data(), cut)).has_value()) << cut;
    }
}

// One change to a good file. Rows in the table leave accepted at false unless the value lies on
// the allowed side of a limit.
struct Patch {
    const char* what;
    std::size_t at;  // offset into the file
    std::int64_t value;
    // Most fields are four bytes wide; the two scores need 8, so that a value like -1 fills the
    // high word too instead of reading as 4294967295.
    int width = 4;
    bool accepted = false;
};

// Takes the bytes by value, so the caller's good file stays as it was and patches do not pile up.
// The value is written lowest byte first: 40000, or 0x9C40, becomes 40 9C 00 00. An offset past
// the end makes at() throw instead of growing the file.
formats::Bytes patched(formats::Bytes b, const Patch& p) {
    for (int i = 0; i < p.width; ++i) {
        b.at(p.at + static_cast<std::size_t>(i)) =
            static_cast<std::uint8_t>(static_cast<std::uint64_t>(p.value) >> (8 * i));
    }
    return b;
}

TEST(Quicksave, FieldChecksRefuseDamagedFilesAndSaveRefusesTheSame) {
    const formats::Bytes good = serialize(sample_save(2, 1));
    const std::size_t e0 = 336;  // first snapshot of the bound screen
    const std::size_t m = 336 + 5 * 100;
    // Several rows come in pairs that fix a limit from both sides: screen 2999 is read and 3000
    // refused, walk frame 5 is read and 6 refused, entity type 39 is read and 40 refused. When a
    // limit moves, both rows of its pair must move with it.
    const Patch patches[] = {
        {"magic", 0, 0x56535251 + 1},
        {"version 2", 4, 2},
        {"header length", 328, 329},
        {"display level 0", 8, 0},
        {"display level 8", 8, 8},
        {"internal level 0", 324, 0},
        {"internal level 8", 324, 8},
        {"level not the display level's", 324, 3},
        {"screen 3000", 168, 3000},
        {"screen -1", 168, -1},
        {"screen 2999", 168, 2999, 4, true},
        {"negative score", 248, -1, 8},
        {"score 2^31", 248, std::int64_t{1} << 31, 8},
        {"score 2^31 - 1", 248, (std::int64_t{1} << 31) - 1, 8, true},
        {"next life score 2^31", 256, std::int64_t{1} << 31, 8},
        {"player x past 16 bits", 16, 40000},
        {"player x at the 16-bit edge", 16, -32768, 4, true},
        {"safe y past 16 bits", 16 + 124, -32769},
        {"walk frame 6", 16 + 36, 6},
        {"walk frame -1", 16 + 36, -1},
        {"walk frame 5", 16 + 36, 5, 4, true},
        {"huge energy", 16 + 92, 0x7FFFFFF0},
        {"cave number 53", 192, 53},
        {"light cycle 32", 272, 32},
        {"fireball direction 3", 276, 3},
        {"gliding words differ", 232, 0},
        {"flag of 2", 320, 2},
        {"entity type 0", e0, 0},
        {"entity type 40", e0, 40},
        {"entity type 39", e0, 39, 4, true},
        {"entity x past 16 bits", e0 + 4, 1 << 20},
        {"entity sprite past 16 bits", e0 + 16, -40000},
        {"entity animation step past 16 bits", e0 + 44, 70000},
        {"entity active 2", e0 + 24, 2},
        {"entity visible 256", e0 + 28, 256},
        {"stored entity type 0", m + 12, 0},
        {"bound count past the end", 332, 6},
        {"bound count 2^32 - 1", 332, 0xFFFFFFFF},
        {"stored count past the end", m + 8, 2},
        {"stored count 2^32 - 1", m + 8, 0xFFFFFFFF},
        {"stored screens 4097", m, 4097},
    };
    for (const Patch& p : patches) {
        SCOPED_TRACE(p.what);
        const formats::Bytes bad = patched(good, p);
        // The reason is passed as the failure message, so a row that is refused unexpectedly says
        // why. A refusal without a reason fails the test as well.
        std::string why;
        const auto read = deserialize(bad, &why);
        EXPECT_EQ(read.has_value(), p.accepted) << why;
        if (!p.accepted) {
            EXPECT_FALSE(why.empty());
        }
    }
    // Display level 4 does play internal level 4, but that is a boss fight.
    const formats::Bytes boss = patched(patched(good, {"display", 8, 4}), {"level", 324, 4});
    std::string why;
    EXPECT_FALSE(deserialize(boss, &why).has_value());
    EXPECT_NE(why.find("boss"), std::string::npos) << why;
}

TEST(Quicksave, StoredScreenLimitIsInclusive) {
    // The screens are empty, so the count alone decides. The bytes come straight from serialize,
    // which lets the reader's limit be tested apart from save_state_problem.
    for (int m : {4096, 4097}) {
        SaveState save = sample_save(0);
        for (int k = 0; k < m; ++k) save.stored.push_back({k, {}});
        EXPECT_EQ(save_state_problem(save).has_value(), m > 4096);
        formats::Bytes b = serialize(save);
        EXPECT_EQ(deserialize(b).has_value(), m == 4096) << m;
    }
}

TEST(Quicksave, SaveRefusesWhatLoadWouldRefuseAndKeepsTheOldFile) {
    test::TempDir dir;
    const std::string path = (dir / "quicksave.sav").string();
    const SaveState old = sample_save();
    ASSERT_TRUE(save_to_file(old, path));
    const auto before = prepare::slurp_file(path);

    // Each bad state starts again from a valid sample, so just the field changed here can cause
    // the refusal: a score one past the limit, a position past 16 bits, and a boss level with both
    // level numbers set to 2.
    SaveState bad = sample_save();
    bad.header.score = std::int64_t{1} << 31;
    const Result<> refused = save_to_file(bad, path);
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.reason().find("score"), std::string::npos) << refused.reason();
    bad = sample_save();
    bad.current[1].x = 50000;
    EXPECT_FALSE(save_to_file(bad, path));
    bad = sample_save();
    bad.header.display_level = 2;  // a boss fight
    bad.header.level = 2;
    EXPECT_FALSE(save_to_file(bad, path));
    // Compared byte for byte after all three refusals: none of them may have touched the file that
    // was there.
    EXPECT_EQ(prepare::slurp_file(path), before);
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

// Step doubles that log each call and can fail one named step, as the
// system would: with errno set.
struct StepLog {
    // The lambdas made by steps() keep a pointer to this object, so it must outlive the steps.
    // After a save, calls holds the step names in the order in which they ran.
    std::vector<std::string> calls;
    std::string fail;

    // Temporary names vary from save to save, so a name that fits the writer's pattern is logged
    // as TEMP. Other names are logged as they are, which lets the expected lists be fixed strings.
    std::string name_of(const std::string& p) const {
        const std::string name = fs::path(p).filename().string();
        return prepare::is_temporary_file_name(name, "quicksave.sav") ? "TEMP" : name;
    }
    prepare::FileWriteSteps steps() {
        const prepare::FileWriteSteps real = prepare::default_file_write_steps();
        prepare::FileWriteSteps s;
        // Sets errno before reporting the failure, because save_to_file takes its reason from
        // there; the tests compare it with the text for ENOSPC.
        auto failing = [this](const char* step) {
            if (fail != step) return false;
            errno = ENOSPC;
            return true;
        };
        s.create = [this, real, failing](const std::string& p) {
            calls.push_back("create " + name_of(p));
            return failing("create") ? -1 : real.create(p);
        };
        s.write = [this, real, failing](int fd, std::span<const std::uint8_t> b) {
            calls.push_back("write");
            // A chosen failure stops before the real call, so nothing is written to the temporary
            // file in that case.
            return !failing("write") && real.write(fd, b);
        };
        s.sync = [this, real, failing](int fd) {
            calls.push_back("sync");
            return !failing("sync") && real.sync(fd);
        };
        s.close = [this, real, failing](int fd) {
            calls.push_back("close");
            // The real close runs even when this step is to fail, otherwise the descriptor would
            // leak. It also comes before failing(), so it cannot overwrite the errno set there.
            const bool ok = real.close(fd);
            return !failing("close") && ok;
        };
        s.rename = [this, real, failing](const std::string& a, const std::string& b) {
            calls.push_back("rename " + name_of(a) + " " + name_of(b));
            return !failing("rename") && real.rename(a, b);
        };
        // Logged but not affected by fail: no case here makes the folder sync go wrong.
        s.sync_folder = [this, real](const std::string& folder) {
            calls.push_back("sync folder");
            return real.sync_folder(folder);
        };
        return s;
    }
};

// Lists files, folders and links alike. The iterator gives entries in no fixed order, so the names
// are sorted before they are compared.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A state too large for any load to accept is not written, and a saves
// folder that cannot be made is named with its own reason, not with the
// missing file's.
TEST(Quicksave, SaveRefusesAnOversizedStateAndNamesTheFolderFailure) {
    test::TempDir dir;
    const std::string path = (dir / "quicksave.sav").string();
    ASSERT_TRUE(save_to_file(sample_save(), path));
    const auto before = prepare::slurp_file(path);
    // With 100 bytes for a snapshot and a limit of 16777216 this is 167772 snapshots, or 16777200
    // bytes. They alone just fit; the header and the bound screen push the file over the limit.
    const std::size_t too_many = kMaxQuicksaveBytes / kSnapshotSize;
    SaveState big = sample_save(1, 1);
    big.stored[0].snapshots.assign(too_many, big.stored[0].snapshots[0]);
    // The field checks must find nothing wrong, so that the refusal below can come from the size
    // alone.
    ASSERT_FALSE(save_state_problem(big).has_value());
    const Result<> refused = save_to_file(big, path);
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.reason().find("above the 16777216"), std::string::npos) << refused.reason();
    EXPECT_EQ(prepare::slurp_file(path), before);

    // The saves folder is a link to a folder that is not there.
    const fs::path saves = dir / "saves";
    fs::create_symlink(dir / "gone" / "saves", saves);
    // The same folder creation is tried here first, and its error text becomes the expected
    // reason, so no system-specific message is written into the test.
    std::error_code why;
    fs::create_directories(saves, why);
    ASSERT_TRUE(why);
    const Result<> failed = save_to_file(sample_save(), (saves / "quicksave.sav").string());
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.reason(), why.message());
    EXPECT_FALSE(fs::exists(dir / "gone"));
}

TEST(Quicksave, WritesAFreshTemporaryFileSyncsClosesAndRenamesCheckingEachStep) {
    test::TempDir dir;
    const std::string path = (dir / "quicksave.sav").string();
    const SaveState old = sample_save(1);
    ASSERT_TRUE(save_to_file(old, path));
    const SaveState next = sample_save(3);

    StepLog ok;
    ASSERT_TRUE(save_to_file(next, path, ok.steps()));
    EXPECT_EQ(ok.calls, (std::vector<std::string>{"create TEMP", "write", "sync", "close",
                                                  "rename TEMP quicksave.sav", "sync folder"}));
    // Puts the one-screen state back. The failing saves below try to write three screens, so a
    // file they replaced by mistake would load as something other than old.
    ASSERT_TRUE(save_to_file(old, path));

    // The calls expected up to each failure. Once create has succeeded, the file is closed exactly
    // once, even after a failed write or sync, and rename is reached only when everything before
    // it worked.
    const std::pair<const char*, std::vector<std::string>> failures[] = {
        {"create", {"create TEMP"}},
        {"write", {"create TEMP", "write", "close"}},
        {"sync", {"create TEMP", "write", "sync", "close"}},
        {"close", {"create TEMP", "write", "sync", "close"}},
        {"rename", {"create TEMP", "write", "sync", "close", "rename TEMP quicksave.sav"}},
    };
    for (const auto& [step, calls] : failures) {
        SCOPED_TRACE(step);
        StepLog log;
        log.fail = step;
        const Result<> failed = save_to_file(next, path, log.steps());
        EXPECT_FALSE(failed);
        EXPECT_EQ(failed.reason(), std::strerror(ENOSPC));
        EXPECT_EQ(log.calls, calls);
        const auto still = load_from_file(path);
        ASSERT_TRUE(still.has_value());
        EXPECT_EQ(*still, old);
        // The temporary file that the failed save created must be gone as well, although its
        // removal is not one of the logged steps.
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"quicksave.sav"});
    }
}

TEST(Quicksave, NamesPlantedBesideTheSaveAreNeverWrittenThrough) {
    test::TempDir dir;
    const std::string path = (dir / "quicksave.sav").string();
    const SaveState old = sample_save(1);
    ASSERT_TRUE(save_to_file(old, path));

    // A folder and links at temporary names; the links at the writer's own
    // names are removed, the rest is somebody else's and stays.
    test::write_file(dir / "victim", {1, 2, 3});
    // The second folder's name fits the writer's own pattern, with six characters after
    // "quorlix-". It stays nonetheless, because it is a folder and not a file or link.
    fs::create_directory(dir / "quicksave.sav.folder.tmp");
    fs::create_directory(dir / "quicksave.sav.quorlix-F0lder.tmp");
    fs::create_symlink(dir / "victim", path + ".tmp");
    fs::create_symlink(dir / "victim", path + ".quorlix-Q1w2E3.tmp");
    // The device node lives in a folder of its own, so it does not appear in the listing of names
    // checked below. Where it cannot be made, the skip ends the test at this point.
    test::TempDir devices;
    const fs::path full = test::device_node(devices.path(), test::Device::full);
    if (full.empty()) GTEST_SKIP() << "no full device here";
    fs::create_symlink(full, path + ".quorlix-Zz9Yy8.tmp");
    const SaveState next = sample_save(2);
    ASSERT_TRUE(save_to_file(next, path));
    EXPECT_EQ(load_from_file(path), next);
    // symlink_status looks at the name itself and does not follow it, so a save that had ended up
    // as a link would be noticed here.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
    EXPECT_EQ(prepare::slurp_file(dir / "victim"), (formats::Bytes{1, 2, 3}));
    EXPECT_EQ(names_in(dir.path()),
              (std::vector<std::string>{"quicksave.sav", "quicksave.sav.folder.tmp",
                                        "quicksave.sav.quorlix-F0lder.tmp", "quicksave.sav.tmp", "victim"}));
    // Removing the link must leave the device it pointed to in place.
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status(full)));

    // The parent folder cannot be created: a file stands in its way.
    test::write_file(dir / "blocked", {1});
    const std::string blocked = (dir / "blocked" / "quicksave.sav").string();
    const Result<> failed = save_to_file(old, blocked);
    EXPECT_FALSE(failed);
    // The parent "blocked" is a plain file, so the system reports that it is not a folder. The
    // reason must carry that text and not the one for a missing file.
    EXPECT_EQ(failed.reason(), std::strerror(ENOTDIR));
    EXPECT_EQ(failed.failure().line(), "save: FAILED to write " + blocked + ": " + std::strerror(ENOTDIR));
}

TEST(Quicksave, StaleTemporaryFilesNeitherLoadNorBlockAndTheNextSaveRemovesThem) {
    test::TempDir dir;
    const std::string path = (dir / "quicksave.sav").string();
    const SaveState old = sample_save(1);
    ASSERT_TRUE(save_to_file(old, path));
    // Interrupted saves left half files behind under the writer's names;
    // beside them the player keeps files whose names only look alike.
    formats::Bytes half = serialize(sample_save(4));
    half.resize(half.size() / 2);
    // Both names fit the pattern for this save, so the next successful save removes them. The one
    // for other.sav below fits the pattern too, but belongs to a different save and has to stay.
    test::write_file(path + ".quorlix-aB3dE9.tmp", half);
    test::write_file(path + ".quorlix-000000.tmp", half);
    test::write_file(dir / "other.sav.quorlix-aB3dE9.tmp", half);
    const std::vector<std::string> players = {"quicksave.sav.aB3dE9.tmp", "quicksave.sav.backup.tmp",
                                              "quicksave.sav.tmp"};
    for (const std::string& name : players) test::write_file(dir / name, {'m', 'i', 'n', 'e'});
    EXPECT_EQ(load_from_file(path), old);

    // A save that fails removes nothing.
    std::vector<std::string> before = names_in(dir.path());
    prepare::FileWriteSteps failing;
    // Failing at the rename is the latest point at which the old file is still in place; by then
    // the new temporary file has been written.
    failing.rename = [](const std::string&, const std::string&) {
        errno = EIO;
        return false;
    };
    ASSERT_FALSE(save_to_file(sample_save(4), path, failing));
    // An unchanged list shows two things: the older leftovers are still there, and the failed save
    // has cleared away its own temporary file.
    EXPECT_EQ(names_in(dir.path()), before);

    const SaveState next = sample_save(4);
    ASSERT_TRUE(save_to_file(next, path));
    EXPECT_EQ(load_from_file(path), next);
    std::vector<std::string> after = {"other.sav.quorlix-aB3dE9.tmp", "quicksave.sav"};
    after.insert(after.end(), players.begin(), players.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(names_in(dir.path()), after);
    for (const std::string& name : players)
        EXPECT_EQ(prepare::slurp_file(dir / name), (formats::Bytes{'m', 'i', 'n', 'e'})) << name;
}

TEST(Quicksave, MissingAndDamagedFilesGiveNothing) {
    test::TempDir dir;
    EXPECT_FALSE(load_from_file((dir / "none.sav").string()).has_value());
    test::write_file(dir / "empty.sav", {});
    EXPECT_FALSE(load_from_file((dir / "empty.sav").string()).has_value());
    // At 400 bytes the text is longer than the 336-byte header, so it is not turned away merely
    // for being too short to hold one.
    test::write_file(dir / "text.sav", formats::Bytes(400, 'x'));
    EXPECT_FALSE(load_from_file((dir / "text.sav").string()).has_value());
}

// A file written by hand from the layout alone, without the program's writer.
TEST(Quicksave, HandWrittenFileIsRead) {
    // The pieces add up to the fixed offsets: 16 bytes of prologue, 152 for the player block, the
    // screen at 168, zeros up to 324, then the level, the header length and the count, which end
    // at 336.
    test::ByteWriter w;
    w.text("QRSV").u32le(3).u32le(7).u32le(99);
    w.u32le(50).u32le(60).zeros(152 - 8);  // player block: x, y, the rest zero
    w.u32le(18);                           // screen
    w.zeros(324 - 172);
    w.u32le(7);  // internal level
    w.u32le(328).u32le(1);
    w.u32le(6).u32le(10).u32le(20).zeros(100 - 12);
    w.u32le(1).u32le(1005).u32le(0);
    w.u32le(0xFFFFFFFF);
    const auto save = deserialize(w.data());
    ASSERT_TRUE(save.has_value());
    EXPECT_EQ(save->header.display_level, 7);
    EXPECT_EQ(save->header.rng_state, 99U);
    EXPECT_EQ(save->header.player.x, 50);
    EXPECT_EQ(save->header.screen, 18);
    ASSERT_EQ(save->current.size(), 1U);
    EXPECT_EQ(save->current[0].type, 6U);
    EXPECT_EQ(save->current[0].y, 20);
    ASSERT_EQ(save->stored.size(), 1U);
    EXPECT_EQ(save->stored[0].key, 1005);
    EXPECT_EQ(save->store_key, -1);
    // Writing the state again must give the same bytes, so the reader has kept all that this file
    // holds, including the store key of -1 written as 0xFFFFFFFF.
    EXPECT_EQ(serialize(*save), w.data());
}

// A child saves two states in turn as fast as it can and is killed at random
// moments; whatever is on disk after each kill is one of the two, whole.
// What a killed process wrote is in the system's cache whether or not it
// reached the device, so the child skips the wait for the device to keep the
// test fast; the order of temporary file, close and rename is what is tested.
TEST(Quicksave, KillingASaveMidwayLeavesAWholeFile) {
    prepare::FileWriteSteps steps = prepare::default_file_write_steps();
    steps.sync = [](int) { return true; };
    steps.sync_folder = [](const std::string&) { return true; };
    test::TempDir dir;
    const std::string path = (dir / "quicksave.sav").string();
    // The two states differ in shape as well as content: a takes 21004 bytes and b 18892. A cut
    // file, or one with parts of both, can therefore equal neither.
    const SaveState a = sample_save(20, 10);
    const SaveState b = sample_save(6, 30);
    ASSERT_TRUE(save_to_file(a, path));
    // The fixed seed repeats the same delays in each run, though where a kill lands still depends
    // on how the system schedules the child.
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> delay_us(0, 1500);
    int killed_mid_save = 0;
    for (int round = 0; round < 200; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The loop has no end, so the child never returns into the test framework and runs no
            // further tests; the kill is its only way out.
            for (int i = 0;; ++i) (void)save_to_file(i % 2 == 0 ? b : a, path, steps);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        // Waiting for the child makes sure that it has stopped writing before the file is read,
        // and leaves no dead process behind after each of the 200 rounds.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        const auto on_disk = load_from_file(path);
        ASSERT_TRUE(on_disk.has_value()) << "round " << round;
        ASSERT_TRUE(*on_disk == a || *on_disk == b) << "round " << round;
        // More than one name means that a temporary file was left behind. The number is recorded
        // but not checked, because it depends on timing.
        if (names_in(dir.path()).size() > 1) ++killed_mid_save;
    }
    RecordProperty("killed_mid_save", killed_mid_save);
}

}  // namespace
}  // namespace quorlix::presentation
