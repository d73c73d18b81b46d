// The mixer and the music backend choice, without an output device.
#include "presentation/audio/sdl_audio.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presentation/audio/synth_search.h"
#include "tests/presentation/audio/audio_test_support.h"
#include "tests/support/mdi_writer.h"

namespace quorlix::presentation {
namespace {

using test::FakePorts;
using test::SynthLog;

// Settings for a mixer that is driven by direct calls instead of a device callback. The fixed
// 48000 Hz rate lets the tests state exact frame counts.
AudioSetup offline(const std::string& device) {
    AudioSetup setup;
    setup.music_device = device;
    setup.no_device = true;
    setup.audio_rate = 48000;
    return setup;
}

// Wraps one track in a file with 96 ticks to the quarter note, so 96 ticks last 0.5 s at the
// default tempo.
std::vector<std::uint8_t> smf(const test::MdiTrack& track) {
    return test::mdi_file(96, {track.bytes()});
}

TEST(SdlAudioMix, ASongEndWrapsInTheSameCallAfterAllNotesOffOnSixteenChannels) {
    auto log = std::make_shared<SynthLog>();
    SdlAudio audio(offline("gm-builtin"),
                   test::fake_backends(false, true, std::make_shared<FakePorts>(), log));
    ASSERT_EQ(audio.backend, "gm-builtin");
    test::MdiTrack t;
    t.note_on(0, 0, 60, 100).note_off(96, 0, 60);  // 0.5 s at 120 bpm
    // The song ends at frame 24000. Blocks hold up to 1024 frames, so the 24th starts at 23552 and
    // runs to 24512, covering the note-off, the wrap and the first note of the next pass.
    audio.render_offline(smf(t), 24000 + 512);
    // The last event falls in the block that also holds the loop.
    const auto& m = log->messages;
    // Note-on and note-off, one all-notes-off for each of 16 channels, then the note-on of the
    // second pass. Silencing comes before the restart, or it would cut the new note.
    ASSERT_EQ(m.size(), 2U + 16U + 1U);
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(m[2 + static_cast<std::size_t>(c)],
                  (std::vector<std::uint8_t>{static_cast<std::uint8_t>(0xB0 + c), 123, 0}));
    EXPECT_EQ(m.back(), (std::vector<std::uint8_t>{0x90, 60, 100}));
    // Every event is sent before the render of its block.
    EXPECT_EQ(log->render_after.back(), m.size());
}

TEST(SdlAudioMix, ABlockOfTwoThousandFiveHundredFramesRendersAs1024And1024And452) {
    auto log = std::make_shared<SynthLog>();
    SdlAudio audio(offline("mt32-builtin"),
                   test::fake_backends(true, false, std::make_shared<FakePorts>(), log));
    test::MdiTrack t;
    t.note_on(0, 0, 60, 100);
    const std::vector<std::int16_t> out = audio.render_offline(smf(t), 2500);
    EXPECT_EQ(out.size(), 5000U);
    // Frames are counted here, while the returned buffer holds two samples per frame, hence 5000
    // for 2500 frames.
    EXPECT_EQ(log->render_frames, (std::vector<std::size_t>{1024, 1024, 452}));
    // Zero and negative lengths give an empty buffer.
    EXPECT_TRUE(audio.render_offline(smf(t), 0).empty());
    EXPECT_TRUE(audio.render_offline(smf(t), -3).empty());
}

// Both events sit at tick 0, so wrapping never moves time forward. The mixer has to limit itself
// to one pass per callback, or the call would not return.
TEST(SdlAudioMix, AZeroTimeLoopingSongStillEndsEveryCallback) {
    auto log = std::make_shared<SynthLog>();
    SdlAudio audio(offline("gm"), test::fake_backends(false, true, std::make_shared<FakePorts>(), log));
    test::MdiTrack t;
    t.note_on(0, 0, 60, 100).note_off(0, 0, 60);
    audio.render_offline(smf(t), 3000);  // three callbacks
    // Each callback sends the two events and 16 all-notes-off messages once.
    EXPECT_EQ(log->messages.size(), 3 * (2U + 16U));
}

TEST(SdlAudioMix, MusicGainOfOneLeavesTheSynthBitIdenticalAndLowerGainsTruncateTowardZero) {
    for (const float gain : {1.0F, 0.6F}) {
        auto log = std::make_shared<SynthLog>();
        SdlAudio audio(offline("gm"), test::fake_backends(false, true, std::make_shared<FakePorts>(), log));
        // The cast relies on fake_backends supplying a RecordingSynth. Its ramp runs through the
        // 16-bit range several times, so both signs and the extremes are compared.
        static_cast<test::RecordingSynth*>(audio.synth.get())->ramp = true;
        audio.music_gain = gain;
        std::vector<std::int16_t> out(2 * 4000);
        audio.mix(out);
        for (std::size_t i = 0; i < out.size(); ++i) {
            const auto raw = static_cast<std::int16_t>((static_cast<long long>(i) * 37) % 65536 - 32768);
            // Truncation shows on negative samples: -32768 x 0.6 is -19660.8 and becomes -19660,
            // where rounding down would give -19661. The product is taken in float so that the
            // expected value is computed at the same precision.
            const auto want = gain == 1.0F ? raw : static_cast<std::int16_t>(static_cast<float>(raw) * 0.6F);
            ASSERT_EQ(out[i], want) << i;
        }
    }
    // The fade multiplies in as well.
    SdlAudio audio(offline("gm"), test::fake_backends(false, true, std::make_shared<FakePorts>(),
                                                      std::make_shared<SynthLog>(), 1001));
    audio.fade_gain = 0.5F;
    std::vector<std::int16_t> out(8);
    audio.mix(out);
    // The synth's constant 1001 halves to 500.5 and is cut to 500.
    EXPECT_EQ(out[0], 500);
}

TEST(SdlAudioMix, EffectsAddToBothChannelsSaturateAndFinishedVoicesLeave) {
    SdlAudio audio(offline("none"), test::fake_backends(false, false, std::make_shared<FakePorts>()));
    // Effect samples are mono; a voice is a shared pointer to them plus the position of the next
    // sample to play.
    auto loud =
        std::make_shared<const std::vector<std::int16_t>>(std::vector<std::int16_t>{30000, -30000, 100});
    auto quiet =
        std::make_shared<const std::vector<std::int16_t>>(std::vector<std::int16_t>{10000, -10000, 7, 9, 11});
    audio.voices.push_back({loud, 0});
    audio.voices.push_back({quiet, 0});
    audio.sfx_gain = 1.0F;
    std::vector<std::int16_t> out(2 * 4);
    audio.mix(out);
    // 30000 + 10000 clamps to 32767 and the negative pair to -32768, instead of wrapping. The
    // third frame is 100 + 7, and the fourth has the longer effect alone.
    EXPECT_EQ(out, (std::vector<std::int16_t>{32767, 32767, -32768, -32768, 107, 107, 9, 9}));
    // The three-sample voice has ended and been removed; the other has played four of its five
    // samples.
    EXPECT_EQ(audio.voices.size(), 1U);
    EXPECT_EQ(audio.voices[0].position, 4U);
    std::vector<std::int16_t> none;
    audio.mix(none);  // no frames: only the finished voices go
    EXPECT_EQ(audio.voices.size(), 1U);
    audio.mix(out);
    EXPECT_TRUE(audio.voices.empty());
    // The last sample plays and the rest is silence. The buffer still held the previous mix, so
    // the 0 also shows that mix overwrites its output instead of adding to it.
    EXPECT_EQ(out[0], 11);
    EXPECT_EQ(out[2], 0);

    // The effects' gain scales each sample before it is added, truncating toward zero.
    audio.sfx_gain = 0.5F;
    audio.voices.push_back({quiet, 0});
    audio.voices.push_back({loud, 1});
    audio.mix(out);
    // One voice starts at its first sample, the other at its second: 5000 - 15000 = -10000, then
    // -5000 + 50 = -4950. After that the shorter one is over, and 3.5 and 4.5 are cut to 3 and 4.
    EXPECT_EQ(out, (std::vector<std::int16_t>{-10000, -10000, -4950, -4950, 3, 3, 4, 4}));
}

TEST(SdlAudioMix, RateAndBufferTakeOnlyValuesInTheirRanges) {
    struct Case {
        int requested_rate;
        int rate;
        int requested_buffer;
        int buffer;
    };
    // Rates from 8000 to 192000 are kept and others become 48000. Buffers from 64 to 16384 are
    // lowered to a power of two and others become 2048. The request for 1000 tells the two rules
    // apart, since it gives 512, while 3000 gives 2048 under either.
    for (const Case c : {Case{7999, 48000, 63, 2048}, Case{8000, 8000, 64, 64},
                         Case{192000, 192000, 3000, 2048}, Case{192001, 48000, 16384, 16384},
                         Case{44100, 44100, 16385, 2048}, Case{22050, 22050, 1000, 512}}) {
        AudioSetup setup = offline("none");
        setup.audio_rate = c.requested_rate;
        setup.audio_buffer = c.requested_buffer;
        const SdlAudio audio(setup, test::fake_backends(false, false, std::make_shared<FakePorts>()));
        EXPECT_EQ(audio.rate, c.rate) << c.requested_rate;
        EXPECT_EQ(audio.buffer_frames, c.buffer) << c.requested_buffer;
    }
}

TEST(SdlAudioMix, MixBalanceFollowsTheLookAndKeepsGivenGains) {
    SdlAudio audio(offline("none"), test::fake_backends(false, false, std::make_shared<FakePorts>()));
    // A negative gain means "not given", so the look chooses it; the look also sets the voice cap.
    audio.set_mix_balance(true, -1, -1);
    EXPECT_EQ(audio.voice_cap, 8);
    EXPECT_FLOAT_EQ(audio.music_gain, 0.6F);
    EXPECT_FLOAT_EQ(audio.sfx_gain, 1.0F);
    audio.set_mix_balance(false, -1, 0.25F);
    EXPECT_EQ(audio.voice_cap, 1);
    EXPECT_FLOAT_EQ(audio.music_gain, 1.0F);
    EXPECT_FLOAT_EQ(audio.sfx_gain, 0.25F);
    // Zero is a given gain and mutes the music; it must not be taken for an unset one.
    audio.set_mix_balance(true, 0.0F, -1);
    EXPECT_FLOAT_EQ(audio.music_gain, 0.0F);
}

TEST(SdlAudioMusic, FadeWhileUnthrottledEndsAtOnceAndTheNextSongRestoresTheGain) {
    AudioSetup setup = offline("opl");
    setup.unthrottled = true;
    SdlAudio audio(setup, test::fake_backends(false, false, std::make_shared<FakePorts>()));
    audio.fade_out_music();
    // With no real-time pacing there is nothing to fade across, so the gain drops to zero inside
    // the call. Without the reset in play_music the next song would stay silent.
    EXPECT_EQ(audio.fade_gain.load(), 0.0F);
    audio.play_music(test::demo_mdi_song(), 2);
    EXPECT_EQ(audio.fade_gain.load(), 1.0F);
    EXPECT_TRUE(audio.opl->playing());
    EXPECT_TRUE(audio.opl->loop());
}

TEST(SdlAudioMusic, ASecondSongOnASoftSynthSilencesTheFirstAndStopKeepsTheTail) {
    auto log = std::make_shared<SynthLog>();
    SdlAudio audio(offline("gm"), test::fake_backends(false, true, std::make_shared<FakePorts>(), log));
    audio.play_music(test::demo_mdi_song(), 2);
    // play_music sends the 16 all-notes-off messages even though nothing has sounded yet. The
    // song's own events wait in the sequence until a mix sends them.
    ASSERT_EQ(log->messages.size(), 16U);  // notes off before the switch
    EXPECT_FALSE(audio.sequence.events.empty());
    audio.stop_music();
    EXPECT_EQ(log->messages.size(), 32U);
    // Stopping empties the event list but leaves a usable division of 96.
    EXPECT_TRUE(audio.sequence.events.empty());
    EXPECT_EQ(audio.sequence.division, 96);
    std::vector<std::int16_t> out(64);
    audio.mix(out);  // the synth still renders its release
    // 64 samples are 32 stereo frames. The synth must keep rendering with no song loaded, or the
    // released notes would be cut off.
    EXPECT_EQ(log->render_frames.back(), 32U);
}

// --- choosing the backend -------------------------------------------------

struct Choice {
    std::string device;
    // Lets "auto" pick the SoundFont synth; a device named outright ignores it, as the gm-builtin
    // row with false shows.
    bool auto_gm;
    bool roms;
    bool soundfont;
    bool ports;
    std::string backend;
    // Set when a requested built-in synth or an unknown name ends on opl. It stays false when host
    // MIDI finds no port and the auto chain takes over, even if that chain also ends on opl.
    bool fell_back;
    std::string message;  // standard error, exactly; "<roms>" stands for the searched folders
};

TEST(SdlAudioBackend, SelectionTable) {
    const std::string no_port_msg =
        "host-midi: no MIDI output ports found.  Connect a MIDI device, run MUNT, or create a virtual MIDI "
        "port "
        "(CoreMIDI / ALSA seq).\n";
    const std::string fallback = "audio: falling back to AdLib FM music.\n";
    std::string searched;
    // Built with the production search function, so the expected text follows its folder list and
    // order. Each folder is followed by a space, the last one included.
    for (const std::string& dir : rom_search_dirs("/roms", SynthPlaces{})) searched += dir + " ";
    const std::string mt32_msg =
        "audio: mt32-builtin unavailable \xE2\x80\x94 no MT-32/CM-32L ROM pair found.  Searched: " +
        searched +
        "\n  Need CM32L_CONTROL.ROM + CM32L_PCM.ROM, or MT32_CONTROL.ROM + MT32_PCM.ROM (any "
        "case).\n" +
        fallback;
    const std::string gm_msg =
        "audio: gm-builtin unavailable \xE2\x80\x94 FluidSynth loaded, but no SoundFont was found.  Pass "
        "--soundfont "
        "<file.sf2> or install one.\n" +
        fallback;
    // Used for unknown names such as "midi", and for "gm" when there is no SoundFont; "gm-builtin"
    // gets the longer text above.
    const auto typo = [&](const std::string& d) {
        return "audio: music device '" + d + "' could not start.  Check the device name for typos.\n" +
               fallback;
    };
    // The auto rows show the order: ROMs first, then a SoundFont if allowed, then opl. "host-midi"
    // and "mt32" share one backend, and the host rows without a port run through that same order
    // after printing two messages.
    const std::vector<Choice> table = {
        {"auto", true, true, true, false, "mt32-builtin", false, ""},
        {"auto", true, false, true, false, "gm-builtin", false, ""},
        {"auto", false, false, true, false, "opl", false, ""},
        {"auto", true, false, false, false, "opl", false, ""},
        {"mt32-builtin", true, true, true, false, "mt32-builtin", false, ""},
        {"mt32-builtin", true, false, true, false, "opl", true, mt32_msg},
        {"gm-builtin", true, true, true, false, "gm-builtin", false, ""},
        {"gm-builtin", false, true, true, false, "gm-builtin", false, ""},
        {"gm-builtin", true, true, false, false, "opl", true, gm_msg},
        {"gm", true, false, false, false, "opl", true, typo("gm")},
        {"gm", true, false, true, false, "gm-builtin", false, ""},
        {"opl", true, true, true, true, "opl", false, ""},
        {"none", true, true, true, true, "none", false, ""},
        {"off", true, true, true, true, "none", false, ""},
        {"midi", true, true, true, true, "opl", true, typo("midi")},
        {"fluid", true, true, true, true, "opl", true, typo("fluid")},
        {"host-midi", true, false, false, true, "host-midi", false,
         "host-midi: routing music to port \"Synth A\"\n"},
        {"mt32", true, false, false, true, "host-midi", false,
         "host-midi: routing music to port \"Synth A\"\n"},
        {"gm-host", true, false, false, true, "gm-host", false,
         "gm-host: routing GM music to port \"Synth A\"\n"},
        {"host-midi", true, false, false, false, "opl", false,
         no_port_msg + "host-midi: no MIDI output available; falling back to the auto synth chain.\n"},
        {"mt32", true, true, false, false, "mt32-builtin", false,
         no_port_msg + "host-midi: no MIDI output available; falling back to the auto synth chain.\n"},
        {"gm-host", true, false, true, false, "gm-builtin", false,
         no_port_msg + "gm-host: no MIDI output available; falling back to the auto synth chain.\n"},
    };
    for (const Choice& c : table) {
        auto ports = std::make_shared<FakePorts>();
        // Two ports are offered, and the expected messages name the first.
        if (c.ports) ports->names = {"Synth A", "Synth B"};
        AudioSetup setup = offline(c.device);
        setup.music_auto_gm = c.auto_gm;
        setup.rom_dir = "/roms";
        // The messages are printed while the object is constructed, so capture has to begin before
        // that. It is ended right after, because gtest permits one stderr capture at a time.
        testing::internal::CaptureStderr();
        const SdlAudio audio(setup, test::fake_backends(c.roms, c.soundfont, ports));
        const std::string err = testing::internal::GetCapturedStderr();
        SCOPED_TRACE(c.device);
        EXPECT_EQ(audio.backend, c.backend);
        EXPECT_EQ(audio.music_fell_back, c.fell_back);
        EXPECT_EQ(err, c.message);
        // These three checks tie the backend name to what exists: a host port, the FM player or a
        // soft synth. For "none" all of them must be absent.
        EXPECT_EQ(audio.host_active, c.backend == "host-midi" || c.backend == "gm-host");
        EXPECT_EQ(audio.opl != nullptr, c.backend == "opl");
        EXPECT_EQ(audio.synth != nullptr, c.backend == "mt32-builtin" || c.backend == "gm-builtin");
    }
}

TEST(SdlAudioBackend, WithoutMusicNothingPlays) {
    SdlAudio audio(offline("none"), test::fake_backends(false, false, std::make_shared<FakePorts>()));
    EXPECT_FALSE(audio.has_music());
    audio.play_music(test::demo_mdi_song(), 2);
    // Filled with 5 so that the zeros below prove mix clears the buffer even when it has nothing
    // to play.
    std::vector<std::int16_t> out(16, 5);
    audio.mix(out);
    EXPECT_EQ(out, std::vector<std::int16_t>(16, 0));
}

TEST(SdlAudioBackend, HostMidiGetsTheConvertedSongOnItsPort) {
    auto ports = std::make_shared<FakePorts>();
    ports->names = {"Synth A"};
    SdlAudio audio(offline("gm-host"), test::fake_backends(false, false, ports));
    ASSERT_TRUE(audio.host_active);
    audio.play_music(test::demo_mdi_song(), 2);
    EXPECT_TRUE(audio.host.playing());
    audio.stop_music();
    EXPECT_FALSE(audio.host.playing());
    // A lower bound, since events of the song itself may have gone out before the stop.
    ASSERT_GE(ports->sent.size(), 16U);  // the stop silences all 16 channels
    // 0xBF is the control change status of the sixteenth channel, so the silencing ran through to
    // the last one.
    EXPECT_EQ(ports->sent.back(), (std::vector<std::uint8_t>{0xBF, 123, 0}));
}

}  // namespace
}  // namespace quorlix::presentation
