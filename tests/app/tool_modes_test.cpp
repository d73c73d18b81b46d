// The command-line tools: rendering music and sound effects, listing MIDI ports.
#include "app/tool_modes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/app_support.h"
#include "tests/presentation/audio/audio_test_support.h"
#include "tests/support/external_tool.h"
#include "tests/support/fixture_game.h"
#include "tests/support/mdi_writer.h"

namespace quorlix::test {
namespace {

// Where the timgm6mb-soundfont package installs its font. The test that renders with it skips when
// the file is absent, so a machine without the package still passes.
constexpr const char* kTimSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// Splits at line breaks and drops them. A final line break adds no empty last line, so a tool that
// prints three full lines gives exactly three entries, and empty text gives none.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A short General MIDI tune: piano chords over two seconds.
Bytes gm_song() {
    // At 96 ticks a quarter note and MIDI's default tempo of half a second per quarter, four bars
    // of 96 ticks each last the two seconds. The MT-32 test checks the first messages of this tune
    // byte for byte, so a change here must be made there too.
    MdiTrack t;
    t.program(0, 0, 0);
    for (int bar = 0; bar < 4; ++bar) {
        // The chord goes up a semitone with each bar: 60, 64, 67, then 61, 65, 68.
        for (const int note : {60, 64, 67}) t.note_on(0, 0, note + bar, 110);
        // The first note-off carries the bar's 96 ticks and the other two follow at delta 0, so
        // the three notes end together and the next chord starts at that same tick.
        t.note_off(96, 0, 60 + bar).note_off(0, 0, 64 + bar).note_off(0, 0, 67 + bar);
    }
    t.end_of_track();
    return mdi_file(96, {t.bytes()});
}

// The RMS amplitude sox measures in a WAV file, or a negative value.
double sox_rms(const std::filesystem::path& wav, const std::filesystem::path& scratch) {
    const std::filesystem::path out = scratch / "sox_stat.txt";
    // sox prints its statistics on standard error, hence the redirection of stream 2 into the
    // scratch file.
    if (run_shell("sox " + shell_quote(wav) + " -n stat 2> " + shell_quote(out)) != 0) return -1;
    for (const std::string& line : lines_of(read_text(out))) {
        // The run of spaces in the label is sox's own column padding and has to match exactly.
        // std::stod skips the blanks after the colon.
        if (line.rfind("RMS     amplitude:", 0) == 0) return std::stod(line.substr(line.find(':') + 1));
    }
    // No such line counts as a failure too. A negative value can't pass a "greater than" check, so
    // callers need no separate test for it.
    return -1;
}

// Runs the real program as a child process, with a fresh home folder for each test and one fixture
// game folder shared by the whole suite. Tests hand the game folder over as input and put their
// own files under home_.
class ToolModes : public testing::Test {
protected:
    // The game folder is built once, before the suite's first test, and is held by pointer so that
    // it can be deleted when the suite ends and not at program exit.
    static void SetUpTestSuite() {
        game_ = new TempDir;
        write_fixture_game(game_->path());
    }
    static void TearDownTestSuite() {
        delete game_;
        game_ = nullptr;
    }
    // The program runs with home_ as its current folder: a test writes home_ / "song.mid" and then
    // passes plain "song.mid". The relative paths in the expected messages rely on this.
    RunResult run(std::vector<std::string> args,
                  const std::vector<std::pair<std::string, std::string>>& env = {}) {
        return run_quorlix(args, home_.path(), env);
    }
    std::string game() const { return game_->path().string(); }

