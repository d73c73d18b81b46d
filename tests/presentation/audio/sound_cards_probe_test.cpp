/*
 * Probes for MT-32 ROMs, a SoundFont and a MIDI port four times while files and ports change in
 * between, to show that each probe looks afresh and keeps no earlier answer.
 */
#include <gtest/gtest.h>

#include "presentation/audio/sound_cards.h"
#include "tests/app/app_support.h"
#include "tests/presentation/audio/audio_test_support.h"
#include "tests/support/temp_dir.h"

namespace quorlix::presentation {
namespace {

TEST(SoundCardProbe, FindsEachResourceAndSeesWhatWasAddedSinceTheLastProbe) {
    // Both variables are unset so that they cannot supply ROMs or a SoundFont in place of the
    // arguments.
    test::ScopedEnv roms_env("QUORLIX_MT32_ROMS", std::nullopt);
    test::ScopedEnv sf_env("QUORLIX_SOUNDFONT", std::nullopt);
    test::TempDir dir;
    // One byte is enough, since the probe goes by file names and does not load the ROMs.
    test::write_file(dir / "roms" / "mt32_control.rom", {1});
    test::write_file(dir / "roms" / "MT32_PCM.ROM", {1});
    test::write_file(dir / "mixed" / "CM32L_CONTROL.ROM", {1});
    test::write_file(dir / "mixed" / "MT32_PCM.ROM", {1});
    test::write_file(dir / "font.sf2", {1});

    auto ports = std::make_shared<test::FakePorts>();
    ports->names = {"Synth"};
    const SoundCardAvail found =
        probe_sound_cards((dir / "roms").string(), (dir / "font.sf2").string(),
                          synth_places(presentation::read_dev_switches()), test::fake_midi_out(ports));
    EXPECT_TRUE(found.mt32);
    EXPECT_TRUE(found.gm);
    EXPECT_TRUE(found.midi);

    // The fake outputs share this object, so emptying the list unplugs the port for the probes
    // that follow.
    ports->names.clear();
    const SoundCardAvail mixed =
        probe_sound_cards((dir / "mixed").string(), (dir / "font.sf2").string(),
                          synth_places(presentation::read_dev_switches()), test::fake_midi_out(ports));
    EXPECT_FALSE(mixed.mt32);  // a control ROM of one model and a PCM ROM of the other
    EXPECT_FALSE(mixed.midi);

    // The same setting again, after the player added the matching control
    // ROM and unplugged the port: the probe sees both.
    test::write_file(dir / "mixed" / "MT32_CONTROL.ROM", {1});
    const SoundCardAvail again =
        probe_sound_cards((dir / "mixed").string(), (dir / "font.sf2").string(),
                          synth_places(presentation::read_dev_switches()), test::fake_midi_out(ports));
    EXPECT_TRUE(again.mt32);
    EXPECT_FALSE(again.midi);
    // Back to the first folder, whose earlier probe did find a port: an answer remembered by
    // setting would still report it.
    const SoundCardAvail first_again =
        probe_sound_cards((dir / "roms").string(), (dir / "font.sf2").string(),
                          synth_places(presentation::read_dev_switches()), test::fake_midi_out(ports));
    EXPECT_FALSE(first_again.midi);
    // One output opened for each of the four probes, so none was answered from an earlier result.
    EXPECT_EQ(ports->created, 4);
}

}  // namespace
}  // namespace quorlix::presentation
