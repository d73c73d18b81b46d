// The developer audio capture (QUORLIX_AUDIO_CAPTURE) and the mixer's timing
// line (QUORLIX_AUDIO_STATS), both written when the audio object goes away.
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <system_error>

#include "prepare/file_write.h"
#include "prepare/shown_text.h"
#include "presentation/audio/sdl_audio.h"
#include "presentation/audio/wav_writer.h"
#include "presentation/base/failure.h"
#include "presentation/base/run_outputs.h"

namespace quorlix::presentation {

// The WAV comes first, and a failure there returns before the .sync file or the closing line, so
// neither can speak of a capture that was not written. A failed .sync file is reported too, but
// the closing line still follows, since the WAV itself is in place.
void SdlAudio::write_capture() {
    // A capture asked for and not written ends the run with status 1.
    auto failed = [this](const std::string& path, const std::string& reason) {
        say_output_failed(outputs_, kCaptureFailure, path, reason);
    };
    // Null when there are no run outputs; the WAV and its .sync file are both written with this
    // same stage.
    prepare::StagedFiles* stage = outputs_ != nullptr ? &outputs_->staged : nullptr;
    std::error_code error;
    if (!write_wav16(capture_path, capture, rate, 2, &error, stage)) {
        failed(capture_path, prepare::write_failure_reason(error, capture_path));
        return;
    }
    char sync[160];
    // perf_freq is the counts per second of SDL's performance counter, so a difference of two
    // counts divided by it gives seconds.
    const int n = std::snprintf(sync, sizeof sync, "rate %d\nperf_freq %llu\nt0 %llu\n", rate,
                                static_cast<unsigned long long>(SDL_GetPerformanceFrequency()),
                                static_cast<unsigned long long>(capture_t0));
    // snprintf returns the length the text needs without its closing zero, so a result of 160 or
    // more means it was cut and no .sync file is written.
    if (n > 0 && static_cast<std::size_t>(n) < sizeof sync) {
        // Without it the capture cannot be lined up with the frames.
        const std::string sync_path = capture_path + ".sync";
        const std::span bytes(reinterpret_cast<const std::uint8_t*>(sync), static_cast<std::size_t>(n));
        const prepare::FileWriteResult written = prepare::write_output(sync_path, bytes, stage);
        if (!written) failed(sync_path, written.reason());
    }
    // The samples of both channels are counted, hence the half: 2,646,000 samples at 44100 Hz are
    // 1,323,000 frames, or 30.0 s. A zero rate gives 0.0 rather than a division by zero.
    const double seconds = rate > 0 ? static_cast<double>(capture.size()) / 2.0 / rate : 0.0;
    char figures[64];
    std::snprintf(figures, sizeof figures, "%.1f s at %d Hz", seconds, rate);
    std::string said = "audio-capture: " + std::string(figures) + " -> " + prepare::shown_path(capture_path);
    if (capture_capped) said += " (capture stops after " + std::to_string(kCaptureMaxSeconds) + " s)";
    said += "\n";
    if (outputs_ != nullptr) {
        outputs_->say_when_placed(capture_path, std::move(said));
    } else {
        std::fputs(said.c_str(), stderr);
    }
}

void SdlAudio::print_stats() const {
    if (!stats_switch) return;
    const std::uint64_t count = callbacks.load();
    if (count == 0) return;
    // The time one buffer lasts: 1024 frames at 48000 Hz give 21.333 ms. A worst_mix above this
    // took longer than its buffer plays.
    const double budget_ms = rate > 0 ? static_cast<double>(buffer_frames) * 1000.0 / rate : 0.0;
    std::fprintf(stderr,
                 "audio-stats: callbacks=%llu overruns=%llu worst_mix=%.3fms worst_lock_wait=%.3fms "
                 "budget=%.3fms\n",
                 static_cast<unsigned long long>(count), static_cast<unsigned long long>(overruns.load()),
                 static_cast<double>(worst_mix_ns) / 1e6, static_cast<double>(worst_lock_wait_ns) / 1e6,
                 budget_ms);
}

}  // namespace quorlix::presentation
