/*
 * Starts FluidSynth on a SoundFont and feeds it MIDI messages, taking stereo samples back.
 * start_soundfont_synth finds the file, creates the settings and then the synth, loads the
 * SoundFont and hands both handles to a FluidSynth object, which frees them at its end. Every
 * library call goes through a FluidApi table of function pointers, where handles travel as void
 * pointers and the small wrappers cast them back to the library's types.
 */
#include "presentation/audio/fluid_synth.h"

#include <fluidsynth.h>

#include <cstdio>

#include "prepare/shown_text.h"
#include "presentation/audio/synth_search.h"
#include "presentation/base/failure.h"

namespace quorlix::presentation {
namespace {

fluid_settings_t* settings_of(void* p) {
    return static_cast<fluid_settings_t*>(p);
}
fluid_synth_t* synth_of(void* p) {
    return static_cast<fluid_synth_t*>(p);
}

void* fs_new_settings() {
    return new_fluid_settings();
}
int fs_setnum(void* s, const char* name, double v) {
    return fluid_settings_setnum(settings_of(s), name, v);
}
void* fs_new_synth(void* s) {
    return new_fluid_synth(settings_of(s));
}
int fs_sfload(void* y, const char* path, int reset) {
    return fluid_synth_sfload(synth_of(y), path, reset);
}
int fs_noteon(void* y, int ch, int key, int vel) {
    return fluid_synth_noteon(synth_of(y), ch, key, vel);
}
int fs_noteoff(void* y, int ch, int key) {
    return fluid_synth_noteoff(synth_of(y), ch, key);
}
int fs_program(void* y, int ch, int prog) {
    return fluid_synth_program_change(synth_of(y), ch, prog);
}
int fs_cc(void* y, int ch, int num, int val) {
    return fluid_synth_cc(synth_of(y), ch, num, val);
}
int fs_bend(void* y, int ch, int val) {
    return fluid_synth_pitch_bend(synth_of(y), ch, val);
}
int fs_write_s16(void* y, int len, void* l, int loff, int linc, void* r, int roff, int rinc) {
    return fluid_synth_write_s16(synth_of(y), len, l, loff, linc, r, roff, rinc);
}
void fs_del_synth(void* y) {
    delete_fluid_synth(synth_of(y));
}
void fs_del_settings(void* s) {
    delete_fluid_settings(settings_of(s));
}
int fs_setint(void* s, const char* name, int v) {
    return fluid_settings_setint(settings_of(s), name, v);
}

// Filled by position, so the order must follow FluidApi's fields. Two entries of the same
// signature, such as noteoff and program, would swap without a compile error.
constexpr FluidApi kLibraryApi = {fs_new_settings, fs_setnum,       fs_new_synth, fs_sfload, fs_noteon,
                                  fs_noteoff,      fs_program,      fs_cc,        fs_bend,   fs_write_s16,
                                  fs_del_synth,    fs_del_settings, fs_setint};

}  // namespace

const FluidApi& fluid_library_api() {
    return kLibraryApi;
}

// The synth goes before the settings it was created from, as FluidSynth requires.
FluidSynth::~FluidSynth() {
    if (api_.del_synth != nullptr) api_.del_synth(synth_);
    if (api_.del_settings != nullptr) api_.del_settings(settings_);
}

void FluidSynth::send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    // The low nibble is the channel and the high one the kind of message: 0x93 is a note on for
    // channel 3.
    const int channel = status & 0x0F;
    switch (status >> 4) {
        case 0x8:
            if (api_.noteoff != nullptr) api_.noteoff(synth_, channel, data1);
            break;
        case 0x9:
            // A note on with velocity 0 is passed on as it is; FluidSynth itself takes it as a
            // note off.
            if (api_.noteon != nullptr) api_.noteon(synth_, channel, data1, data2);
            break;
        case 0xB:
            if (api_.cc != nullptr) api_.cc(synth_, channel, data1, data2);
            break;
        case 0xC:
            if (api_.program != nullptr) api_.program(synth_, channel, data1);
            break;
        case 0xE:
            // Two 7-bit halves make a 14-bit value, low half first: data bytes 0x00 and 0x40 give
            // 64 << 7 = 8192, the centre, which is no bend.
            if (api_.bend != nullptr) api_.bend(synth_, channel, data1 | data2 << 7);
            break;
        default:
            break;
    }
}

void FluidSynth::render(std::span<std::int16_t> out) {
    if (api_.write_s16 == nullptr || out.size() < 2) return;
    // Left and right share one interleaved buffer: left starts at sample 0, right at 1, and both
    // step by 2. A span of 1024 samples is 512 frames; with an odd size the last sample is left
    // untouched.
    api_.write_s16(synth_, static_cast<int>(out.size() / 2), out.data(), 0, 2, out.data(), 1, 2);
}

std::unique_ptr<PcmMidiSynth> start_soundfont_synth(const std::string& soundfont, const SynthPlaces& places,
                                                    int rate, const FluidApi& api) {
    const std::string path = find_soundfont(soundfont, places);
    // The search stands in for a SoundFont asked for that cannot be opened;
    // the player hears another one, so says which.
    if (!soundfont.empty() && path != soundfont) {
        if (path.empty()) {
            report_failure("gm-builtin: SoundFont \"%s\" cannot be opened, and no other was found.\n",
                           prepare::shown_path(soundfont).c_str());
        } else {
            report_failure("gm-builtin: SoundFont \"%s\" cannot be opened; falling back to %s.\n",
                           prepare::shown_path(soundfont).c_str(), prepare::shown_path(path).c_str());
        }
    }
    if (path.empty()) return nullptr;
    std::fprintf(stderr, "gm-builtin: soundfont = %s\n", prepare::shown_path(path).c_str());
    if (api.new_settings == nullptr || api.new_synth == nullptr) return nullptr;
    // From here each failing step must free what was made before it, because no FluidSynth object
    // owns the handles yet.
    void* settings = api.new_settings();
    if (settings == nullptr) return nullptr;
    // Options are set before the synth exists, because FluidSynth reads the sample rate when it
    // creates one.
    if (api.setnum != nullptr) api.setnum(settings, "synth.sample-rate", static_cast<double>(rate));
    // Renders the same samples; only when they are read from the file differs.
    if (api.setint != nullptr) api.setint(settings, "synth.dynamic-sample-loading", 1);
    void* synth = api.new_synth(settings);
    if (synth == nullptr) {
        if (api.del_settings != nullptr) api.del_settings(settings);
        return nullptr;
    }
    // A negative result is FluidSynth's failure value; otherwise it is the SoundFont's id, which
    // is not needed later. The 1 resets the presets so that the channels take their instruments
    // from this SoundFont.
    if (api.sfload != nullptr && api.sfload(synth, path.c_str(), 1) < 0) {
        if (api.del_synth != nullptr) api.del_synth(synth);
        if (api.del_settings != nullptr) api.del_settings(settings);
        return nullptr;
    }
    // The new object owns both handles but keeps only a reference to `api`, so a table passed in
    // must outlive the synth. The default table is static and does.
    return std::make_unique<FluidSynth>(api, settings, synth);
}

}  // namespace quorlix::presentation
