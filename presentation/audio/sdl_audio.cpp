/*
 * Brings up SDL audio, opens the output device, and mixes music and sound effects into its buffer
 * on SDL's callback thread. The constructor opens the device paused, picks the music backend,
 * fills the effect bank and then lets callbacks run; each callback goes through mix, which takes
 * the mixer lock, renders music, applies gain, adds the voices and appends to the capture. A
 * second lock covers construction and the reopening of a removed device, and the mixer lock must
 * not be held while a device closes. The destructor stops whatever writes to the object before it
 * writes the capture and prints the statistics.
 */
#include "presentation/audio/sdl_audio.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "prepare/shown_text.h"
#include "presentation/audio/fluid_synth.h"
#include "presentation/audio/midi_stepper.h"
#include "presentation/audio/mt32_synth.h"
#include "presentation/audio/sound_library_errors.h"
#include "presentation/base/failure.h"

namespace quorlix::presentation {
namespace {

constexpr int kDefaultRate = 48000;
constexpr std::uint16_t kDefaultBufferFrames = 2048;
// Sixteen steps of 111 ms make a fade of 1776 ms.
constexpr int kFadeSteps = 16;
constexpr Uint32 kFadeStepMs = 111;
// Matches the larger voice cap in set_mix_balance, so adding a voice under the mixer lock does not
// have to grow the vector.
constexpr std::size_t kMaxVoices = 8;

void sdl_callback(void* user, Uint8* stream, int len) {
    auto* audio = static_cast<SdlAudio*>(user);
    // A stereo frame of 16-bit samples takes 4 bytes, so 8192 bytes are 2048 frames, or 4096
    // samples in the span. A negative length becomes an empty span.
    const auto frames = static_cast<std::size_t>(len < 0 ? 0 : len / 4);
    audio->mix(std::span<std::int16_t>(reinterpret_cast<std::int16_t*>(stream), frames * 2));
}

int audio_device_watch(void* user, SDL_Event* event) {
    // SDL reports lost microphones with the same event type; iscapture keeps those from reopening
    // the output.
    if (event->type == SDL_AUDIODEVICEREMOVED && event->adevice.iscapture == 0)
        static_cast<SdlAudio*>(user)->on_device_removed();
    // SDL ignores what an event watch returns, so the event still reaches the queue.
    return 0;
}

// Rounds down to a power of two: 3000 doubles from 64 up to 2048 and stops, because 4096 would
// exceed it. Requests outside 64 to 16384 get the default instead of the nearest limit.
std::uint16_t buffer_frames_for(int requested) {
    if (requested < 64 || requested > 16384) return kDefaultBufferFrames;
    int frames = 64;
    while (frames * 2 <= requested) frames *= 2;
    return static_cast<std::uint16_t>(frames);
}

std::uint64_t to_ns(std::uint64_t counts, std::uint64_t frequency) {
    if (frequency == 0) return 0;
    // Goes through double because counts * 1e9 could overflow 64 bits; the lost precision does not
    // matter for timing figures.
    return static_cast<std::uint64_t>(static_cast<double>(counts) * 1e9 / static_cast<double>(frequency));
}

// Starts the MT-32 emulation at the mixer's rate. It returns null when the library does not load,
// with a message unless the backend was chosen by "auto".
std::unique_ptr<PcmMidiSynth> start_system_mt32(const AudioSetup& setup, int rate) {
    std::string why;
    const std::optional<Mt32Api>& api = system_mt32_api(&why);
    if (!api) {
        // "auto" never reports a backend that could not start.
        if (setup.music_device != "auto")
            report_failure("mt32: the MT-32 emulation library could not be loaded (%s)\n",
                           prepare::shown_text(why).c_str());
        return nullptr;
    }
    return start_mt32_synth(*api, setup.rom_dir, setup.places, mt32_model_of(setup.mt32_model), rate);
}

}  // namespace

AudioBackends default_audio_backends() {
    AudioBackends backends;
    backends.start_mt32 = start_system_mt32;
    backends.start_soundfont = [](const AudioSetup& setup, int rate) {
        return start_soundfont_synth(setup.soundfont, setup.places, rate);
    };
    backends.midi_out = rtmidi_out_port;
    return backends;
}

// Builds in a fixed order: SDL audio, settings, device, watch, music backend, effects, and last
// the start of callbacks. If SDL or the device fails it returns early with device still 0 and no
// music backend, and the object stays usable but silent.
SdlAudio::SdlAudio(const AudioSetup& setup, const AudioBackends& backends, RunOutputs* outputs)
    : host(backends.midi_out ? backends.midi_out : MidiOutFactory(rtmidi_out_port)),
      backends_(backends),
      outputs_(outputs),
      opl_sfx_(setup.opl_sfx),
      unthrottled_(setup.unthrottled) {
    voices.reserve(kMaxVoices);
    // Before and after SDL starts audio: the sound library may be in the
    // process already, or SDL may load it now; either way before a device is
    // probed, so that only our own line says when none can be opened.
    quiet_sound_library_errors();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        report_failure("audio: SDL audio init failed (%s) \xE2\x80\x94 running silent\n",
                       prepare::shown_text(SDL_GetError()).c_str());
        return;
    }
    sdl_audio_started_ = true;
    quiet_sound_library_errors();
    // A rate outside 8000 to 192000 Hz falls back to 48000. It is settled before the device opens
    // because the synths, the bank and the capture limit all use it.
    rate = (setup.audio_rate >= 8000 && setup.audio_rate <= 192000) ? setup.audio_rate : kDefaultRate;
    buffer_frames = buffer_frames_for(setup.audio_buffer);
    if (setup.capture) capture_path = *setup.capture;
    stats_switch = setup.stats;

