// The soft synths: the ROM and SoundFont searches, FluidSynth with a real
// SoundFont, and the MT-32 path through a stand-in emulation library.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "presentation/audio/fluid_synth.h"
#include "presentation/audio/mt32_synth.h"
#include "presentation/audio/synth_search.h"
#include "tests/app/app_support.h"
#include "tests/support/temp_dir.h"

namespace quorlix::presentation {
namespace {

// The tests that need real sound use this one path and are skipped where it does not exist.
constexpr const char* kTimSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// Three bytes that are neither a ROM nor a SoundFont: enough for code that goes by names and
// existence, and a sure failure for a library that parses the file.
void touch(const std::filesystem::path& file) {
    test::write_file(file, {1, 2, 3});
}

TEST(SynthSearch, RomFoldersComeInOrderOnceEach) {
    test::ScopedEnv home("HOME", "/home/p");
    {
        test::ScopedEnv roms("QUORLIX_MT32_ROMS", "/roms");
        // The option and the environment variable name the same folder, which must be listed once,
        // at the option's place. synth_places is called after the variables are set, so that it
        // sees them.
        EXPECT_EQ(rom_search_dirs("/roms", synth_places(presentation::read_dev_switches())),
                  (std::vector<std::string>{"/roms", "/home/p/.config/quorlix/mt32-roms", "/home/p/mt32-roms",
                                            "./mt32-roms"}));
    }
    // The inner scope has ended by now, so this override does not nest inside the earlier one.
    // Without either variable or an option, only the folder relative to the working directory is
    // left.
    test::ScopedEnv roms("QUORLIX_MT32_ROMS", std::nullopt);
    test::ScopedEnv no_home("HOME", std::nullopt);
    EXPECT_EQ(rom_search_dirs("", synth_places(presentation::read_dev_switches())),
              (std::vector<std::string>{"./mt32-roms"}));
}

TEST(SynthSearch, FileNamesMatchIgnoringAsciiCaseOnly) {
    const std::vector<std::string> files = {"readme.txt", "cm32l_control.rom", "CM32L_PCM.ROM",
                                            "MT32_PCM.ROM"};
    // The name comes back as the folder spells it, not as it was asked for, so that it can be
    // opened on a case-sensitive file system. The whole name has to match: a missing last letter
    // finds nothing.
    EXPECT_EQ(find_ci(files, "CM32L_CONTROL.ROM"), "cm32l_control.rom");
    EXPECT_EQ(find_ci(files, "CM32L_CONTROL.RO"), "");
    EXPECT_TRUE(has_rom_pair(files, kCm32lPair));
    // A control ROM of one model with a PCM ROM of the other is no pair.
    EXPECT_FALSE(has_rom_pair({"CM32L_CONTROL.ROM", "MT32_PCM.ROM"}, kCm32lPair));
    EXPECT_FALSE(has_rom_pair({"CM32L_CONTROL.ROM", "MT32_PCM.ROM"}, kMt32Pair));
    test::TempDir dir;
    touch(dir / "a.rom");
    std::filesystem::create_directory(dir / "sub");
    // A link to a file counts as a file, while the subfolder is left out. The listing is compared
    // as a set because directory order is unspecified.
    std::filesystem::create_symlink(dir / "a.rom", dir / "link.rom");
    const std::vector<std::string> listed = dir_files(dir.path().string());
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()),
              (std::set<std::string>{"a.rom", "link.rom"}));
    EXPECT_TRUE(dir_files((dir / "missing").string()).empty());
}