    TempDir home_;
    static TempDir* game_;
};
TempDir* ToolModes::game_ = nullptr;

TEST_F(ToolModes, RenderSfxAllPrintsOneChecksumLinePerEffectInCatalogueOrder) {
    const RunResult r = run({"--render-sfx", "all", "--game-dir", game()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 3U) << r.out;
    // Same order as the lines printed. The counts below are samples, not frames: SFX_HIT has 35280
    // + 17640 = 52920 frames, or 1.2 seconds, and so 105840 samples in stereo.
    const char* ids[] = {"SFX_HIT", "SFX_JUMP_APEX", "SFX_GENERIC"};
    // 44100 Hz: key-on and release frames, two samples each.
    const std::size_t counts[] = {2 * (35280 + 17640), 2 * (110250 + 8820), 2 * (66150 + 35280)};
    for (std::size_t i = 0; i < 3; ++i) {
        std::istringstream fields(lines[i]);
        std::string digest, id;
        std::size_t count = 0;
        fields >> digest >> count >> id;
        EXPECT_EQ(digest.size(), 16U);
        // This is the digest printed for a song that could not be opened, so an effect that shows
        // it has rendered nothing.
        EXPECT_NE(digest, "14650fb0739d0383");
        EXPECT_EQ(count, counts[i]);
        EXPECT_EQ(id, ids[i]);
    }
    // The same render again gives the same lines.
    EXPECT_EQ(run({"--render-sfx", "all", "--game-dir", game()}).out, r.out);
}

TEST_F(ToolModes, RenderSfxWritesOneWavPerEffectNamedAfterTheFileNameOnly) {
    // The dot in the folder's name is the trap: the effect's name must go before the extension of
    // the file name, giving take.2/out_SFX_HIT.wav, and not into the folder's name.
    std::filesystem::create_directories(home_ / "take.2");
    const RunResult r = run({"--render-sfx", "all", "--game-dir", game(), "--render-audio-out",
                             "take.2/out.wav", "--audio-rate", "22050"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "render-sfx: SFX_HIT -> take.2/out_SFX_HIT.wav\nrender-sfx: SFX_JUMP_APEX -> "
              "take.2/out_SFX_JUMP_APEX.wav\nrender-sfx: SFX_GENERIC -> take.2/out_SFX_GENERIC.wav\n");
    // The file name has no extension here, so the effect's name goes at its end, although the
    // folder's name still has a dot.
    const RunResult plain =
        run({"--render-sfx", "all", "--game-dir", game(), "--render-audio-out", "take.2/out"});
    EXPECT_NE(plain.out.find("-> take.2/out_SFX_HIT\n"), std::string::npos) << plain.out;
    // A single named effect is written to the given path as it stands, with no effect name added.
    const RunResult one =
        run({"--render-sfx", "SFX_HIT", "--game-dir", game(), "--render-audio-out", "one.wav"});
    EXPECT_EQ(one.out, "render-sfx: SFX_HIT -> one.wav\n");
    // The messages have been checked by now. What remains looks inside the WAV files and needs
    // soxi.
    if (!have_tool("soxi")) GTEST_SKIP() << "soxi not installed";
    EXPECT_EQ(
        run_shell("test \"$(soxi -r " + shell_quote(home_ / "take.2" / "out_SFX_HIT.wav") + ")\" = 22050"),
        0);
    EXPECT_EQ(run_shell("test \"$(soxi -c " + shell_quote(home_ / "one.wav") + ")\" = 2"), 0);
    // soxi counts samples per channel, so this is the 52920 frames of SFX_HIT at the default 44100
    // Hz, half the number that the checksum line shows.
    EXPECT_EQ(run_shell("test \"$(soxi -s " + shell_quote(home_ / "one.wav") + ")\" = 52920"), 0);
}

// Every effect's file or none: a name that is a folder is refused before any
// effect replaces its earlier file.
TEST_F(ToolModes, RenderSfxWritesEveryEffectOrNone) {
    // The blocked name is the second effect in catalogue order. Writing the files one after
    // another would already have replaced out_SFX_HIT.wav before failing here.
    std::filesystem::create_directories(home_ / "take" / "out_SFX_JUMP_APEX.wav");
    for (const char* name : {"out_SFX_HIT.wav", "out_SFX_GENERIC.wav"})
        write_text(home_ / "take" / name, "old");
    const RunResult r =
        run({"--render-sfx", "all", "--game-dir", game(), "--render-audio-out", "take/out.wav"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "render-sfx: could not write take/out_SFX_JUMP_APEX.wav: Is a directory\n");
    // No effect is reported as written, not even the one that comes before the blocked name.
    EXPECT_EQ(r.out, "");
    for (const char* name : {"out_SFX_HIT.wav", "out_SFX_GENERIC.wav"})
        EXPECT_EQ(read_text(home_ / "take" / name), "old") << name;
}

TEST_F(ToolModes, RenderSfxSkipsWhatItCannotRender) {
    // Status 77 means skipped: there was nothing to render. Status 1, further down, means that the
    // effect was there but its file could not be written.
    const RunResult nope = run({"--render-sfx", "NOPE", "--game-dir", game()});
    EXPECT_EQ(nope.status, 77);
    EXPECT_EQ(nope.err, "render-sfx: 'NOPE' produced nothing\n");
    TempDir empty;
    const RunResult no_exe = run({"--render-sfx", "all", "--game-dir", empty.path().string()});
    EXPECT_EQ(no_exe.status, 77);
    EXPECT_EQ(no_exe.err,
              "render-sfx: no game executable under '" + empty.path().string() + "' \xE2\x80\x94 SKIP\n");
    // A missing output folder is not created; the system's reason ends up in the message.
    const RunResult unwritable =
        run({"--render-sfx", "SFX_HIT", "--game-dir", game(), "--render-audio-out", "missing/dir/x.wav"});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_EQ(unwritable.err, "render-sfx: could not write missing/dir/x.wav: No such file or directory\n");
}

TEST_F(ToolModes, RenderAudioReadsItsFileOrSaysWhyNot) {
    // An empty file opens without a system error, so it needs a message of its own, unlike the two
    // cases after it, which show the system's reason.
    write_file(home_ / "empty.mid", {});
    const RunResult empty = run({"--render-audio", "empty.mid", "--music-device", "opl"});
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.err, "render-audio: cannot read empty.mid: the file is empty\n");
    const RunResult missing = run({"--render-audio", "nowhere.mid"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "render-audio: cannot read nowhere.mid: No such file or directory\n");
    const RunResult folder = run({"--render-audio", "."});
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.err, "render-audio: cannot read .: Is a directory\n");
}

// A value is echoed as every message line echoes one: its first 64 bytes,
// control characters escaped, "..." after a cut; never 100 KB or a raw line
// break that would forge a line of its own. A path is shown whole, up to
// the longest a path can be.
TEST_F(ToolModes, MessagesShowTheToolValuesCutAndEscaped) {
    // The line break counts as one byte towards the limit although it is shown as two characters.
    // "a", the break and "b" make 3 bytes, so 61 more fill the 64 of a plain value and 4093 more
    // fill the 4096 of a path.
    const std::string huge = "a\nb" + std::string(100000, 'c');
    const std::string shown = "a\\nb" + std::string(61, 'c') + "...";
    const std::string shown_path = "a\\nb" + std::string(4093, 'c') + "...";
    // The 80 letters alone take this past 64 bytes, so the message shows it whole only if it is
    // treated as a path. The folder does not exist, which makes the write fail.
    const std::string long_path = home_.path().string() + "/" + std::string(80, 'd') + "/another_level.wav";
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"--render-audio", huge}, 1, "render-audio: cannot read " + shown_path + ": File name too long\n"},
        {{"--render-audio", "no\rwhere.mid"},
         1,
         "render-audio: cannot read no\\rwhere.mid: No such file or directory\n"},
        {{"--render-sfx", "SFX_HIT", "--game-dir", game(), "--render-audio-out", long_path},
         1,
         "render-sfx: could not write " + long_path + ": No such file or directory\n"},
        {{"--render-sfx", huge, "--game-dir", game()}, 77, "render-sfx: '" + shown + "' produced nothing\n"},
        {{"--render-sfx", "SFX\tHIT", "--game-dir", game()},
         77,
         "render-sfx: 'SFX\\tHIT' produced nothing\n"},
    };
    for (const auto& c : cases) {
        // The whole of standard error is compared, so a raw line break or an additional line would
        // fail the case.
        const RunResult r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.front();
        EXPECT_EQ(r.err, c.err) << c.args.front();
    }
}

TEST_F(ToolModes, ASongTheAdLibPlayerCannotOpenRendersNoSamples) {
    // Five bytes of text are no song, yet the run succeeds and reports its full length: 2 seconds
    // by default at 44100 Hz, or 88200 frames.
    write_file(home_ / "notes.txt", {'h', 'e', 'l', 'l', 'o'});
    const RunResult r = run({"--render-audio", "notes.txt", "--music-device", "opl"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "14650fb0739d0383  88200  opl\n");
    // Half a second gives 22050 frames, so the rate of 4000 was not used and 44100 was. The digest
    // equals the one for 88200 frames: it does not depend on the length asked for.
    const RunResult half = run({"--render-audio", "notes.txt", "--music-device", "opl", "--render-audio-secs",
                                "0.5", "--audio-rate", "4000"});
    EXPECT_EQ(half.out, "14650fb0739d0383  22050  opl\n");
    // The counterpart: a song that does open must give another digest. Two seconds at 22050 Hz are
    // 44100 frames.
    write_file(home_ / "song.mdi", demo_mdi_song());
    const RunResult song =
        run({"--render-audio", "song.mdi", "--music-device", "opl", "--audio-rate", "22050"});
    EXPECT_EQ(song.status, 0);
    EXPECT_NE(song.out.rfind("14650fb0739d0383", 0), 0U);
    EXPECT_NE(song.out.find("  44100  opl\n"), std::string::npos) << song.out;
}

TEST_F(ToolModes, RenderAudioSecondsMustBeAPositiveFiniteNumberUpToAnHour) {
    // The file exists and can be read, so the seconds are what gets refused. Status 2 marks a bad
    // command line, apart from 1 for a failed read or write.
    write_file(home_ / "notes.txt", {'x'});
    // "inf" and "nan" parse as numbers and have to be refused by the range check. A nan compares
    // false with everything, so a check written as "too small or too large" would let it through.
    for (const char* bad : {"0", "-1", "inf", "nan", "3600.5", "1e9"}) {
        const RunResult r = run({"--render-audio", "notes.txt", "--render-audio-secs", bad});
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_EQ(
            r.err,
            std::string("quorlix: --render-audio-secs must be more than 0 and at most 3600 seconds (got '") +
                bad + "')\n");
    }
    EXPECT_EQ(run({"--render-audio", "notes.txt", "--render-audio-secs", "abc"}).status, 2);
    // Exactly an hour is still accepted: 3600 seconds at 8000 Hz are 28800000 frames.
    const RunResult hour = run({"--render-audio", "notes.txt", "--music-device", "opl", "--render-audio-secs",
                                "3600", "--audio-rate", "8000"});
    EXPECT_EQ(hour.out, "14650fb0739d0383  28800000  opl\n");
}

TEST_F(ToolModes, TheSoundFontSynthRendersAnAudibleWav) {
    if (!std::filesystem::exists(kTimSoundFont)) GTEST_SKIP() << "timgm6mb-soundfont not installed";
    write_file(home_ / "song.mid", gm_song());
    const RunResult r = run({"--render-audio", "song.mid", "--music-device", "gm-builtin", "--soundfont",
                             kTimSoundFont, "--render-audio-out", "song.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "render-audio: 88200 frames @ 44100 Hz (gm-builtin) -> song.wav\n");
    if (!have_tool("soxi") || !have_tool("sox")) GTEST_SKIP() << "sox not installed";
    EXPECT_EQ(run_shell("test \"$(soxi -s " + shell_quote(home_ / "song.wav") + ")\" = 88200"), 0);
    // Full scale is 1, so this asks for a little sound, not a certain loudness. It also fails when
    // sox_rms returns -1.
    EXPECT_GT(sox_rms(home_ / "song.wav", home_.path()), 0.005);
    // The same render as before with another output path, so the failure comes from the writing
    // and not from the synth.
    const RunResult unwritable = run({"--render-audio", "song.mid", "--music-device", "gm-builtin",
                                      "--soundfont", kTimSoundFont, "--render-audio-out", "no/such/dir.wav"});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(
        unwritable.err.find("render-audio: could not write no/such/dir.wav: No such file or directory\n"),
        std::string::npos);
}

TEST_F(ToolModes, Mt32WithoutRomsIsSkippedAndWithThemRendersThroughTheLibrary) {
    write_file(home_ / "song.mid", gm_song());
    // This has to run before the ROM files are written below, while the folder "roms" does not
    // exist.
    const RunResult none =
        run({"--render-audio", "song.mid", "--music-device", "mt32-builtin", "--rom-dir", "roms"});
    EXPECT_EQ(none.status, 77);
    EXPECT_NE(none.err.find(
                  "render-audio: no synth backend for 'mt32-builtin' \xE2\x80\x94 SKIP (MT-32 needs ROMs; GM "
                  "needs a SoundFont)\n"),
              std::string::npos)
        << none.err;

    // One byte each is enough, because the fake library stands in for the real one. The names
    // differ in case, and the message and the log below must show each as it is on disk.
    write_file(home_ / "roms" / "CM32L_CONTROL.ROM", {1});
    write_file(home_ / "roms" / "cm32l_pcm.rom", {2});
    // The loader searches LD_LIBRARY_PATH ahead of the system's folders, so the program picks up
    // the fake library, which logs its calls to the file named in FAKE_MT32EMU_LOG.
    const std::string library_dir = std::filesystem::path(QUORLIX_FAKE_MT32EMU).parent_path().string();
    const std::string log = (home_ / "mt32.log").string();
    const RunResult r = run({"--render-audio", "song.mid", "--music-device", "mt32-builtin", "--rom-dir",
                             "roms", "--render-audio-secs", "0.1", "--audio-rate", "32000"},
                            {{"LD_LIBRARY_PATH", library_dir}, {"FAKE_MT32EMU_LOG", log}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "mt32: CM-32L (CM32L_CONTROL.ROM + cm32l_pcm.rom) from roms\n");
    EXPECT_NE(r.out.find("  3200  mt32-builtin\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.rfind("14650fb0739d0383", 0), 0U);
    const std::string calls = read_text(log);
    // The order matters: both ROMs and the rate come before open, and the messages after it. A
    // message is packed with its status in the low byte: 6e3c90 is note-on 90, note 3c (60),
    // velocity 6e (110), the first note of gm_song.
    EXPECT_EQ(calls.rfind("create version=0 overflow=1 instance=null\nadd_rom CM32L_CONTROL.ROM\nadd_rom "
                          "cm32l_pcm.rom\nrate 32000\nopen\nmsg 0000c0\nmsg 6e3c90\n",
                          0),
              0U)
        << calls;
    // A tenth of a second at 32000 Hz is 3200 frames, asked for in blocks of 1024: three full ones
    // and a rest of 128.
    EXPECT_NE(calls.find("render 1024\nrender 1024\nrender 1024\nrender 128\n"), std::string::npos);
    // The synth is released as the very last call.
    EXPECT_EQ(calls.substr(calls.size() - 5), "free\n");
}

TEST_F(ToolModes, ListingMidiPortsWithoutPortsSaysSo) {
    const RunResult r = run({"--list-midi-ports"});
    EXPECT_EQ(r.status, 0);
    // Whether there are ports depends on the machine, so the test skips where a list is printed.
    // The status must be 0 either way.
    if (r.out.rfind("Available MIDI output ports:\n", 0) == 0) GTEST_SKIP() << "this machine has MIDI ports";
    EXPECT_EQ(r.out,
              "No MIDI output ports found.  Connect a MIDI device, run MUNT, or create a virtual MIDI port "
              "(CoreMIDI / ALSA seq).\n");
}

// Calls the command directly and not through a child process, because the fake ports have to be
// passed in as an object.
TEST(ToolModesInProcess, OnlyAHostMidiPortCannotRenderOffline) {
    auto ports = std::make_shared<FakePorts>();
    ports->names = {"Outside synth"};
    app::CliArgs args;
    app::PlaySettings settings;
    TempDir dir;
    write_file(dir / "song.mid", gm_song());
    // An absolute path, since the test process does not run inside the temporary folder.
    args.render_audio = (dir / "song.mid").string();
    settings.music_device = "host-midi";
    // Both streams are captured around the call alone and released before the checks, so that a
    // failing check can print its message.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const int status = app::render_audio_command(args, settings, presentation::read_dev_switches(),
                                                 fake_backends(false, false, ports));
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    // A port that exists does not help: it can play but hands back no samples, so the command
    // skips with 77 and prints no result line.
    EXPECT_EQ(status, 77);
    EXPECT_EQ(out, "");
    EXPECT_NE(
        err.find("render-audio: no synth backend for 'host-midi' \xE2\x80\x94 SKIP (host MIDI cannot render "
                 "offline)\n"),
        std::string::npos)
        << err;
}

}  // namespace
}  // namespace quorlix::test
