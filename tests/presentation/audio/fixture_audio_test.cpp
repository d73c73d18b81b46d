// The synthetic game folder sounds: every song plays on the OPL player and
// through the General MIDI synth, and every AdLib voice of its executable
// renders an audible effect.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "formats/mdi_midi.h"
#include "prepare/exe_caves.h"
#include "presentation/audio/opl_music.h"
#include "presentation/audio/opl_sfx.h"
#include "presentation/audio/sdl_audio.h"
#include "tests/support/fixture_game.h"
#include "tests/support/fixture_sound.h"

namespace quorlix::presentation {
namespace {

int peak(const std::vector<std::int16_t>& samples) {
    int p = 0;
    for (std::int16_t s : samples) p = std::max(p, std::abs(static_cast<int>(s)));
    return p;
}

TEST(FixtureAudio, EverySongPlaysAudibly) {
    constexpr int kRate = 22050;
    for (const std::string& name : test::fixture_song_names()) {
        SCOPED_TRACE(name);
        OplMusicPlayer player(kRate);
        ASSERT_TRUE(player.open(test::fixture_song(name)));
        std::vector<std::int16_t> out(static_cast<std::size_t>(kRate) * 2);
        player.render(kRate, out.data());
        EXPECT_GT(peak(out), 1000);
    }
}

// Each song as the General MIDI device plays it: converted the way the game
// converts it, through FluidSynth with Debian's small SoundFont. Audible means
// a peak above -30 dBFS; no sample may sit at full scale, where it clipped.
TEST(FixtureAudio, EverySongIsAudibleInGeneralMidiWithoutClipping) {
    constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    if (!std::filesystem::exists(kSoundFont)) GTEST_SKIP() << "timgm6mb-soundfont not installed";
    constexpr int kRate = 22050;
    constexpr int kMinus30Dbfs = 1036;  // 32767 * 10^(-30/20)
    AudioSetup setup;
    setup.music_device = "gm-builtin";
    setup.soundfont = kSoundFont;
    setup.no_device = true;
    setup.audio_rate = kRate;
    for (const std::string& name : test::fixture_song_names()) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStderr();  // the synth names its SoundFont
        SdlAudio audio(setup);
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(audio.backend, "gm-builtin");
        std::string lower = name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::vector<std::uint8_t> midi =
            formats::build_gm_midi(test::fixture_song(name), formats::mdi_track_id(lower), true, true);
        const std::vector<std::int16_t> out = audio.render_offline(midi, kRate * 3);
        EXPECT_GT(peak(out), kMinus30Dbfs);
        EXPECT_LT(peak(out), 32767);
    }
}

TEST(FixtureAudio, EveryAdlibVoiceRendersAnEffect) {
    const test::FixtureGame game = test::build_fixture_game();
    const OplSfxCatalogue catalogue = adlib_sfx_catalogue(prepare::read_adlib_sfx_voices(game.exe));
    for (const char* id : {"SFX_HIT", "SFX_JUMP_APEX", "SFX_GENERIC"}) {
        SCOPED_TRACE(id);
        const OplSfxDef* def = opl_sfx_lookup(catalogue, id);
        ASSERT_NE(def, nullptr);
        EXPECT_GT(peak(render_adlib_sfx(*def, 11025)), 1000);
    }
}

}  // namespace
}  // namespace quorlix::presentation
