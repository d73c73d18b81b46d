// The audio object with a real (headless) SDL output device: the dummy and
// disk drivers, the device-removal watch, effect voices, capture and the
// timing line.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "prepare/game_files.h"
#include "presentation/audio/opl_sfx.h"
#include "presentation/audio/sdl_audio.h"
#include "tests/app/app_support.h"
#include "tests/presentation/audio/audio_test_support.h"
#include "tests/support/external_tool.h"
#include "tests/support/mdi_writer.h"
#include "tests/support/temp_dir.h"

namespace quorlix::presentation {
namespace {

// At 22050 Hz a buffer of 512 frames lasts 512 / 22050 s, about 23.22 ms, which is the budget the
// stats line is checked against below.
AudioSetup device_setup(const std::string& music = "none", const std::string& sfx = "sb-dac") {
    AudioSetup setup;
    setup.music_device = music;
    setup.sfx_backend = sfx;
    setup.audio_rate = 22050;
    setup.audio_buffer = 512;
    return setup;
}

// Both soft synth factories return null and the MIDI client lists no ports, so a test that wants
// music has to use the OPL player.
AudioBackends no_synths() {
    return test::fake_backends(false, false, std::make_shared<test::FakePorts>());
}

// Polls up to 400 times, 5 ms apart, so it gives up after about two seconds. The count is read
// once more at the end, so a callback during the last sleep still counts.
bool wait_for_callbacks(const SdlAudio& audio, std::uint64_t count) {
    for (int i = 0; i < 400 && audio.callbacks.load() < count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return audio.callbacks.load() >= count;
}

TEST(AudioDevice, TheDummyDriverRunsTheMixerOnItsOwnThread) {
    // SDL reads the variable when its audio subsystem starts, so it must be set before the audio
    // object is made. Declared first, it is also restored last, after the device has closed.
    test::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    SdlAudio audio(device_setup("opl"), no_synths());
    ASSERT_NE(audio.device.load(), 0U);
    EXPECT_TRUE(audio.watch_installed);
    EXPECT_EQ(audio.rate, 22050);
    EXPECT_EQ(audio.buffer_frames, 512);
    audio.play_music(test::demo_mdi_song(), 2);
    EXPECT_TRUE(wait_for_callbacks(audio, 3));
    // Both calls come while the device's thread is mixing the song, so they exercise the controls
    // against a running callback.
    audio.set_mix_balance(true, 0.5F, -1);
    audio.stop_music();
}

TEST(AudioDevice, VoiceCapsCutTheOldestEffect) {
    test::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    SdlAudio audio(device_setup(), no_synths());
    ASSERT_NE(audio.device.load(), 0U);
    // Ten seconds of effect: nothing finishes while the test looks.
    audio.load_sfx("SFX_HIT", formats::VocAudio{8000, 0, std::vector<std::uint8_t>(80000, 200)});
    audio.load_sfx("SFX_JUMP", formats::VocAudio{8000, 0, std::vector<std::uint8_t>(80000, 60)});
    // Voices refer to the bank's sample buffer, so comparing with this one tells jump voices from
    // hit voices.
    const SfxSamples jump = audio.bank().at("SFX_JUMP");
    const auto jump_voices = [&] {
        // The device's thread works on the same voices, so they may be looked at only under the
        // mutex.
        const std::lock_guard<std::mutex> lock(audio.mutex);
        return std::count_if(audio.voices.begin(), audio.voices.end(),
                             [&](const SdlAudio::SfxVoice& v) { return v.samples == jump; });
    };
    // With false the cap is one voice: the jump cuts the hit started just before it.
    audio.set_mix_balance(false, -1, -1);
    audio.play_sfx("SFX_HIT");
    audio.play_sfx("SFX_JUMP");
    EXPECT_EQ(audio.voice_count(), 1U);
    EXPECT_EQ(jump_voices(), 1);
    audio.set_mix_balance(true, -1, -1);
    // With true the cap is eight: the jump and seven hits fill it exactly, and nothing is cut yet.
    for (int i = 0; i < 7; ++i) audio.play_sfx("SFX_HIT");
    EXPECT_EQ(audio.voice_count(), 8U);
    EXPECT_EQ(jump_voices(), 1);
    audio.play_sfx("SFX_HIT");  // the jump is the oldest
    EXPECT_EQ(audio.voice_count(), 8U);
    EXPECT_EQ(jump_voices(), 0);
    // An unknown id must be dropped before room is made for it, or it would cut a playing voice
    // for nothing.
    audio.play_sfx("SFX_WAIT_AND_PLAY");  // not in the bank
    EXPECT_EQ(audio.voice_count(), 8U);
}

TEST(AudioDevice, EffectsSwitchedOffOrWithoutADeviceNeverStart) {
    test::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    SdlAudio off(device_setup("none", "off"), no_synths());
    off.load_sfx("SFX_HIT", formats::VocAudio{8000, 0, std::vector<std::uint8_t>(800, 200)});
    EXPECT_EQ(off.bank().size(), 1U);  // resampled all the same
    off.play_sfx("SFX_HIT");
    EXPECT_EQ(off.voice_count(), 0U);
    AudioSetup setup = device_setup();
    // off still holds the dummy driver's device, so the second object can live beside it only
    // because it opens none.
    setup.no_device = true;
    SdlAudio silent(setup, no_synths());
    silent.load_sfx("SFX_HIT", formats::VocAudio{8000, 0, std::vector<std::uint8_t>(800, 200)});
    silent.play_sfx("SFX_HIT");
    EXPECT_EQ(silent.voice_count(), 0U);
}

TEST(AudioDevice, SynthesisedEffectsArePreparedBeforeTheDeviceRunsAndKeptOverSamples) {
    test::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    prepare::AdlibSfxVoices voices;
    // The checks below look at ids and lengths, not at the sound, so every voice may hold the same
    // values.
    for (auto& v : voices.voices)
        v = {0, 1, 1, 15, 2, 1, 3, 5, 10, 0, 0, 0, 1, 0, 1, 0, 14, 3, 0, 5, 6, 0, 0, 0, 0, 1, 0, 0};
    AudioSetup with_voices = device_setup("none", "opl");
    with_voices.opl_sfx = adlib_sfx_catalogue(voices);
    const formats::VocAudio sample{8000, 0, std::vector<std::uint8_t>(800, 200)};

    {
        // The headless drivers open one output device at a time.
        SdlAudio adlib(with_voices, no_synths());
        adlib.load_sfx("SFX_HIT", sample);  // the AdLib rendition stays
        const SfxBank bank = adlib.bank();
        ASSERT_EQ(bank.size(), 3U);
        // 800 ms and 400 ms at 22050 Hz give 17640 + 8820 = 26460 samples. The sample passed to
        // load_sfx would have given 2205, so the length shows which one was kept.
        EXPECT_EQ(bank.at("SFX_HIT")->size(), 22050U * 800 / 1000 + 22050U * 400 / 1000);
        EXPECT_EQ(bank.at("SFX_JUMP_APEX")->size(), 22050U * 2500 / 1000 + 22050U * 200 / 1000);
        EXPECT_EQ(bank.count("SFX_WAIT_AND_PLAY"), 0U);
    }
    {
        // The catalogue belongs to the audio it was given to: one made
        // without it has no AdLib rendition and takes the sample.
        SdlAudio plain(device_setup("none", "opl"), no_synths());
        plain.load_sfx("SFX_HIT", sample);
        const SfxBank bank = plain.bank();
        ASSERT_EQ(bank.size(), 1U);
        // 800 samples at 8000 Hz last a tenth of a second, which is 2205 samples at 22050 Hz.
        EXPECT_EQ(bank.at("SFX_HIT")->size(), 2205U);
    }

    auto log = std::make_shared<test::SynthLog>();
    // Made after the scopes above have closed their devices. The fake soundfont synth renders a
    // constant 1000, and the effects setting auto picks MIDI renditions when it is there.
    SdlAudio midi(device_setup("gm-builtin", "auto"),
                  test::fake_backends(false, true, std::make_shared<test::FakePorts>(), log, 1000));
    ASSERT_TRUE(midi.sfx_midi);
    midi.load_sfx("SFX_HIT", sample);  // the MIDI rendition stays
    midi.load_sfx("SFX_NEW", sample);  // an id without one is resampled
    const SfxBank bank = midi.bank();
    // Four MIDI renditions and SFX_NEW. Loading SFX_HIT added nothing, as its id was already
    // taken.
    ASSERT_EQ(bank.size(), 5U);
    // 8820 samples for 400 ms and a further 2205, a tenth of a second, make 11025.
    EXPECT_EQ(bank.at("SFX_WAIT_AND_PLAY")->size(), 22050U * 400 / 1000 + 2205U);
    // The constant 1000 is raised twentyfold, and being constant it is at the peak from the first
    // sample on.
    EXPECT_EQ((*bank.at("SFX_HIT"))[0], 20000);  // a quiet rendering scaled to the common peak
    EXPECT_EQ(bank.at("SFX_NEW")->size(), 2205U);
}

TEST(AudioDevice, ARemovedOutputDeviceIsReplacedByTheDefault) {
    test::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    SdlAudio audio(device_setup("opl"), no_synths());
    const SDL_AudioDeviceID before = audio.device.load();
    ASSERT_NE(before, 0U);
    audio.play_music(test::demo_mdi_song(), 2);
    ASSERT_TRUE(wait_for_callbacks(audio, 2));

    SDL_Event capture_removed{};
    capture_removed.type = SDL_AUDIODEVICEREMOVED;
    capture_removed.adevice.which = 99;
    capture_removed.adevice.iscapture = 1;
    testing::internal::CaptureStderr();
    // SDL_PushEvent runs the event watches on the calling thread before it returns, so the result
    // can be checked at once.
    SDL_PushEvent(&capture_removed);
    EXPECT_EQ(audio.device.load(), before);  // capture devices are none of its business

    SDL_Event removed{};
    removed.type = SDL_AUDIODEVICEREMOVED;
    // The event carries the id of the open device, which is how the watch knows its own output has
    // gone.
    removed.adevice.which = before;
    // Reported from another thread while the main thread keeps playing effects.
    std::thread reporter([&removed] { SDL_PushEvent(&removed); });
    // These calls overlap with the reopening on the other thread; a deadlock between the two would
    // hang the test here or at the join.
    for (int i = 0; i < 50; ++i) audio.play_sfx("SFX_HIT");
    // Once the thread has ended the watch has run, so the message and the new device id are final.
    // The thread also holds a reference to removed, which must outlive it.
    reporter.join();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "audio: output device changed \xE2\x80\x94 reopened default\n");
    EXPECT_NE(audio.device.load(), 0U);  // SDL may hand out the same id again
    // The count may include callbacks of the first device, so two more from here on are needed to
    // prove that the reopened one runs.
    const std::uint64_t seen = audio.callbacks.load();
    EXPECT_TRUE(wait_for_callbacks(audio, seen + 2));
    // The watch saw the events but did not take them off the queue; later tests must not find them
    // there.
    SDL_FlushEvent(SDL_AUDIODEVICEREMOVED);
}

TEST(AudioDevice, TheDiskDriverWritesWhatTheMixerPlays) {
    test::TempDir dir;
    const std::filesystem::path raw = dir / "out.raw";
    test::ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    test::ScopedEnv file("SDL_DISKAUDIOFILE", raw.string());
    test::ScopedEnv delay("SDL_DISKAUDIODELAY", "0");
    {
        SdlAudio audio(device_setup("opl"), no_synths());
        ASSERT_NE(audio.device.load(), 0U);
        // Without a delay the device's thread runs callbacks as fast as it can,
        // also while the song is being opened; only those after the song is in
        // place count.
        audio.play_music(test::demo_mdi_song(), 2);
        const std::uint64_t started = audio.callbacks.load();
        ASSERT_TRUE(wait_for_callbacks(audio, started + 20));
        // Refusing changes nothing: the device stays open and is closed in the normal way at the
        // end of the scope.
        EXPECT_FALSE(audio.leave_open_for_exit());  // a device that plays somewhere drains
        EXPECT_NE(audio.device.load(), 0U);
    }
    // Read after the scope has closed the device, when the driver has finished with the file.
    const std::vector<std::uint8_t> bytes = prepare::slurp_file(raw);
    // Twenty callbacks of 512 frames, each frame two 16-bit channels or 4 bytes, come to 40960
    // bytes.
    ASSERT_GE(bytes.size(), 20U * 512 * 4);
    bool audible = false;
    // Each step joins two bytes, low byte first, into one 16-bit sample. The first sample that is
    // not zero ends the search.
    for (std::size_t i = 0; i + 1 < bytes.size() && !audible; i += 2)
        audible = static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8) != 0;
    EXPECT_TRUE(audible);
}

// At the process's end the dummy driver's device, which plays nowhere, is
// stopped and left open rather than waited on to drain.
TEST(AudioDevice, AtTheEndTheDummyDriversDeviceIsStoppedAndLeftOpen) {
    test::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    {
        SdlAudio audio(device_setup("opl"), no_synths());
        ASSERT_NE(audio.device.load(), 0U);
        ASSERT_TRUE(wait_for_callbacks(audio, 2));
        ASSERT_TRUE(audio.leave_open_for_exit());
        EXPECT_EQ(audio.device.load(), 0U);
        // The watch must go too, or a later device event would reach an object that no longer
        // exists.
        EXPECT_FALSE(audio.watch_installed);
        const std::uint64_t stopped = audio.callbacks.load();
        // Integer division makes this 69 ms, long enough for a device still running to raise the
        // count.
        SDL_Delay(3 * 512 * 1000 / 22050);  // three buffers' time
        EXPECT_EQ(audio.callbacks.load(), stopped);
    }
    // The destructor leaves the subsystem up once the device was left open. The test shuts it down
    // itself, which closes that device before another test opens one.
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0U);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

TEST(AudioCapture, TheRunIsWrittenAsAWavWithItsSyncFileAndTheStatsLine) {
    test::TempDir dir;
    const std::filesystem::path wav = dir / "capture.wav";
    AudioSetup setup = device_setup("opl");
    setup.capture = wav.string();
    setup.stats = true;
    // Without a device no thread calls the mixer, so the two calls to mix below are the only
    // callbacks and the numbers are exact.
    setup.no_device = true;
    testing::internal::CaptureStderr();
    {
        SdlAudio audio(setup, no_synths());
        audio.render_offline(test::demo_mdi_song(), 2205);  // the OPL player renders directly: no capture
        audio.synth.reset();
        audio.opl.reset();  // now `mix` renders silence and captures it
        // Stereo samples are interleaved, so 2205 frames need twice as many values.
        std::vector<std::int16_t> block(2 * 2205);
        audio.mix(block);
        audio.mix(block);
    }
    // The files and both lines are written when the audio object is destroyed, so they are read
    // after its scope.
    const std::string err = testing::internal::GetCapturedStderr();
    // Two blocks of 2205 frames are 4410 frames, or 0.2 s. The 2205 frames from render_offline
    // would have made it 0.3 s.
    EXPECT_NE(err.find("audio-capture: 0.2 s at 22050 Hz -> " + wav.string() + "\n"), std::string::npos)
        << err;
    // The overrun count depends on the machine's load, so the match stops just before it.
    EXPECT_NE(err.find("audio-stats: callbacks=2 overruns="), std::string::npos) << err;
    EXPECT_NE(err.find(" budget=23.220ms\n"), std::string::npos) << err;
    const std::string sync = test::read_text(wav.string() + ".sync");
    // rfind from position 0 tests for a prefix; the counter frequency after it differs between
    // machines.
    EXPECT_EQ(sync.rfind("rate 22050\nperf_freq ", 0), 0U) << sync;
    // A 44-byte header and 4410 frames of 4 bytes make 17684 bytes.
    EXPECT_EQ(std::filesystem::file_size(wav), 44U + 2 * 2205 * 4);
    if (test::have_tool("soxi")) {
        EXPECT_EQ(test::run_shell("test \"$(soxi -s " + test::shell_quote(wav) + ")\" = 4410"), 0);
    }
}

TEST(AudioCapture, NoCallbackGivesAnEmptyWavAndNoStatsLine) {
    test::TempDir dir;
    const std::filesystem::path wav = dir / "capture.wav";
    AudioSetup setup = device_setup("none");
    setup.capture = wav.string();
    setup.stats = true;
    setup.no_device = true;
    testing::internal::CaptureStderr();
    { SdlAudio audio(setup, no_synths()); }
    const std::string err = testing::internal::GetCapturedStderr();
    // Comparing the complete output shows that the stats line is left out, although stats was
    // asked for.
    EXPECT_EQ(err, "audio-capture: 0.0 s at 22050 Hz -> " + wav.string() + "\n");
    EXPECT_EQ(std::filesystem::file_size(wav), 44U);
    const std::string sync = test::read_text(wav.string() + ".sync");
    // With no first callback to take a time from, t0 is written as 0.
    EXPECT_NE(sync.find("\nt0 0\n"), std::string::npos);

    setup.capture = (dir / "missing" / "c.wav").string();
    testing::internal::CaptureStderr();
    { SdlAudio audio(setup, no_synths()); }
    // The failure is printed, not thrown, and no line claims that a capture was written.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "audio-capture: could not write " +
                                                          (dir / "missing" / "c.wav").string() +
                                                          ": No such file or directory\n");

    // A sync file that cannot be written is said; the capture stands.
    setup.capture = wav.string();
    // The first run left a sync file under this name, which has to go before a folder can take it.
    // A folder blocks the write even for root, which file permissions would not.
    std::filesystem::remove(wav.string() + ".sync");
    std::filesystem::create_directory(wav.string() + ".sync");
    testing::internal::CaptureStderr();
    { SdlAudio audio(setup, no_synths()); }
    // The sync file's error comes first, and the capture is still announced after it.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "audio-capture: could not write " + wav.string() +
                                                          ".sync: Is a directory\n"
                                                          "audio-capture: 0.0 s at 22050 Hz -> " +
                                                          wav.string() + "\n");
    EXPECT_EQ(std::filesystem::file_size(wav), 44U);
}

}  // namespace
}  // namespace quorlix::presentation
