/*
 * Tests the settings file from text to disk and the clean-up of an old cache folder. Hand-edited
 * text is read into a map of strings, maps are written back as text, and single values are
 * converted into PlaySettings fields; these steps need no files. The file tests use a temporary
 * home and go through the same path lookup as start-up. Locations come from environment variables,
 * so a test must set those before it calls host_places() or read_dev_switches(). Expected messages
 * are compared as text, so a change of wording shows up here.
 */
#include "app/config_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/app/app_support.h"
#include "tests/support/mutate.h"

namespace quorlix::app {
namespace {

namespace fs = std::filesystem;
using test::ConfigHome;
using test::ScopedEnv;

// Start-up's call, with the switches read after the test set them.
void remove_legacy_cache_dir_now() {
    const presentation::DevSwitches switches = presentation::read_dev_switches();
    remove_legacy_cache_dir(switches.startup.cache_dir, switches.host);
}

struct ReadCase {
    const char* name;
    std::string text;
    ConfigMap expected;
    const char* stopped = "";  // "line:column" where reading stopped short of the end; "" when it did not
};

// Gives "line:column", or an empty string when reading reached the end, to match the default of
// ReadCase::stopped.
std::string place_of(const std::optional<TextPlace>& place) {
    return place ? std::to_string(place->line) + ":" + std::to_string(place->column) : "";
}

// Reading never fails as a whole: the pairs read before the trouble are kept, and the place tells
// where it began.
TEST(ConfigReader, ReadsWhatHandEditsLeaveBehindAndSaysWhereItStopped) {
    // A bare value runs to the next comma or closing brace and loses its white space. So {"a":1
    // "b":2} gives a the value 1"b":2, and the place 1:8 is the quote inside it. A nested object
    // is cut at its first closing brace for the same reason. An unterminated string is reported at
    // its opening quote, and text that ends too early just after its last value. Columns count
    // characters: in the row with the two non-ASCII letters x is at 12, though it is the fifteenth
    // byte.
    const ReadCase cases[] = {
        {"empty", "", {}},
        {"only white space", " \n\t ", {}},
        {"array", "[1, 2]", {}, "1:1"},
        {"empty object", "{\n\n}\n", {}},
        {"empty object between white space", " \t{} \n", {}},
        {"bare token loses its spaces", "{\"enhanced\": tr ue}", {{"enhanced", "true"}}},
        {"bare numbers", "{\"r\": 4 , \"s\" : -2}", {{"r", "4"}, {"s", "-2"}}},
        {"later duplicate wins", "{\"a\":\"1\",\"a\":\"2\"}", {{"a", "2"}}},
        {"no colon drops the rest", "{\"a\":\"1\", \"b\" = 2, \"c\":3}", {{"a", "1"}}, "1:15"},
        {"missing comma tolerated", "{\"a\":\"1\" \"b\":2}", {{"a", "1"}, {"b", "2"}}},
        {"a missing comma after a bare token swallows the next pair",
         "{\"a\":1 \"b\":2}",
         {{"a", "1\"b\":2"}},
         "1:8"},
        {"escapes", "{\"k\":\"x\\ny\\r\\tq\\\"b\\\\s\\/\"}", {{"k", "x\ny\r\tq\"b\\s/"}}},
        {"unicode escapes and a surrogate pair",
         "{\"k\":\"\\u00e9\\u20AC\\ud83d\\ude00\"}",
         {{"k", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"}}},
        {"lone surrogate", "{\"k\":\"\\ud800x\\udc00\"}", {{"k", "\xEF\xBF\xBDx\xEF\xBF\xBD"}}},
        {"u without four hex digits stays a letter", "{\"k\":\"\\uzz\\u12\"}", {{"k", "uzzu12"}}},
        {"unterminated string keeps what it read", "{\"k\":\"abc", {{"k", "abc"}}, "1:6"},
        {"unterminated string over lines",
         "{\"a\": 1,\n \"k\": \"abc}\n",
         {{"a", "1"}, {"k", "abc}\n"}},
         "2:7"},
        {"backslash at the very end", "{\"k\":\"a\\", {{"k", "a\\"}}, "1:6"},
        {"nested object stops reading", "{\"a\":{\"x\":1},\"b\":2}", {{"a", "{\"x\":1"}}, "1:7"},
        {"a doubled comma",
         "{\"autofire\": \"medium\", \"music_volume\": 40,, \"key_left\": \"a\", \"hd_profile\": \"xbrz\"}",
         {{"autofire", "medium"}, {"music_volume", "40"}},
         "1:43"},
        {"an unquoted key",
         "{\"autofire\": \"medium\", key_left: \"a\", \"hd_profile\": \"xbrz\"}",
         {{"autofire", "medium"}},
         "1:24"},
        {"text after the closing brace", "{\"a\": 1}\n\n  x", {{"a", "1"}}, "3:3"},
        {"a second object", "{\"a\": 1} {\"b\": 2}", {{"a", "1"}}, "1:10"},
        {"ends before the closing brace", "{\"a\": 1,\n  \"b\": 2 \n\n", {{"a", "1"}, {"b", "2"}}, "2:9"},
        {"only an opening brace", "{", {}, "1:2"},
        {"columns count characters, not bytes",
         "{\"\xC3\xA9\": \"\xE2\x82\xAC\", x}",
         {{"\xC3\xA9", "\xE2\x82\xAC"}},
         "1:12"},
        {"a byte order mark", "\xEF\xBB\xBF{\"a\": 1}", {}, "1:1"},
    };
    for (const ReadCase& c : cases) {
        const ConfigReading read = read_config_text(c.text);
        EXPECT_EQ(read.map, c.expected) << c.name;
        EXPECT_EQ(place_of(read.stopped), c.stopped) << c.name;
        // The plain reader must return the same partial map as the one that also reports the
        // place.
        EXPECT_EQ(parse_config_text(c.text), c.expected) << c.name;
    }
}

TEST(ConfigWriter, WritesNumbersAndBooleansBareAndQuotesTheRest) {
    EXPECT_EQ(format_config_text({}), "{\n\n}\n");
    // Bare output needs exactly true or false in lower case, or an optional minus followed by
    // digits. So "007" keeps its zeros and stays bare, while "-", "+5", " 5", "0x10" and "True"
    // are quoted.
    const ConfigMap map = {{"a", "true"}, {"b", "false"}, {"c", "007"}, {"d", "-12"},
                           {"e", ""},     {"f", "-"},     {"g", "+5"},  {"h", " 5"},
                           {"i", "4:3"},  {"j", "0x10"},  {"k", "True"}};
    EXPECT_EQ(
        format_config_text(map),
        "{\n  \"a\": true,\n  \"b\": false,\n  \"c\": 007,\n  \"d\": -12,\n  \"e\": \"\",\n  \"f\": \"-\",\n"
        "  \"g\": \"+5\",\n  \"h\": \" 5\",\n  \"i\": \"4:3\",\n  \"j\": \"0x10\",\n  \"k\": \"True\"\n}\n");
}

TEST(ConfigWriter, EscapesQuotesBackslashesAndControlCharacters) {
    const ConfigMap map = {{"q\"k", "a\\b\"c\nd\te\rf\x01g\x1f"}};
    EXPECT_EQ(format_config_text(map), "{\n  \"q\\\"k\": \"a\\\\b\\\"c\\nd\\te\\rf\\u0001g\\u001f\"\n}\n");
}

TEST(ConfigWriter, EverythingWrittenReadsBackUnchanged) {
    // The length 6 is needed for the value with a zero byte, since building it from a plain
    // literal would stop after "nul". Values stay strings throughout, so "007" comes back with its
    // zeros.
    const ConfigMap map = {{"aspect", "4:3"},
                           {"enhanced", "true"},
                           {"render_scale", "007"},
                           {"odd", std::string("nul\0in", 6)},
                           {"path", "C:\\games\\tusk"},
                           {"text", "line\nbreak\ttab \"q\" \xC3\xA9"},
                           {"empty", ""},
                           {"minus", "-"}};
    EXPECT_EQ(parse_config_text(format_config_text(map)), map);
}

TEST(ConfigReader, DamagedFilesNeverCrashTheReader) {
    const std::string valid = format_config_text(
        {{"enhanced", "true"}, {"aspect", "4:3"}, {"k", "a\\b\"\n\xC3\xA9"}, {"n", "-12"}});
    // The second object brings surrogate pairs into the damaged input. Undamaged, the reader stops
    // in front of it, as in the "a second object" row above.
    const std::string with_escapes = valid + "{\"u\":\"\\ud83d\\ude00\\u00e9\"}";
    test::for_each_damaged(std::vector<std::uint8_t>(with_escapes.begin(), with_escapes.end()),
                           [](const std::vector<std::uint8_t>& bytes) {
                               // The view carries the length and the bytes have no terminating
                               // zero, so the reader must stop by size.
                               const ConfigMap map = parse_config_text(std::string_view(
                                   reinterpret_cast<const char*>(bytes.data()), bytes.size()));
                               // Four keys in the first object and one in the second: damage must
                               // not produce more entries than that.
                               EXPECT_LE(map.size(), 5U);
                           });
}

TEST(ConfigPath, FollowsXdgThenHome) {
    struct Case {
        std::optional<std::string> xdg;
        std::optional<std::string> home;
        const char* path;
    };
    // XDG_CONFIG_HOME is used without ".config", HOME with it. When neither is set the path starts
    // at the current folder.
    const Case cases[] = {
        {"/x", "/h", "/x/quorlix/play.json"},
        {"", "/h", "/h/.config/quorlix/play.json"},
        {std::nullopt, "", "/.config/quorlix/play.json"},
        {std::nullopt, std::nullopt, "./.config/quorlix/play.json"},
    };
    for (const Case& c : cases) {
        // As start-up reads them, and as handed over.
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(config_path(test::host_places()), c.path);
        // HostPlaces takes home first and xdg second, the reverse of Case. Both have the same
        // type, so a swap would still compile.
        EXPECT_EQ(config_path(presentation::HostPlaces{c.home, c.xdg}), c.path);
    }
}

TEST(ConfigFile, SavesThroughATemporaryFileAndLoadsBack) {
    ConfigHome home;
    // A missing file is the normal first start and simply gives no settings.
    EXPECT_TRUE(load_config_file(test::host_places()).empty());
    // Given out of order on purpose: the file lists its keys sorted, so "aspect" comes first in
    // the expected text.
    const ConfigMap map = {{"music_volume", "80"}, {"aspect", "4:3"}};
    ASSERT_TRUE(save_config_file(test::host_places(), map));
    EXPECT_EQ(test::read_text(home.file()), "{\n  \"aspect\": \"4:3\",\n  \"music_volume\": 80\n}\n");
    EXPECT_FALSE(fs::exists(home.file().string() + ".tmp"));
    EXPECT_EQ(load_config_file(test::host_places()), map);
}

TEST(ConfigFile, WriteFailuresReportAndKeepTheOldFile) {
    ConfigHome home;
    ASSERT_TRUE(save_config_file(test::host_places(), {{"a", "1"}}));
    const fs::path folder = home.file().parent_path();

    // What stands at the old fixed temporary name no longer matters.
    fs::create_directory(home.file().string() + ".tmp");
    EXPECT_TRUE(save_config_file(test::host_places(), {{"a", "2"}}));
    EXPECT_EQ(load_config_file(test::host_places()), (ConfigMap{{"a", "2"}}));
    // Removed again so that the folder listing at the end shows only what the failed save left
    // behind.
    fs::remove(home.file().string() + ".tmp");

    fs::remove(home.file());
    fs::create_directories(home.file() / "inside");  // the rename cannot replace a folder
    testing::internal::CaptureStderr();
    EXPECT_FALSE(save_config_file(test::host_places(), {{"a", "3"}}));
    const std::string err = testing::internal::GetCapturedStderr();
    // Only the start is compared, because the reason in the brackets is the system's own wording.
    EXPECT_EQ(err.rfind("config: could not save " + home.file().string() + " (", 0), 0U) << err;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(folder)) left.push_back(e.path().filename().string());
    // The failed save must delete its temporary file. The one name left is the folder standing
    // where the file would be.
    EXPECT_EQ(left, std::vector<std::string>{"play.json"});
}

TEST(ConfigFile, AFolderThatCannotBeCreatedIsSaidWithTheFileAndTheReason) {
    ConfigHome home;
    // A regular file takes the name of the settings folder, so creating that folder has to fail.
    test::write_text(home.root() / "quorlix", "a file where the folder should be");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(save_config_file(test::host_places(), {{"a", "1"}}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "config: could not save " + home.file().string() + " (Not a directory)\n");
    EXPECT_TRUE(load_config_file(test::host_places()).empty());
}

TEST(ConfigFile, AFileThatCannotBeReadGivesAnEmptyMap) {
    ConfigHome home;
    fs::create_directories(home.file());  // opens, but every read fails
    EXPECT_TRUE(load_config_file(test::host_places()).empty());
}

// Up to 1 MiB is read; one byte more and nothing is, with a note. A huge
// file is never held in memory: only the first block past the limit is read.
TEST(ConfigFile, AFileOver1MiBIsNotRead) {
    ConfigHome home;
    fs::create_directories(home.file().parent_path());
    // The closing brace is left off so that padding can go before it. Spaces after a quoted value
    // are ignored, so the text stays valid at any size.
    const std::string pair = "{\"render_scale\": \"3\"";
    for (const std::size_t size : {kMaxConfigBytes - 1, kMaxConfigBytes, kMaxConfigBytes + 1}) {
        // The pair, the padding and the brace add up to exactly size bytes: the 1 taken off is for
        // the brace.
        test::write_text(home.file(), pair + std::string(size - pair.size() - 1, ' ') + "}");
        ASSERT_EQ(fs::file_size(home.file()), size);
        testing::internal::CaptureStderr();
        const ConfigMap map = load_config_file(test::host_places());
        const std::string err = testing::internal::GetCapturedStderr();
        if (size <= kMaxConfigBytes) {
            EXPECT_EQ(map, (ConfigMap{{"render_scale", "3"}})) << size;
            EXPECT_EQ(err, "") << size;
        } else {
            EXPECT_TRUE(map.empty()) << size;
            EXPECT_EQ(err, "quorlix: " + home.file().string() +
                               " is over 1 MiB \xE2\x80\x94 not read, no saved settings apply\n");
        }
    }
}

TEST(ConfigAssign, ConvertsEachKindAndSetsTheSideFlag) {
    struct Case {
        const char* key;
        const char* value;
        int render_scale;
        bool vga_scan;
    };
    // The defaults are 4 and true, so each row also shows that the other field is left alone. Text
    // that is no whole number, or too big for an int such as 99999999999, keeps the old value,
    // while 2147483647 still fits. No range is applied here: -3 is stored as it is. For a boolean
    // only "true" counts, and "1" or "True" turns it off.
    const Case ints[] = {{"render_scale", "12", 12, true},
                         {"render_scale", " 7 ", 7, true},
                         {"render_scale", "-3", -3, true},
                         {"render_scale", "3x", 4, true},
                         {"render_scale", "", 4, true},
                         {"render_scale", "99999999999", 4, true},
                         {"render_scale", "2147483647", 2147483647, true},
                         {"vga_scan", "true", 4, true},
                         {"vga_scan", "1", 4, false},
                         {"vga_scan", "True", 4, false}};
    for (const Case& c : ints) {
        PlaySettings s;
        assign(s, *find_key(c.key), c.value);
        EXPECT_EQ(s.render_scale, c.render_scale) << c.key << "=" << c.value;
        EXPECT_EQ(s.vga_scan, c.vga_scan) << c.key << "=" << c.value;
    }
    PlaySettings s;
    assign(s, *find_key("game_dir"), "/games/tusk");
    EXPECT_EQ(s.game_dir, "/games/tusk");
    // Remembers that the value came from the settings file, which the value alone could not tell.
    EXPECT_TRUE(s.game_dir_from_config);
    assign(s, *find_key("enhance"), "");
    EXPECT_TRUE(s.enhance_from_config);
}

TEST(ConfigKeys, TableHasEveryStartUpKeyOnce) {
    EXPECT_EQ(kKeys.size(), 37U);
    // Comparing addresses also finds duplicates: a lookup returns one entry, so a second entry
    // with the same name would not match itself.
    for (const Key& key : kKeys) EXPECT_EQ(find_key(key.name), &key) << key.name;
    // A key may stand in the file without being in this table. The lookup then returns null, so
    // its result must be checked before it is dereferenced.
    EXPECT_EQ(find_key("music_volume"), nullptr);
}

// Sixteen lower-case hex digits and ".bin": the form of name the clean-up accepts as a cache
// entry.
constexpr const char* kEntry = "0123456789abcdef.bin";

TEST(LegacyCache, RemovesOnlyFoldersNamedLikeOurs) {
    test::TempDir dir;
    struct Case {
        std::string folder;
        std::string env;
        bool removed;
    };
    // The last part of the path decides: "quorlix" and "cache" are accepted, "other" is not. With
    // a trailing slash std::filesystem sees an empty last part, and the folder must stay.
    const Case cases[] = {
        {"a/quorlix", "a/quorlix", true},
        {"b/cache", "b/cache", true},
        {"c/other", "c/other", false},
        {"d/quorlix", "d/quorlix/", false},
    };
    for (const Case& c : cases) {
        fs::create_directories(dir / c.folder);
        test::write_text(dir / c.folder / kEntry, "QHD1");
        ScopedEnv env("QUORLIX_CACHE_DIR", (dir.path() / c.env).string());
        remove_legacy_cache_dir_now();
        EXPECT_EQ(!fs::exists(dir / c.folder), c.removed) << c.env;
        // A folder that is not accepted must keep its contents too, even a file with a proper
        // entry name.
        EXPECT_EQ(!fs::exists(dir / c.folder / kEntry), c.removed) << c.env;
    }
    ScopedEnv none("QUORLIX_CACHE_DIR", "");
    // This part finds the folder through HOME, at Library/Caches/quorlix. Only that folder may go;
    // its parent must stay.
    ScopedEnv home("HOME", dir.path().string());
    fs::create_directories(dir / "Library/Caches/quorlix");
    test::write_text(dir / "Library/Caches/quorlix" / kEntry, "QHD1");
    remove_legacy_cache_dir_now();
    EXPECT_FALSE(fs::exists(dir / "Library/Caches/quorlix"));
    EXPECT_TRUE(fs::exists(dir / "Library/Caches"));
}

// A folder of that name may hold the player's own files: only regular files
// named as cache entries go, and no link is followed.
TEST(LegacyCache, RemovesOnlyCacheEntriesAndKeepsEverythingElse) {
    test::TempDir dir;
    const fs::path cache = dir / "cache";
    fs::create_directories(cache / "mine");
    test::write_text(dir / "outside.txt", "keep");
    test::write_text(dir / "outside.bin", "keep");
    struct Entry {
        const char* name;
        bool removed;
    };
    // Besides the plain entry, temporary names pass: ".tmp" directly, or after six characters with
    // or without "quorlix-" before them. The others miss by one detail each, such as an upper-case
    // digit, a letter beyond f, 15 or 17 digits instead of 16, another ending, or four characters
    // where six belong.
    const Entry files[] = {
        {kEntry, true},
        {"0123456789abcdef.bin.tmp", true},
        {"0123456789abcdef.bin.Ab3xZ9.tmp", true},
        {"0123456789abcdef.bin.quorlix-Ab3xZ9.tmp", true},
        {"0123456789ABCDEF.bin", false},
        {"g123456789abcdef.bin", false},
        {"0123456789abcdeg.bin", false},
        {"0123456789abcdeF.bin.tmp", false},
        {"0123456789abcde.bin", false},
        {"0123456789abcdef0.bin", false},
        {"0123456789abcdef.bin.old", false},
        {"0123456789abcdef.bin.Ab3x.tmp", false},
        {"notes.txt", false},
    };
    for (const Entry& f : files) test::write_text(cache / f.name, "x");
    // The names of both links fit the pattern, so being a link is the only thing that keeps them.
    fs::create_symlink(dir / "outside.bin", cache / "fedcba9876543210.bin");
    // Points at the parent folder, which holds the cache itself and the outside files, so
    // following it would lead out of the cache.
    fs::create_directory_symlink(dir.path(), cache / "aaaaaaaaaaaaaaaa.bin");
    // A proper entry name one level down: the clean-up must not descend into the player's folders.
    test::write_text(cache / "mine" / kEntry, "x");

    ScopedEnv env("QUORLIX_CACHE_DIR", cache.string());
    remove_legacy_cache_dir_now();
    for (const Entry& f : files) EXPECT_EQ(!fs::exists(cache / f.name), f.removed) << f.name;
    // is_symlink looks at the link itself, where exists would follow it to the target.
    EXPECT_TRUE(fs::is_symlink(cache / "fedcba9876543210.bin"));
    EXPECT_TRUE(fs::is_symlink(cache / "aaaaaaaaaaaaaaaa.bin"));
    EXPECT_EQ(test::read_text(dir / "outside.bin"), "keep");
    EXPECT_TRUE(fs::exists(cache / "mine" / kEntry));
    EXPECT_EQ(test::read_text(dir / "outside.txt"), "keep");

    // A link named like the cache folder is not followed into its target.
    const fs::path real = dir / "real";
    fs::create_directories(real);
    test::write_text(real / kEntry, "x");
    const fs::path link = dir / "link" / "quorlix";
    fs::create_directories(link.parent_path());
    fs::create_directory_symlink(real, link);
    // Set while the earlier override is still alive. Locals are destroyed in reverse order, so
    // this one ends first.
    ScopedEnv through_link("QUORLIX_CACHE_DIR", link.string());
    remove_legacy_cache_dir_now();
    // The link has an accepted name and its target holds a proper entry, so the entry survives
    // only if the link is recognised before anything is listed.
    EXPECT_TRUE(fs::exists(real / kEntry));
    EXPECT_TRUE(fs::is_symlink(link));
}

}  // namespace
}  // namespace quorlix::app
