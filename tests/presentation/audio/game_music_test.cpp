/*
 * Checks which song each level starts and that playing it leaves the right events in the audio
 * object's sequence. A game folder is written once for the suite, and the tests pass its path to
 * the music calls. The expected events come from converting the same fixture song directly with an
 * explicit track number, so the comparison covers both the choice of song and its instrument
 * mapping. The AdLib path is checked through the player's state instead, and absent audio only has
 * to return quietly.
 */
#include "presentation/audio/game_music.h"

#include <gtest/gtest.h>

#include "formats/mdi_midi.h"
#include "presentation/audio/sdl_audio.h"
#include "tests/presentation/audio/audio_test_support.h"
#include "tests/support/fixture_game.h"
#include "tests/support/fixture_sound.h"
#include "tests/support/temp_dir.h"

namespace quorlix::presentation {
namespace {

class GameMusic : public testing::Test {
protected:
    // Runs once before the first test of the suite, so every test reads the same folder and none
    // may change it.
    static void SetUpTestSuite() {
        dir_ = new test::TempDir;
        test::write_fixture_game(dir_->path());
    }
    static void TearDownTestSuite() {
        delete dir_;
        // Cleared so that no dangling pointer outlives the suite.
        dir_ = nullptr;
    }
    static std::string folder() { return dir_->path().string(); }

    // The events a MIDI backend holds after playing `member` as `track`.
    static std::vector<MidiEventMsg> converted(const std::string& member, int track) {
        MidiSequencer seq;
        seq.load(formats::build_gm_midi(test::fixture_song(member), track, true, true));
        return seq.events;
    }

    static test::TempDir* dir_;
};
test::TempDir* GameMusic::dir_ = nullptr;

// Compares event by event and in order; the lengths are checked first, so the index is valid in
// both lists.
bool same(const std::vector<MidiEventMsg>& a, const std::vector<MidiEventMsg>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].tick != b[i].tick || a[i].status != b[i].status || a[i].data1 != b[i].data1 ||
            a[i].data2 != b[i].data2 || a[i].tempo != b[i].tempo)
            return false;
    }
    return true;
}

TEST_F(GameMusic, EachLevelPlaysItsSongWithItsInstrumentMapping) {
    auto log = std::make_shared<test::SynthLog>();
    AudioSetup setup;
    setup.music_device = "gm-builtin";
    setup.no_device = true;
    SdlAudio audio(setup, test::fake_backends(false, true, std::make_shared<test::FakePorts>(), log));
    play_level_music(&audio, folder(), 5);
    EXPECT_TRUE(same(audio.sequence.events, converted("ZUL6.MDI", 3)));  // zul6.mdi is track 3
    // The same song converted with track -1 differs, which proves that the match above depends on
    // the mapping.
    EXPECT_FALSE(same(audio.sequence.events, converted("ZUL6.MDI", -1)));
    play_level_music(&audio, folder(), 3);
    EXPECT_TRUE(same(audio.sequence.events, converted("BOY16.MDI", 5)));
    // Numbers outside levels 1 to 7 leave the sequence with the song loaded before them.
    for (const int level : {0, 8, -1}) {
        play_level_music(&audio, folder(), level);
        EXPECT_TRUE(same(audio.sequence.events, converted("BOY16.MDI", 5))) << level;
    }
    // Member names are exact: the lower-case name is not in the archives.
    play_game_music(&audio, folder(), "zul1.mdi");
    EXPECT_TRUE(same(audio.sequence.events, converted("BOY16.MDI", 5)));
    play_game_music(&audio, folder(), "ZUL1.MDI");
    EXPECT_TRUE(same(audio.sequence.events, converted("ZUL1.MDI", 2)));
}

TEST_F(GameMusic, TheAdLibPlayerStartsTheSongAndMissingAudioIsQuiet) {
    AudioSetup setup;
    setup.music_device = "opl";
    setup.no_device = true;
    SdlAudio audio(setup, test::fake_backends(false, false, std::make_shared<test::FakePorts>()));
    play_level_music(&audio, folder(), 1);
    ASSERT_NE(audio.opl, nullptr);
    EXPECT_TRUE(audio.opl->playing());
    EXPECT_TRUE(audio.opl->loop());

    // These calls have no result to check: a null audio object or a null song must simply return.
    play_level_music(nullptr, folder(), 1);
    const std::vector<std::uint8_t> song = test::fixture_song("ZUL1.MDI");
    play_mdi(nullptr, &song, "ZUL1.MDI");
    play_mdi(&audio, nullptr, "ZUL1.MDI");
    setup.music_device = "none";
    SdlAudio silent(setup, test::fake_backends(false, false, std::make_shared<test::FakePorts>()));
    play_mdi(&silent, &song, "ZUL1.MDI");
    play_level_music(&silent, "/nonexistent", 2);
    EXPECT_EQ(silent.backend, "none");
}

// The table counts from 0 and levels from 1: level 3 plays BOY16.MDI above, while entry 3 is
// ROCKY.MDI, the song of level 4.
TEST(GameMusicTable, BossLevelsShareOneSong) {
    EXPECT_STREQ(kLevelMusic[1], "ROCKY.MDI");
    EXPECT_STREQ(kLevelMusic[3], "ROCKY.MDI");
    EXPECT_STREQ(kLevelMusic[5], "ROCKY.MDI");
    EXPECT_STREQ(kLevelMusic[6], "ZUL8.MDI");
}

}  // namespace
}  // namespace quorlix::presentation