TEST(SynthSearch, SoundFontNamesComeBeforeFoldersAndTheUserFolderFirst) {
    const std::vector<std::string> names(kSoundFontNames.begin(), kSoundFontNames.end());
    const std::vector<std::string> dirs = {"/opt/homebrew/share/scummvm", "/usr/share/soundfonts"};
    std::set<std::string> present = {"/opt/homebrew/share/scummvm/GeneralUser-GS.sf2",
                                     "/usr/share/soundfonts/Roland_SC-55.sf2"};
    // Stands in for the file system. It holds the set by reference, so the path inserted further
    // down is seen by the next search.
    const auto exists = [&present](const std::string& p) { return present.count(p) > 0; };
    // Both folders hold a known SoundFont. The one in the second folder wins because its name
    // ranks higher, which shows that the search tries a name in each folder before it goes on to
    // the next name.
    EXPECT_EQ(select_soundfont("", names, dirs, exists), "/usr/share/soundfonts/Roland_SC-55.sf2");
    present.insert("/u/default-GM.sf2");
    EXPECT_EQ(select_soundfont("/u", names, dirs, exists), "/u/default-GM.sf2");
    // An empty user folder and no other folders leave nowhere to look, and the answer is an empty
    // string, not an error.
    EXPECT_EQ(select_soundfont("", names, {}, exists), "");
}

TEST(SynthSearch, AMissingSoundFontOptionFallsThroughToTheSearchQuietly) {
    test::TempDir dir;
    touch(dir / "mine.sf2");
    test::ScopedEnv env("QUORLIX_SOUNDFONT", (dir / "mine.sf2").string());
    testing::internal::CaptureStderr();
    // The option names a file that does not exist, so the one from the environment is used.
    // Nothing may be printed here: the line about the replacement belongs to
    // start_soundfont_synth, tested below.
    EXPECT_EQ(find_soundfont((dir / "nope.sf2").string(), synth_places(presentation::read_dev_switches())),
              (dir / "mine.sf2").string());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(find_soundfont((dir / "mine.sf2").string(), synth_places(presentation::read_dev_switches())),
              (dir / "mine.sf2").string());
}

// --- FluidSynth -----------------------------------------------------------

struct FluidCalls {
    // One line of text per library call, in the order the calls came.
    std::vector<std::string> calls;
};
// The recording entries are lambdas without captures and ignore their handle, so they can reach
// the test's record only through this pointer. It must be set before the first message is sent.
FluidCalls* g_fluid = nullptr;

// Fills in just the five entries that messages lead to; the others, the one for writing samples
// among them, keep their defaults. Each returns 0, FluidSynth's code for success.
FluidApi recording_fluid_api() {
    FluidApi api;
    api.noteon = [](void*, int c, int k, int v) {
        g_fluid->calls.push_back("on " + std::to_string(c) + " " + std::to_string(k) + " " +
                                 std::to_string(v));
        return 0;
    };
    api.noteoff = [](void*, int c, int k) {
        g_fluid->calls.push_back("off " + std::to_string(c) + " " + std::to_string(k));
        return 0;
    };
    api.program = [](void*, int c, int p) {
        g_fluid->calls.push_back("program " + std::to_string(c) + " " + std::to_string(p));
        return 0;
    };
    api.cc = [](void*, int c, int n, int v) {
        g_fluid->calls.push_back("cc " + std::to_string(c) + " " + std::to_string(n) + " " +
                                 std::to_string(v));
        return 0;
    };
    api.bend = [](void*, int c, int v) {
        g_fluid->calls.push_back("bend " + std::to_string(c) + " " + std::to_string(v));
        return 0;
    };
    return api;
}

TEST(FluidSynthSend, MessagesMapToTheLibraryCallsByTheirHighNibble) {
    FluidCalls calls;
    g_fluid = &calls;
    const FluidApi api = recording_fluid_api();
    {
        // Null handles will do, since the recording entries never look at them. The block ends the
        // synth's life before the record is read and g_fluid is cleared.
        FluidSynth synth(api, nullptr, nullptr);
        synth.send(0xC3, 10, 0);
        // A bend carries 14 bits, low seven first: 0x00 + 0x40 * 128 = 8192, the centre position.
        synth.send(0xE0, 0x00, 0x40);
        synth.send(0x91, 60, 100);
        // The low nibble is the channel, here 15. The release velocity 64 has no place in the
        // library's note-off call and is dropped.
        synth.send(0x8F, 61, 64);
        synth.send(0xB2, 7, 90);
        synth.send(0xA0, 60, 10);  // key pressure, channel pressure, system and data bytes: ignored
        synth.send(0xD0, 60, 0);
        synth.send(0xF0, 1, 2);
        synth.send(0x40, 1, 2);
        // Filled with 7 rather than 0, so that a render that wrote silence would show.
        std::vector<std::int16_t> out(8, 7);
        synth.render(out);  // no write entry: nothing written, nothing called
        EXPECT_EQ(out, std::vector<std::int16_t>(8, 7));
    }
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"program 3 10", "bend 0 8192", "on 1 60 100",
                                                     "off 15 61", "cc 2 7 90"}));
    g_fluid = nullptr;
}

