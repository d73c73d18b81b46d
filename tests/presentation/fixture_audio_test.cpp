// The synthetic game folder sounds: every song plays on the OPL player and
// every AdLib voice of its executable renders an audible effect.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "prepare/exe_caves.h"
#include "presentation/audio/opl_music.h"
#include "presentation/audio/opl_sfx.h"
#include "tests/support/fixture_game.h"
#include "tests/support/fixture_sound.h"

namespace quorlix::presentation {
namespace {

// Widening to int lets -32768 count as 32768, which a 16-bit value cannot hold. An empty buffer
// gives 0 and so fails the loudness checks.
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
        // Twice the count passed to render: 22050 frames need 44100 samples, two for each frame.
        std::vector<std::int16_t> out(static_cast<std::size_t>(kRate) * 2);
        player.render(kRate, out.data());
        EXPECT_GT(peak(out), 1000);
    }
}

TEST(FixtureAudio, EveryAdlibVoiceRendersAnEffect) {
    const test::FixtureGame game = test::build_fixture_game();
    // Has to come before the lookups, which take only an id and so rely on voices installed
    // beforehand.
    install_adlib_sfx_voices(prepare::read_adlib_sfx_voices(game.exe));
    for (const char* id : {"SFX_HIT", "SFX_JUMP_APEX", "SFX_GENERIC"}) {
        SCOPED_TRACE(id);
        const OplSfxDef* def = opl_sfx_lookup(id);
        // Stops the test here on a failed lookup, because the pointer is dereferenced next.
        ASSERT_NE(def, nullptr);
        EXPECT_GT(peak(render_adlib_sfx(*def, 11025)), 1000);
    }
}

}  // namespace
}  // namespace quorlix::presentation
