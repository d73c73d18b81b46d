/*
 * Runs the command-line jobs that need no game window: rendering a song, rendering sound effects
 * and listing MIDI ports. Both renderers settle on a sample rate, produce 16-bit samples, and then
 * print a digest line or write WAV files, depending on whether an output name was given. Results
 * go to standard output, failures and skips to standard error. The exit status keeps a read or
 * write that failed (1) apart from a render that lacked what it needs (kStatusSkip).
 */
#include "app/tool_modes.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/hash.h"
#include "prepare/exe_caves.h"
#include "prepare/file_read.h"
#include "prepare/file_write.h"
#include "prepare/game_files.h"
#include "prepare/shown_text.h"
#include "presentation/audio/host_midi.h"
#include "presentation/audio/opl_sfx.h"
#include "presentation/audio/sdl_audio.h"
#include "presentation/audio/wav_writer.h"
#include "presentation/base/run_outputs.h"

namespace quorlix::app {
namespace {

// Returned when there was nothing to render with or nothing came out, so a calling script can tell
// that from a failure.
constexpr int kStatusSkip = 77;

// The settings' rate when the mixer can run at it, else 44100 Hz.
int render_rate(const PlaySettings& settings) {
    // Both bounds are included: 8000 and 192000 are kept, while 0 or 7999 gives 44100.
    return (settings.audio_rate >= 8000 && settings.audio_rate <= 192000) ? settings.audio_rate : 44100;
}

// Hashes the samples as bytes, low byte first whatever the machine's own order, so equal samples
// give equal digests everywhere. A sample of -2 is 0xFFFE and goes in as FE, FF.
std::string digest(const std::vector<std::int16_t>& samples) {
    std::uint64_t h = formats::kHashStart;
    for (std::int16_t s : samples) {
        const auto u = static_cast<std::uint16_t>(s);
        const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(u & 0xFF),
                                       static_cast<std::uint8_t>(u >> 8)};
        // The running hash is fed back in, which makes the order of the samples count.
        h = formats::hash_bytes(bytes, h);
    }
    return formats::hash_hex(h);
}

// The two failures differ in how the caller words them: kReadError is a read that broke off,
// kCannotRead covers the other failures and an empty file.
enum class ReadResult { kOk, kCannotRead, kReadError };

// A song is a few kilobytes; the limit of the game's own files is ample.
// `reason` says why a file was not read.
ReadResult read_whole(const std::string& path, std::vector<std::uint8_t>& out, std::string& reason) {
    prepare::FileReadResult file = prepare::read_regular_file(path, prepare::kMaxGameFileBytes);
    // Set before the checks: after a good read the one thing still wrong can be that no bytes
    // came. On kOk this text is left in `reason` and means nothing.
    reason = file ? std::string("the file is empty") : file.reason();
    if (file.failed == prepare::ReadFailure::read) return ReadResult::kReadError;
    if (!file || file.bytes.empty()) return ReadResult::kCannotRead;
    // Reached on success alone, so a failure leaves `out` as the caller had it.
    out = std::move(file.bytes);
    return ReadResult::kOk;
}

// "out.wav" and SFX_HIT give "out_SFX_HIT.wav"; only the file name is split,
// so a dot in a folder name never is.
std::string per_effect_name(const std::string& given, const std::string& id) {
    const std::size_t slash = given.find_last_of('/');
    const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = given.find_last_of('.');
    // For "a.b/out" the last dot is at 1 and the name starts at 4, so the dot belongs to the
    // folder and the result is "a.b/out_SFX_HIT".
    if (dot == std::string::npos || dot < name_start) return given + "_" + id;
    return given.substr(0, dot) + "_" + id + given.substr(dot);
}

}  // namespace

int render_audio_command(const CliArgs& args, const PlaySettings& settings,
                         const presentation::DevSwitches& switches) {
    return render_audio_command(args, settings, switches, presentation::default_audio_backends());
}