bool have_timgm6mb() {
    if (std::filesystem::exists(kTimSoundFont)) return true;
    std::fprintf(stderr, "skipping: Debian's timgm6mb-soundfont is not installed (%s)\n", kTimSoundFont);
    return false;
}

TEST(FluidSynthLibrary, ANoteThroughTheSoundFontIsAudibleAndReported) {
    // Checked before stderr is captured, so that the message about the missing package reaches the
    // terminal and no capture is left open by the skip.
    if (!have_timgm6mb()) GTEST_SKIP() << "timgm6mb-soundfont not installed";
    testing::internal::CaptureStderr();
    std::unique_ptr<PcmMidiSynth> synth =
        start_soundfont_synth(kTimSoundFont, synth_places(presentation::read_dev_switches()), 44100);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(synth, nullptr);
    EXPECT_NE(err.find(std::string("gm-builtin: soundfont = ") + kTimSoundFont + "\n"), std::string::npos);
    synth->send(0xC0, 0, 0);
    synth->send(0x90, 60, 110);
    // 4410 stereo frames, left and right interleaved: 100 ms at 44100 Hz.
    std::vector<std::int16_t> out(2 * 4410);
    synth->render(out);
    // Magnitudes are compared as int because the absolute value of -32768 does not fit in 16 bits.
    const int peak = std::abs(*std::max_element(out.begin(), out.end(), [](auto a, auto b) {
        return std::abs(static_cast<int>(a)) < std::abs(static_cast<int>(b));
    }));
    // About -36 dBFS: well above rounding noise, yet low enough not to depend on the instrument's
    // exact level.
    EXPECT_GT(peak, 500);
}

// Samples loaded as presets are chosen sound as samples loaded with the
// SoundFont: a few programs, drums and a program change mid-note. They are
// not bit for bit the same (the library's 2.3 differs by a few least
// significant bits in about one sample in three hundred), so the bound is
// -60 dBFS, far below hearing.
TEST(FluidSynthLibrary, SamplesLoadedOnDemandRenderTheSameAsAllAtOnce) {
    if (!have_timgm6mb()) GTEST_SKIP() << "timgm6mb-soundfont not installed";
    FluidApi all_at_once = fluid_library_api();
    // Without this entry the start cannot switch on loading on demand, so the library loads the
    // whole SoundFont at once.
    all_at_once.setint = nullptr;
    // Plays one fixed sequence through the given entries and returns the samples. If no synth
    // starts it returns an empty vector, which the check on whole turns into a failure instead of
    // comparing nothing with nothing.
    const auto play = [](const FluidApi& api) {
        testing::internal::CaptureStderr();
        std::unique_ptr<PcmMidiSynth> synth =
            start_soundfont_synth(kTimSoundFont, synth_places(presentation::read_dev_switches()), 22050, api);
        testing::internal::GetCapturedStderr();
        std::vector<std::int16_t> pcm;
        if (synth == nullptr) return pcm;
        const auto render = [&](int frames) {
            std::vector<std::int16_t> out(2 * static_cast<std::size_t>(frames));
            synth->render(out);
            pcm.insert(pcm.end(), out.begin(), out.end());
        };
        synth->send(0xC0, 19, 0);
        synth->send(0xC1, 56, 0);
        synth->send(0x90, 60, 110);
        synth->send(0x91, 67, 90);
        // Status 0x99 is a note-on on channel index 9, the drum channel of General MIDI.
        synth->send(0x99, 36, 120);
        render(2205);
        // The program changes while key 60 is still held, so the old preset's samples must stay
        // usable until that note has ended. The note-off for it comes only after the next render.
        synth->send(0xC0, 73, 0);
        synth->send(0x90, 72, 100);
        synth->send(0x99, 38, 100);
        render(2205);
        synth->send(0x80, 60, 0);
        synth->send(0x81, 67, 0);
        render(2205);
        return pcm;
    };
    const std::vector<std::int16_t> on_demand = play(fluid_library_api());
    const std::vector<std::int16_t> whole = play(all_at_once);
    ASSERT_FALSE(whole.empty());
    ASSERT_EQ(on_demand.size(), whole.size());
    int largest = 0;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        const int d = std::abs(static_cast<int>(on_demand[i]) - static_cast<int>(whole[i]));
        largest = std::max(largest, d);
        differing += d != 0 ? 1U : 0U;
    }
    // 32 out of 32768 is 2 to the power of -10, about -60 dBFS.
    EXPECT_LE(largest, 32) << differing << " samples differ";
    // Three renders of 2205 stereo frames make 13230 samples, so fewer than 132 may differ.
    EXPECT_LT(differing, whole.size() / 100);
}

