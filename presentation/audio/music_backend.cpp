// Which music backend an audio object plays through, starting songs on it and
// rendering them offline.
#include <cstdio>
#include <string>

#include "formats/mdi_midi.h"
#include "prepare/shown_text.h"
#include "presentation/audio/midi_stepper.h"
#include "presentation/audio/sdl_audio.h"
#include "presentation/audio/synth_search.h"
#include "presentation/base/failure.h"

namespace quorlix::presentation {
namespace {

constexpr int kOfflineBlock = 1024;

}  // namespace

// On failure neither `host_active` nor `backend` is touched, so the caller can go on to the next
// choice.
bool SdlAudio::try_host_midi(const char* name, const std::string& port) {
    if (!host.open(port)) {
        report_failure("%s: no MIDI output available; falling back to the auto synth chain.\n", name);
        return false;
    }
    host_active = true;
    backend = name;
    std::fprintf(stderr, "%s: routing %smusic to port \"%s\"\n", name, backend == "gm-host" ? "GM " : "",
                 prepare::shown_text(host.port_name()).c_str());
    return true;
}

// Tries the choices in a fixed order: host port, built-in MT-32, SoundFont synth, then OPL. A host
// port that cannot be opened turns the request into "auto", so "gm-host" without a port may still
// end on any of the later three.
void SdlAudio::select_music_backend(const AudioSetup& setup) {
    std::string dev = setup.music_device;
    // Captures `dev` by reference, so it sees a change to "auto" made after this point.
    const auto accepts = [&dev](const char* a, const char* b) {
        return dev == "auto" || dev == a || dev == b;
    };

    if (dev == "mt32" || dev == "host-midi") {
        if (!try_host_midi("host-midi", setup.midi_port)) dev = "auto";
    }
    if (dev == "gm-host") {
        if (!try_host_midi("gm-host", setup.midi_port)) dev = "auto";
    }
    if (!host_active && accepts("mt32-builtin", "mt32") && backends_.start_mt32) {
        synth = backends_.start_mt32(setup, rate);
        if (synth) backend = "mt32-builtin";
    }
    // Under "auto" this synth needs `music_auto_gm` as well; asking for it by name does not.
    if (!host_active && !synth &&
        ((dev == "auto" && setup.music_auto_gm) || (dev != "auto" && accepts("gm-builtin", "gm"))) &&
        backends_.start_soundfont) {
        synth = backends_.start_soundfont(setup, rate);
        if (synth) backend = "gm-builtin";
    }
    if (host_active) return;
    // For "auto", ending on OPL is a normal result, so it is neither reported nor marked as a
    // fallback.
    if (dev == "opl" || (dev == "auto" && !synth)) {
        opl = std::make_unique<OplMusicPlayer>(rate);
        backend = "opl";
        return;
    }
    // Past this point a device was asked for by name and did not start. "off" and "none" leave
    // without creating a player.
    if (backend != "none" || dev == "off" || dev == "none") return;
    if (dev == "gm-builtin") {
        report_failure(
            "audio: gm-builtin unavailable \xE2\x80\x94 FluidSynth loaded, but no SoundFont was found.  Pass "
            "--soundfont <file.sf2> or install one.\n");
    } else if (dev == "mt32-builtin") {
        std::string line =
            "audio: mt32-builtin unavailable \xE2\x80\x94 no MT-32/CM-32L ROM pair found.  Searched: ";
        for (const std::string& dir : rom_search_dirs(setup.rom_dir, setup.places))
            line += prepare::shown_path(dir) + " ";
        line +=
            "\n  Need CM32L_CONTROL.ROM + CM32L_PCM.ROM, or MT32_CONTROL.ROM + MT32_PCM.ROM (any case).\n";
        report_failure("%s", line.c_str());
    } else {
        report_failure("audio: music device '%s' could not start.  Check the device name for typos.\n",
                       prepare::shown_value(dev).c_str());
    }
    opl = std::make_unique<OplMusicPlayer>(rate);
    backend = "opl";
    music_fell_back = true;
    report_failure("audio: falling back to AdLib FM music.\n");
}

void SdlAudio::play_music(const std::vector<std::uint8_t>& song, int track) {
    // Undoes an earlier fade, which would otherwise carry over to the new song.
    fade_gain.store(1.0F, std::memory_order_relaxed);
    const bool general_midi = backend == "gm-host" || backend == "gm-builtin";
    if (host_active) {
        host.play(formats::build_gm_midi(song, track, true, general_midi));
        return;
    }
    if (!synth) {
        if (!opl) return;
        // A fresh player takes the song outside the lock; the mixer only sees the swap.
        auto fresh = std::make_unique<OplMusicPlayer>(rate);
        fresh->set_loop(true);
        fresh->open(song);
        {
            const std::lock_guard<std::mutex> lock(mutex);
            std::swap(opl, fresh);
        }
        return;  // the old player dies here, outside the lock
    }
    MidiSequencer fresh;
    // The result can be ignored: a song that fails to load leaves an empty event list, which the
    // stepper treats as nothing to play.
    fresh.load(formats::build_gm_midi(song, track, true, backend == "gm-builtin"));
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // Notes still held need silencing here, since their note-offs leave with the old sequence.
        // Sharing one lock with the swap keeps other holders of the mutex from acting between the
        // two.
        midi_all_notes_off(
            [this](std::uint8_t s, std::uint8_t d1, std::uint8_t d2) { synth->send(s, d1, d2); });
        std::swap(sequence, fresh);
    }
}

std::vector<std::int16_t> SdlAudio::render_offline(const std::vector<std::uint8_t>& song, int frames) {
    // No frames, or a song the OPL player cannot open, gives an empty vector; otherwise the result
    // holds two samples per frame.
    if (frames <= 0) return {};
    std::vector<std::int16_t> out;
    if (!synth && opl) {
        // Offline the song plays once, unlike in `play_music`, which loops it.
        opl->set_loop(false);
        if (!opl->open(song)) return {};
        out.assign(static_cast<std::size_t>(frames) * 2, 0);
        for (int done = 0; done < frames; done += kOfflineBlock) {
            // The last block is cut to what remains: 2500 frames render as 1024, 1024 and 452.
            const int n = std::min(kOfflineBlock, frames - done);
            opl->render(n, out.data() + static_cast<std::size_t>(done) * 2);
        }
        return out;
    }
    {
        MidiSequencer fresh;
        // The bytes are loaded as they are, without the conversion `play_music` does, so on this
        // path `song` must already be Standard MIDI.
        fresh.load(song);
        const std::lock_guard<std::mutex> lock(mutex);
        std::swap(sequence, fresh);
    }
    out.assign(static_cast<std::size_t>(frames) * 2, 0);
    const std::span<std::int16_t> all(out);
    for (int done = 0; done < frames; done += kOfflineBlock) {
        const int n = std::min(kOfflineBlock, frames - done);
        // Offsets and lengths are doubled because frames are interleaved stereo: frame 1024 starts
        // at sample 2048.
        mix(all.subspan(static_cast<std::size_t>(done) * 2, static_cast<std::size_t>(n) * 2));
    }
    return out;
}

}  // namespace quorlix::presentation