// Renders one song with the backends handed in; the shorter overload passes the default ones. The
// song is read before any audio is set up, so a bad path is reported first.
int render_audio_command(const CliArgs& args, const PlaySettings& settings,
                         const presentation::DevSwitches& switches,
                         const presentation::AudioBackends& backends) {
    std::vector<std::uint8_t> song;
    std::string reason;
    switch (read_whole(args.render_audio, song, reason)) {
        case ReadResult::kCannotRead:
            std::fprintf(stderr, "render-audio: cannot read %s: %s\n",
                         prepare::shown_path(args.render_audio).c_str(), reason.c_str());
            return 1;
        case ReadResult::kReadError:
            std::fprintf(stderr, "render-audio: error reading %s: %s\n",
                         prepare::shown_path(args.render_audio).c_str(), reason.c_str());
            return 1;
        case ReadResult::kOk:
            break;
    }
    const int rate = render_rate(settings);
    presentation::AudioSetup setup = presentation::audio_setup_of(settings, switches);
    // Both overrides must be in place before SdlAudio is built from the setup. The rate has to be
    // the one used below for the frame count and the WAV file, or the length and pitch would be
    // off.
    setup.audio_rate = rate;
    setup.no_device = true;
    presentation::SdlAudio audio(setup, backends);
    // A fallback counts as no backend: its output would come from another device than the one
    // asked for, and its digest would mislead.
    if ((!audio.opl && !audio.synth && !audio.host_active) || audio.music_fell_back) {
        std::fprintf(
            stderr,
            "render-audio: no synth backend for '%s' \xE2\x80\x94 SKIP (MT-32 needs ROMs; GM needs a "
            "SoundFont)\n",
            prepare::shown_value(settings.music_device).c_str());
        return kStatusSkip;
    }
    // Past the test above, having neither opl nor synth leaves host_active as the one thing that
    // is on.
    if (!audio.opl && !audio.synth) {
        // Host MIDI plays on an outside device: nothing comes back to render.
        std::fprintf(
            stderr,
            "render-audio: no synth backend for '%s' \xE2\x80\x94 SKIP (host MIDI cannot render offline)\n",
            prepare::shown_value(settings.music_device).c_str());
        return kStatusSkip;
    }
    // A part of a frame is dropped: 2.0 seconds at 44100 Hz give 88200 frames.
    const int frames = static_cast<int>(rate * args.render_audio_secs);
    const std::vector<std::int16_t> samples = audio.render_offline(song, frames);
    if (args.render_audio_out.empty()) {
        // The number in this line counts frames, whereas the one render_sfx_command prints is the
        // count of 16-bit samples.
        std::printf("%s  %d  %s\n", digest(samples).c_str(), frames, audio.backend.c_str());
        return 0;
    }
    std::error_code error;
    if (!presentation::write_wav16(args.render_audio_out, samples, rate, 2, &error)) {
        std::fprintf(stderr, "render-audio: could not write %s: %s\n",
                     prepare::shown_path(args.render_audio_out).c_str(),
                     prepare::write_failure_reason(error, args.render_audio_out).c_str());
        return 1;
    }
    std::printf("render-audio: %d frames @ %d Hz (%s) -> %s\n", frames, rate, audio.backend.c_str(),
                prepare::shown_path(args.render_audio_out).c_str());
    return 0;
}