TEST(FluidSynthLibrary, AFileThatIsNoSoundFontGivesNoSynth) {
    test::TempDir dir;
    touch(dir / "broken.sf2");
    testing::internal::CaptureStderr();
    // The file exists but cannot be parsed: the caller gets a null pointer, not an exception. The
    // capture keeps the library's complaints out of the test output.
    EXPECT_EQ(start_soundfont_synth((dir / "broken.sf2").string(),
                                    synth_places(presentation::read_dev_switches()), 44100),
              nullptr);
    testing::internal::GetCapturedStderr();
}

// A SoundFont asked for that cannot be opened is replaced by the search's,
// and the player is told so, once, before the one that plays is named.
TEST(FluidSynthLibrary, AMissingSoundFontAskedForIsReplacedWithALine) {
    test::TempDir dir;
    touch(dir / "found.sf2");
    const std::string found = (dir / "found.sf2").string();
    // Built by hand instead of from the environment, so the search can only end at the touched
    // file, whatever the machine has installed.
    const SynthPlaces places{std::nullopt, found, std::nullopt};
    struct Case {
        std::string asked;
        // What stderr must start with. Only a name that was asked for and cannot be opened adds
        // the line about falling back; an empty name is no request and passes without one.
        std::string err;
    };
    const Case cases[] = {
        {"/nope.sf2", "gm-builtin: SoundFont \"/nope.sf2\" cannot be opened; falling back to " + found +
                          ".\ngm-builtin: soundfont = " + found + "\n"},
        {found, "gm-builtin: soundfont = " + found + "\n"},
        {"", "gm-builtin: soundfont = " + found + "\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        // The touched file is no SoundFont: no synth, but the choice was said.
        EXPECT_EQ(start_soundfont_synth(c.asked, places, 44100), nullptr);
        // FluidSynth may add its own complaint about the file after these.
        const std::string err = testing::internal::GetCapturedStderr();
        // rfind from position 0 can match only at the very start, which makes this a prefix test.
        EXPECT_EQ(err.rfind(c.err, 0), 0U) << c.asked << "\n" << err;
    }
}

// --- MT-32 through the stand-in library -------------------------------------

std::string fake_log() {
    // RTLD_NOLOAD yields a handle only if the library is already in the process. The log read is
    // therefore the one the code under test wrote to, and without a loaded library the answer is
    // an empty string.
    void* lib = dlopen(QUORLIX_FAKE_MT32EMU, RTLD_NOW | RTLD_NOLOAD);
    if (lib == nullptr) return {};
    const auto log = reinterpret_cast<const char* (*)()>(dlsym(lib, "fake_mt32emu_log"));
    const auto reset = reinterpret_cast<void (*)()>(dlsym(lib, "fake_mt32emu_reset"));
    // The text belongs to the library, so it is copied before the reset clears it.
    std::string text = log();
    reset();
    // Gives back only the reference taken above; the library stays loaded for whoever else holds
    // it.
    dlclose(lib);
    return text;
}

Mt32Api fake_api() {
    std::string error;
    std::optional<Mt32Api> api = load_mt32_api(QUORLIX_FAKE_MT32EMU, &error);
    EXPECT_TRUE(api.has_value()) << error;
    // Throws away what earlier tests logged. It has to follow the load, because fake_log finds
    // nothing until the library is in the process.
    fake_log();
    return api ? *api : Mt32Api{};
}

TEST(Mt32Library, AMissingLibraryOrOneWithoutTheFunctionsIsRefused) {
    std::string error;
    EXPECT_FALSE(load_mt32_api("/nonexistent/libmt32emu.so.2", &error).has_value());
    EXPECT_FALSE(error.empty());
    // The C library opens without trouble but has none of the emulator's functions, which takes
    // the second way to fail, with its own message.
    EXPECT_FALSE(load_mt32_api("libc.so.6", &error).has_value());
    EXPECT_NE(error.find("functions missing"), std::string::npos);
}

TEST(Mt32Library, RomsFoundAreLoadedThenTheSynthOpensAndPlays) {
    test::ScopedEnv env("QUORLIX_MT32_ROMS", std::nullopt);
    const Mt32Api api = fake_api();
    test::TempDir roms;
    // Mixed spellings on purpose: the message and the log below must show the names as they are on
    // disk.
    touch(roms / "cm32l_control.rom");
    touch(roms / "CM32L_PCM.ROM");
    testing::internal::CaptureStderr();
    std::unique_ptr<PcmMidiSynth> synth = start_mt32_synth(
        api, roms.path().string(), synth_places(presentation::read_dev_switches()), Mt32Model::kAuto, 32000);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(synth, nullptr);
    EXPECT_EQ(err, "mt32: CM-32L (cm32l_control.rom + CM32L_PCM.ROM) from " + roms.path().string() + "\n");
    synth->send(0x91, 60, 100);
    std::vector<std::int16_t> out(2 * 200);
    synth->render(out);
    EXPECT_NE(*std::max_element(out.begin(), out.end()), 0);
    // Destroyed before the log is read, or the closing "free" would be missing from it.
    synth.reset();
    // Both ROMs and the rate come before "open". The message is packed with the status byte
    // lowest: 0x91, 60 = 0x3c and 100 = 0x64 give 643c91. 400 samples are 200 stereo frames.
    EXPECT_EQ(fake_log(),
              "create version=0 overflow=1 instance=null\nadd_rom cm32l_control.rom\nadd_rom CM32L_PCM.ROM\n"
              "rate 32000\nopen\nmsg 643c91\nrender 200\nfree\n");
}

TEST(Mt32Library, TheModelDecidesWhichPairCountsAndNoPairFreesTheContext) {
    test::ScopedEnv env("QUORLIX_MT32_ROMS", std::nullopt);
    const Mt32Api api = fake_api();
    test::TempDir cm_only;
    touch(cm_only / "CM32L_CONTROL.ROM");
    touch(cm_only / "CM32L_PCM.ROM");
    testing::internal::CaptureStderr();
    EXPECT_EQ(start_mt32_synth(api, cm_only.path().string(), synth_places(presentation::read_dev_switches()),
                               Mt32Model::kMt32, 48000),
              nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The context is created before the ROMs are looked for, so giving up must free it. No ROM is
    // added and nothing is printed, although a full pair of the other model is there.
    EXPECT_EQ(fake_log(), "create version=0 overflow=1 instance=null\nfree\n");

    test::TempDir both;
    touch(both / "MT32_CONTROL.ROM");
    touch(both / "MT32_PCM.ROM");
    testing::internal::CaptureStderr();
    auto synth = start_mt32_synth(api, both.path().string(), synth_places(presentation::read_dev_switches()),
                                  mt32_model_of("mt32"), 48000);
    testing::internal::GetCapturedStderr();
    EXPECT_NE(synth, nullptr);
    EXPECT_EQ(mt32_model_of("cm32l"), Mt32Model::kCm32l);
    // Model names are matched exactly: capitals are not recognised and fall back to the automatic
    // choice.
    EXPECT_EQ(mt32_model_of("MT32"), Mt32Model::kAuto);
}

}  // namespace
}  // namespace quorlix::presentation