    // Held until the device runs, so a removal reported meanwhile waits for a
    // finished object.
    std::unique_lock<std::mutex> device_lock(device_mutex_);
    if (!setup.no_device) {
        const SDL_AudioDeviceID id = open_output_device();
        if (id == 0) {
            report_failure("audio: could not open an audio device (%s) \xE2\x80\x94 running silent\n",
                           prepare::shown_text(SDL_GetError()).c_str());
            return;
        }
        // No changes were allowed: the device runs at the rate asked for.
        device = id;
        // Added after the device is stored. From here a removal may arrive on another thread, find
        // device_mutex_ taken and leave its flag behind.
        SDL_AddEventWatch(audio_device_watch, this);
        watch_installed = true;
    }
    select_music_backend(setup);
    prepare_sfx(setup.sfx_backend);
    // SDL opens devices paused. Unpausing after the backend and bank are ready lets both be built
    // without the mixer lock, as no callback runs until now.
    if (device != 0) SDL_PauseAudioDevice(device, 0);
    device_lock.unlock();
    // Picks up a removal whose watch call could not get the lock. The exchange clears the flag, so
    // this thread and the watch cannot both handle the same removal.
    if (removal_pending_.exchange(false)) {
        device_lock.lock();
        reopen_device();
    }
}

// Tears down from the outside in: the loading thread, host MIDI, the watch and the device go
// first, so nothing still changes the capture or the statistics when they are read.
SdlAudio::~SdlAudio() {
    // The loading thread fills this object's bank.
    wait_for_sfx();
    if (host_active) host.stop();
    // Waits for a watch call in progress; none starts afterwards.
    if (watch_installed) SDL_DelEventWatch(audio_device_watch, this);
    // Exchanging in 0 claims the device, so a device already given up by leave_open_for_exit is
    // not closed here.
    if (const SDL_AudioDeviceID id = device.exchange(0); id != 0) {
        SDL_PauseAudioDevice(id, 1);
        SDL_CloseAudioDevice(id);
    }
    if (!capture_path.empty()) {
        try {
            write_capture();
        } catch (...) {
            // Losing the capture must not end the program.
        }
    }
    // Comes after the device is closed because the worst-time fields are plain integers that mix
    // writes.
    print_stats();
    if (sdl_audio_started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Clears the same fields the destructor tests, so the later destructor skips removing the watch,
// closing the device and quitting SDL audio, yet still writes the capture and prints the
// statistics.
bool SdlAudio::leave_open_for_exit() {
    const char* driver = SDL_GetCurrentAudioDriver();
    if (!sdl_audio_started_ || driver == nullptr || std::string_view(driver) != "dummy") return false;
    if (watch_installed) SDL_DelEventWatch(audio_device_watch, this);
    watch_installed = false;
    if (const SDL_AudioDeviceID id = device.exchange(0); id != 0) SDL_PauseAudioDevice(id, 1);
    sdl_audio_started_ = false;
    return true;
}

SDL_AudioDeviceID SdlAudio::open_output_device() {
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = buffer_frames;
    want.callback = sdl_callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // The null name asks for the default output. Allowing no changes makes SDL convert to this
    // format itself, so mix can rely on 16-bit stereo at rate.
    return SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
}

void SdlAudio::on_device_removed() {
    // SDL calls the watch holding its own watcher lock, which the constructor
    // takes (to add the watch) while it holds the device lock: waiting here
    // could close that circle, so a removal seen during construction is left
    // to the constructor.
    removal_pending_ = true;
    // The flag is set before the lock is tried. Either the try succeeds, or the constructor holds
    // the lock and sees the flag once it lets go, so the removal is not lost.
    const std::unique_lock<std::mutex> device_lock(device_mutex_, std::try_to_lock);
    if (device_lock.owns_lock() && removal_pending_.exchange(false)) reopen_device();
}

// Swaps the lost device for the current default one while the music position, voices and bank stay
// as they are. If opening fails, device stays 0 and play_sfx does nothing.
void SdlAudio::reopen_device() {
    // Closing waits for a running callback, which takes the mixer lock: it is
    // never held here.
    if (const SDL_AudioDeviceID old = device.exchange(0); old != 0) SDL_CloseAudioDevice(old);
    const SDL_AudioDeviceID id = open_output_device();
    if (id == 0) {
        report_failure(
            "audio: output device lost and no replacement opened (%s) \xE2\x80\x94 running silent\n",
            prepare::shown_text(SDL_GetError()).c_str());
        return;
    }
    device = id;
    SDL_PauseAudioDevice(id, 0);
    std::fputs("audio: output device changed \xE2\x80\x94 reopened default\n", stderr);
}

// Runs inside mix with the mixer lock held, so the messages can go straight to the synth without
// locking again.
void SdlAudio::step_sequence(int frames) {
    step_midi_sequence(sequence, frames, rate,
                       [this](std::uint8_t s, std::uint8_t d1, std::uint8_t d2) { synth->send(s, d1, d2); });
}

// Produces one buffer: music first, then its gain, then the effects on top, so that fading the
// music leaves effects at full level. The capture takes the finished mix.
void SdlAudio::mix(std::span<std::int16_t> out) {
    const std::uint64_t t0 = SDL_GetPerformanceCounter();
    std::unique_lock<std::mutex> lock(mutex, std::try_to_lock);
    if (!lock.owns_lock()) lock.lock();
    // The time since t0 is the wait for the mixer lock, kept apart from the mixing time in the
    // statistics.
    const std::uint64_t t1 = SDL_GetPerformanceCounter();

    // Limits the count so that frames * 2 fits an int, and drops an odd last sample that would be
    // half a frame.
    const auto frames =
        static_cast<int>(std::min<std::size_t>(out.size() / 2, std::numeric_limits<int>::max() / 2));
    out = out.first(static_cast<std::size_t>(frames) * 2);

    if (synth) {
        // The sequence advances by this buffer's length before rendering, so its messages are
        // already in the synth when the buffer is made.
        if (!sequence.events.empty() && frames > 0) step_sequence(frames);
        synth->render(out);
    } else if (opl) {
        opl->render(frames, out.data());
    } else {
        std::fill(out.begin(), out.end(), std::int16_t{0});
    }

    const float g = fade_gain.load(std::memory_order_relaxed) * music_gain;
    // Near full gain the samples are left untouched. Gains above 1 therefore do not amplify the
    // music, and the cast cannot overflow.
    if (frames > 0 && g < 0.999F) {
        for (std::int16_t& s : out) s = static_cast<std::int16_t>(static_cast<float>(s) * g);
    }

    for (SfxVoice& voice : voices) {
        const std::vector<std::int16_t>& samples = *voice.samples;
        const std::size_t left = voice.position < samples.size() ? samples.size() - voice.position : 0;
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(frames), left);
        for (std::size_t i = 0; i < n; ++i) {
            const int s = static_cast<int>(static_cast<float>(samples[voice.position + i]) * sfx_gain);
            for (int c = 0; c < 2; ++c) {
                std::int16_t& o = out[2 * i + static_cast<std::size_t>(c)];
                // Effects are mono, so the same value goes to left and right. The sum is clamped
                // instead of wrapping: 30000 + 10000 gives 32767.
                o = static_cast<std::int16_t>(std::clamp(o + s, -32768, 32767));
            }
        }
        voice.position += n;
    }
    std::erase_if(voices, [](const SfxVoice& v) { return v.position >= v.samples->size(); });

    if (!capture_path.empty()) {
        if (capture.empty()) capture_t0 = t0;
        // An hour at most: the WAV's data size can never wrap, and memory stays bounded.
        const std::size_t cap = static_cast<std::size_t>(rate) * 2 * kCaptureMaxSeconds;
        // At 48000 Hz the limit is 345600000 samples. Past it, mixing goes on and capture_capped
        // records that the end is absent.
        const std::size_t room = cap > capture.size() ? cap - capture.size() : 0;
        const std::size_t take = std::min(room, out.size());
        capture.insert(capture.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(take));
        if (take < out.size()) capture_capped = true;
    }

    const std::uint64_t t2 = SDL_GetPerformanceCounter();
    const std::uint64_t frequency = SDL_GetPerformanceFrequency();
    const std::uint64_t wait_ns = to_ns(t1 - t0, frequency);
    const std::uint64_t mix_ns = to_ns(t2 - t0, frequency);
    // The time the buffer lasts when played: 2048 frames at 48000 Hz give about 42.7 ms. Mixing
    // longer than that, lock wait included, counts as an overrun.
    const std::uint64_t budget_ns =
        rate > 0 ? static_cast<std::uint64_t>(frames) * 1000000000ULL / static_cast<std::uint64_t>(rate) : 0;
    callbacks.fetch_add(1, std::memory_order_relaxed);
    if (mix_ns > budget_ns) overruns.fetch_add(1, std::memory_order_relaxed);
    worst_mix_ns = std::max(worst_mix_ns, mix_ns);
    worst_lock_wait_ns = std::max(worst_lock_wait_ns, wait_ns);
}

// Sets cap and gains together under the mixer lock, so a buffer is not mixed with half of the
// change. Voices above a lowered cap play on until the next play_sfx trims them.
void SdlAudio::set_mix_balance(bool enhanced, float music, float sfx) {
    const std::lock_guard<std::mutex> lock(mutex);
    voice_cap = enhanced ? 8 : 1;
    music_gain = enhanced ? 0.6F : 1.0F;
    sfx_gain = 1.0F;
    if (music >= 0) music_gain = music;
    if (sfx >= 0) sfx_gain = sfx;
}

// Lowers the atomic gain step by step without the mixer lock, so mix keeps running between steps.
// The backend is not stopped, and fade_gain stays at 0 afterwards.
void SdlAudio::fade_out_music() {
    if (!has_music()) return;
    if (host_active) {
        stop_music();
        return;
    }
    const float g0 = fade_gain.load(std::memory_order_relaxed);
    if (g0 <= 0) return;
    for (int k = kFadeSteps - 1; k >= 0; --k) {
        // Scales from the current gain: from 1.0 the steps are 0.9375, 0.875 and so on to 0, and a
        // half-faded song starts from where it is.
        fade_gain.store(static_cast<float>(k) * g0 / kFadeSteps, std::memory_order_relaxed);
        if (!unthrottled_) SDL_Delay(kFadeStepMs);
    }
    fade_gain.store(0.0F, std::memory_order_relaxed);
}

void SdlAudio::stop_music() {
    if (host_active) {
        host.stop();
        return;
    }
    // Declared before the lock's scope so that it outlives the lock; the swap leaves an empty
    // sequence for mix and moves the events here.
    MidiSequencer old;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (synth) {
            midi_all_notes_off(
                [this](std::uint8_t s, std::uint8_t d1, std::uint8_t d2) { synth->send(s, d1, d2); });
            std::swap(old, sequence);
        } else if (opl) {
            opl->stop();
        }
    }
    // The old song's events are freed outside the lock.
}

// Waits for a running load, then copies the map under the lock. The sample vectors are shared with
// the bank, not copied.
SfxBank SdlAudio::bank() const {
    wait_for_sfx();
    const std::lock_guard<std::mutex> lock(mutex);
    return *bank_;
}

std::size_t SdlAudio::voice_count() const {
    const std::lock_guard<std::mutex> lock(mutex);
    return voices.size();
}

}  // namespace quorlix::presentation