int render_sfx_command(const CliArgs& args, const PlaySettings& settings) {
    // Resolved here because this command runs without game_path, which does the same for the game.
    const std::string folder = prepare::resolve_game_dir(settings.game_dir).string();
    const std::vector<std::uint8_t> exe = prepare::load_game_executable(folder);
    if (exe.empty()) {
        std::fprintf(stderr, "render-sfx: no game executable under '%s' \xE2\x80\x94 SKIP\n",
                     prepare::shown_path(folder).c_str());
        return kStatusSkip;
    }
    const presentation::OplSfxCatalogue catalogue =
        presentation::adlib_sfx_catalogue(prepare::read_adlib_sfx_voices(exe));

    const int rate = render_rate(settings);
    // A single name is not checked here; one the catalogue lacks shows up as a failed lookup in
    // the loop below.
    const std::vector<std::string> ids = args.render_sfx == "all" ? presentation::opl_sfx_ids(catalogue)
                                                                  : std::vector<std::string>{args.render_sfx};
    // Can be true for "all" alone, when the catalogue has no effects; a single name gives a list
    // of one.
    if (ids.empty()) {
        std::fputs("render-sfx: no SFX in the catalog \xE2\x80\x94 SKIP\n", stderr);
        return kStatusSkip;
    }
    // The given name is kept as it stands when there is one effect, even if "all" led to it;
    // otherwise the id is worked into the name.
    auto file_name = [&](const std::string& id) {
        return ids.size() == 1 ? args.render_audio_out : per_effect_name(args.render_audio_out, id);
    };
    if (!args.render_audio_out.empty()) {
        // Every effect's file or none: a name that can never take its file
        // is refused before any is rendered.
        std::vector<presentation::AskedOutput> outputs;
        for (const std::string& id : ids)
            outputs.push_back({{"--render-audio-out", file_name(id)}, "render-sfx: could not write"});
        if (!presentation::outputs_can_be_written("render-sfx", outputs)) return 1;
    }
    int rendered = 0;
    bool write_failed = false;
    // Every effect's file is moved into place once all were written: a render
    // that fails leaves each earlier file as it was.
    prepare::StagedFiles staged;
    std::vector<std::string> written;
    for (const std::string& id : ids) {
        const presentation::OplSfxDef* def = presentation::opl_sfx_lookup(catalogue, id);
        const std::vector<std::int16_t> samples =
            def != nullptr ? presentation::render_adlib_sfx(*def, rate) : std::vector<std::int16_t>{};
        // An unknown id and an effect without sound both end up here. The others still render, and
        // the status changes only if none did.
        if (samples.empty()) {
            std::fprintf(stderr, "render-sfx: '%s' produced nothing\n", prepare::shown_value(id).c_str());
            continue;
        }
        // Counted before any output, so a run that prints digests has its successes counted too.
        ++rendered;
        if (args.render_audio_out.empty()) {
            std::printf("%s  %zu  %s\n", digest(samples).c_str(), samples.size(),
                        prepare::shown_value(id).c_str());
            continue;
        }
        const std::string name = file_name(id);
        std::error_code error;
        // Passing `staged` holds the finished file back from its final name until commit().
        if (!presentation::write_wav16(name, samples, rate, 2, &error, &staged)) {
            std::fprintf(stderr, "render-sfx: could not write %s: %s\n", prepare::shown_path(name).c_str(),
                         prepare::write_failure_reason(error, name).c_str());
            // The loop goes on after a failed write, so one run reports all the names that could
            // not be written.
            write_failed = true;
            continue;
        }
        // Kept for later, as the file is not in its place yet and the commit can still fail.
        written.push_back("render-sfx: " + prepare::shown_value(id) + " -> " + prepare::shown_path(name) +
                          "\n");
    }
    // Leaves before commit(), so one failed write keeps the whole set from being moved into place.
    if (write_failed) return 1;
    for (const prepare::StagedFailure& failed : staged.commit()) {
        std::fprintf(stderr, "render-sfx: could not write %s: %s\n",
                     prepare::shown_path(failed.target.string()).c_str(), failed.result.reason().c_str());
        write_failed = true;
    }
    if (write_failed) return 1;
    // Printed once the commit has gone through without a failure. The list is empty when digests
    // were printed.
    for (const std::string& line : written) std::fputs(line.c_str(), stdout);
    return rendered > 0 ? 0 : kStatusSkip;
}

int list_midi_ports_command() {
    const std::vector<std::string> names = presentation::host_midi_list_ports();
    // Finding no ports is a valid answer, not a failure, so the status is 0 here too.
    if (names.empty()) {
        std::puts(
            "No MIDI output ports found.  Connect a MIDI device, run MUNT, or create a virtual MIDI port "
            "(CoreMIDI / ALSA seq).");
        return 0;
    }
    std::puts("Available MIDI output ports:");
    // The number shown is the position in the list, counted from 0. Port names come from outside
    // the program and so pass through shown_text.
    for (std::size_t i = 0; i < names.size(); ++i)
        std::printf("  %zu: %s\n", i, prepare::shown_text(names[i]).c_str());
    return 0;
}

}  // namespace quorlix::app
