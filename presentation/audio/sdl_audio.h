// The program's one audio object: the SDL output device, the one music backend
// (the OPL player, a soft synth stepping a MIDI sequence, or host MIDI), the
// bank of pre-rendered sound effects and the voices playing, mixed into the
// device's buffer on SDL's audio thread.
//
// Threads: the main thread builds, destroys and calls every operation; SDL's
// audio thread runs `mix` under `mutex`; a removed output device is handled
// in the thread SDL reports it from (device lock, never `mutex` while the
// device closes); host MIDI has its own thread and lock. What `mix` reads of
// the bank is immutable once published: songs, players and bank entries are
// prepared outside the lock and handed over with a swap under it.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "formats/voc.h"
#include "presentation/audio/audio_setup.h"
#include "presentation/audio/host_midi.h"
#include "presentation/audio/midi_sequencer.h"
#include "presentation/audio/opl_music.h"
#include "presentation/audio/pcm_midi_synth.h"

namespace quorlix::presentation {

// The audio capture keeps at most this much of a run (its WAV data size can
// then never wrap, and its memory stays bounded).
inline constexpr int kCaptureMaxSeconds = 3600;

using SfxSamples = std::shared_ptr<const std::vector<std::int16_t>>;
// Mono 16-bit samples of each effect at the mixer's rate, by id.
using SfxBank = std::map<std::string, SfxSamples, std::less<>>;

struct RunOutputs;

// How the backends are started; the defaults reach the real libraries and the
// host's MIDI service, tests put their own in.
// bundle: how each backend starts: the real libraries by default, seams tests replace
struct AudioBackends {
    std::function<std::unique_ptr<PcmMidiSynth>(const AudioSetup&, int rate)> start_mt32;
    std::function<std::unique_ptr<PcmMidiSynth>(const AudioSetup&, int rate)> start_soundfont;
    MidiOutFactory midi_out;
};
AudioBackends default_audio_backends();

class SdlAudio {
public:
    struct SfxVoice {
        SfxSamples samples;
        std::size_t position = 0;
    };

    // `outputs`, the game session's record of its run's outputs, holds the
    // audio capture until the run ends and learns of its failure; without
    // it the capture is written at once and a failure only said.
    explicit SdlAudio(const AudioSetup& setup, const AudioBackends& backends = default_audio_backends(),
                      RunOutputs* outputs = nullptr);
    ~SdlAudio();
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // Fills the whole span with stereo frames: music, gains, effects, capture.
    void mix(std::span<std::int16_t> out);

    // Voice cap, music and effect gains for the look; a gain below 0 keeps the
    // look's default (music 0.6 enhanced, 1.0 classic; effects 1.0).
    void set_mix_balance(bool enhanced, float music, float sfx);
    // Blocking: about 1.8 s down to silence (at once when unthrottled); host
    // MIDI is stopped instead.
    void fade_out_music();
    void stop_music();

    // Starts a song: MDI bytes (the OPL player plays them, the MIDI backends
    // convert them for `track`). A song that does not parse leaves silence.
    void play_music(const std::vector<std::uint8_t>& song, int track);
    // `frames` stereo frames pulled without a device: the OPL player renders
    // an MDI song, a soft synth a Standard MIDI file through `mix`.
    std::vector<std::int16_t> render_offline(const std::vector<std::uint8_t>& song, int frames);

    void play_sfx(std::string_view id);
    // Resamples one VOC block into the bank (unless a synthesised rendition stays).
    void load_sfx(const std::string& id, const formats::VocAudio& block);
    // Runs `load` (which fills the bank through `load_sfx` and reports its
    // own failures) on its own thread while the caller goes on. Whatever
    // reads the bank waits for it first, so no effect is missed for being
    // early.
    void load_sfx_meanwhile(std::function<void(SdlAudio&)> load);

    bool has_music() const { return opl != nullptr || synth != nullptr || host_active; }
    SfxBank bank() const;
    std::size_t voice_count() const;

    std::atomic<SDL_AudioDeviceID> device{0};
    int rate = 48000;
    std::uint16_t buffer_frames = 2048;
    bool watch_installed = false;

    mutable std::mutex mutex;  // the mixer lock
    std::vector<SfxVoice> voices;
    int voice_cap = 1;
    float music_gain = 1.0F;
    float sfx_gain = 1.0F;

    std::unique_ptr<OplMusicPlayer> opl;
    std::unique_ptr<PcmMidiSynth> synth;
    MidiSequencer sequence;
    HostMidiPlayer host;
    bool host_active = false;
    std::string backend = "none";
    bool sfx_midi = false;
    bool sfx_opl = false;
    bool sfx_off = false;
    bool music_fell_back = false;

    std::atomic<float> fade_gain{1.0F};
    std::atomic<std::uint64_t> callbacks{0};
    std::atomic<std::uint64_t> overruns{0};
    std::uint64_t worst_mix_ns = 0;
    std::uint64_t worst_lock_wait_ns = 0;

    std::string capture_path;
    bool stats_switch = false;  // QUORLIX_AUDIO_STATS
    std::vector<std::int16_t> capture;
    std::uint64_t capture_t0 = 0;
    bool capture_capped = false;

    // For the process's end, before the object goes: with SDL's dummy driver,
    // which plays nowhere, the device is stopped (no callback runs after
    // this) but left open and SDL's audio left running, since closing it
    // would only wait out the two buffers SDL lets a real device drain. True
    // then, and the caller shuts down SDL's other parts only; false, and
    // nothing changed, for a real device.
    bool leave_open_for_exit();

    // The device-removal watch: closes the lost device and opens the default
    // one again. Called in the thread SDL reports the removal from.
    void on_device_removed();

private:
    bool try_host_midi(const char* name, const std::string& port);
    void select_music_backend(const AudioSetup& setup);
    void prepare_sfx(const std::string& sfx_backend);
    void step_sequence(int frames);
    void write_capture();
    void print_stats() const;
    SDL_AudioDeviceID open_output_device();
    void reopen_device();  // with device_mutex_ held
    void wait_for_sfx() const;

    AudioBackends backends_;
    RunOutputs* outputs_;
    // The AdLib effects the "opl" backend plays, and whose sampled forms it refuses.
    OplSfxCatalogue opl_sfx_;
    bool unthrottled_ = false;  // the run waits for nothing: fades end at once
    std::shared_ptr<const SfxBank> bank_ = std::make_shared<const SfxBank>();
    std::mutex device_mutex_;  // serialises the removal watch with building the object
    // A removal not yet handled: one reported while the object was being
    // built is left for the constructor, once the device runs.
    std::atomic<bool> removal_pending_{false};
    bool sdl_audio_started_ = false;
    // The bank's loading thread, when one runs; only the main thread waits.
    mutable std::future<void> sfx_loading_;
};

// The game's digitised effects, read through `lookup` (null for an absent
// file). Throws the VOC reader's error for a malformed file; what was loaded
// before it stays.
void load_sfx_bank(SdlAudio& audio,
                   const std::function<const std::vector<std::uint8_t>*(const std::string&)>& lookup);

}  // namespace quorlix::presentation
