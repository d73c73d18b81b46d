/*
 * Loads the MT-32 emulation library at run time and starts a synth on it. A table of its functions
 * is filled first; the start-up code then creates a context, feeds it a ROM pair from the search
 * folders, sets the rate and opens it. An opened context passes to a synth object that frees it in
 * its destructor, while a failed start frees it on the spot. Messages and rendering go through the
 * same table, whose entries share ownership of the library handle.
 */
#include "presentation/audio/mt32_synth.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>

#include "prepare/shown_text.h"
#include "presentation/audio/synth_search.h"

namespace quorlix::presentation {

// The slots of the library's version-0 report handler, in its order.
// bundle: the table the loaded library calls back through, laid out as it reads it
struct Mt32ReportHandlerV0 {
    int (*get_version)(Mt32ReportHandler);
    void (*print_debug)(void*, const char*, va_list);
    void (*on_error_control_rom)(void*);
    void (*on_error_pcm_rom)(void*);
    void (*show_lcd_message)(void*, const char*);
    void (*on_midi_message_played)(void*);
    int (*on_midi_queue_overflow)(void*);
    void (*on_midi_system_realtime)(void*, std::uint8_t);
    void (*on_device_reset)(void*);
    void (*on_device_reconfig)(void*);
    void (*on_new_reverb_mode)(void*, std::uint8_t);
    void (*on_new_reverb_time)(void*, std::uint8_t);
    void (*on_new_reverb_level)(void*, std::uint8_t);
    void (*on_poly_state_changed)(void*, std::uint8_t);
    void (*on_program_changed)(void*, std::uint8_t, const char*, const char*);
};

namespace {

// Must agree with the layout of the table below, which has the version-0 slots and no later ones.
int mt32_rh_version(Mt32ReportHandler) {
    return 0;
}
void mt32_rh_debug(void*, const char*, va_list) {}
void mt32_rh_noop(void*) {}
void mt32_rh_noop_str(void*, const char*) {}
int mt32_rh_overflow(void*) {
    return 1;
}
void mt32_rh_noop_u8(void*, std::uint8_t) {}
void mt32_rh_prog(void*, std::uint8_t, const char*, const char*) {}

// The entries are matched to slots by position. Many slots share a type, so two swapped entries
// could still compile; check any change against the order in the struct.
constexpr Mt32ReportHandlerV0 kSilentV0 = {
    mt32_rh_version, mt32_rh_debug,    mt32_rh_noop,    mt32_rh_noop,    mt32_rh_noop_str,
    mt32_rh_noop,    mt32_rh_overflow, mt32_rh_noop_u8, mt32_rh_noop,    mt32_rh_noop,
    mt32_rh_noop_u8, mt32_rh_noop_u8,  mt32_rh_noop_u8, mt32_rh_noop_u8, mt32_rh_prog,
};

// The library's C functions as we call them.
using CreateFn = Mt32Context* (*)(Mt32ReportHandler, void*);
using AddRomFn = int (*)(Mt32Context*, const char*);
using OpenFn = int (*)(Mt32Context*);
using SetRateFn = void (*)(Mt32Context*, double);
using PlayMsgFn = int (*)(Mt32Context*, std::uint32_t);
using RenderFn = void (*)(Mt32Context*, std::int16_t*, std::uint32_t);
using FreeFn = void (*)(Mt32Context*);

// Gives null for a missing name, which the caller has to test. The cast takes the signature on
// trust: `Fn` must match the library's C declaration, as nothing checks it.
template <typename Fn>
Fn symbol(void* handle, const char* name) {
    return reinterpret_cast<Fn>(dlsym(handle, name));
}

}  // namespace

const Mt32ReportHandler kSilentReportHandler{&kSilentV0};

std::optional<Mt32Api> load_mt32_api(const std::string& library, std::string* error) {
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call, and RTLD_LOCAL
    // keeps the library's symbols from serving other libraries loaded afterwards.
    void* raw = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (raw == nullptr) {
        if (error != nullptr) *error = dlerror();
        return std::nullopt;
    }
    // From here the handle closes itself: the early return below unloads the library, and on
    // success the captured copies in the table keep it open.
    std::shared_ptr<void> handle(raw, [](void* h) { dlclose(h); });
    const auto create = symbol<CreateFn>(raw, "mt32emu_create_context");
    const auto add_rom = symbol<AddRomFn>(raw, "mt32emu_add_rom_file");
    const auto open = symbol<OpenFn>(raw, "mt32emu_open_synth");
    const auto set_rate = symbol<SetRateFn>(raw, "mt32emu_set_stereo_output_samplerate");
    const auto play_msg = symbol<PlayMsgFn>(raw, "mt32emu_play_msg");
    const auto render = symbol<RenderFn>(raw, "mt32emu_render_bit16s");
    const auto free_context = symbol<FreeFn>(raw, "mt32emu_free_context");
    // All seven must be present, so a table that is handed out has no entry leading to a null
    // function.
    if (!create || !add_rom || !open || !set_rate || !play_msg || !render || !free_context) {
        if (error != nullptr) *error = library + ": not the MT-32 emulation library (functions missing)";
        return std::nullopt;
    }
    // Each entry keeps the library loaded for as long as it may be called.
    Mt32Api api;
    api.create = [handle, create](Mt32ReportHandler rh, void* instance) { return create(rh, instance); };
    api.add_rom = [handle, add_rom](Mt32Context* c, const char* path) { return add_rom(c, path); };
    api.open = [handle, open](Mt32Context* c) { return open(c); };
    api.set_rate = [handle, set_rate](Mt32Context* c, double rate) { set_rate(c, rate < 0 ? 0.0 : rate); };
    api.play_msg = [handle, play_msg](Mt32Context* c, std::uint32_t msg) { play_msg(c, msg); };
    api.render = [handle, render](Mt32Context* c, std::int16_t* out, std::uint32_t frames) {
        render(c, out, frames);
    };
    api.free = [handle, free_context](Mt32Context* c) { free_context(c); };
    return api;
}

const std::optional<Mt32Api>& system_mt32_api(std::string* error) {
    struct Loaded {
        std::optional<Mt32Api> api;
        std::string error;  // the first library's reason when none loaded
    };
    // The library is looked for once; the answer, and why, stay the same for the process.
    static const Loaded loaded = [] {
        // Names are tried in order and the first that loads wins. Initialising a function-local
        // static is thread-safe, so callers arriving at the same time wait for this one search.
        Loaded out;
        for (const char* name : {"libmt32emu.so.2", "libmt32emu.so", "libmt32emu.dylib"}) {
            std::string why;
            if (auto found = load_mt32_api(name, &why)) {
                out.api = std::move(found);
                return out;
            }
            if (out.error.empty()) out.error = why;
        }
        return out;
    }();
    if (error != nullptr) *error = loaded.error;
    return loaded.api;
}

// The match is exact and case-sensitive; any other text, the empty string included, means auto.
Mt32Model mt32_model_of(const std::string& name) {
    if (name == "cm32l") return Mt32Model::kCm32l;
    if (name == "mt32") return Mt32Model::kMt32;
    return Mt32Model::kAuto;
}

Mt32Synth::~Mt32Synth() {
    // `api_` is destroyed after this body, so the library is still loaded while the context is
    // freed.
    if (context_ != nullptr) api_.free(context_);
}

void Mt32Synth::send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    // The status goes in the lowest byte and the data bytes above it: note-on 0x90 with data 60
    // (0x3C) and 100 (0x64) becomes 0x643C90.
    api_.play_msg(context_, static_cast<std::uint32_t>(status) | static_cast<std::uint32_t>(data1) << 8 |
                                static_cast<std::uint32_t>(data2) << 16);
}

void Mt32Synth::render(std::span<std::int16_t> out) {
    // The library counts stereo frames while the span counts samples, so 2048 samples ask for 1024
    // frames.
    api_.render(context_, out.data(), static_cast<std::uint32_t>(out.size() / 2));
}

bool add_rom_pair(const Mt32Api& api, Mt32Context* context, const std::string& dir, const RomPair& pair,
                  std::string& label) {
    const std::vector<std::string> files = dir_files(dir);
    const std::string control = find_ci(files, pair.control);
    const std::string pcm = find_ci(files, pair.pcm);
    // Both files must be found before either goes to the library, so a folder with half a pair
    // leaves the context untouched.
    if (control.empty() || pcm.empty()) return false;
    if (api.add_rom(context, (dir + "/" + control).c_str()) < 0) return false;
    if (api.add_rom(context, (dir + "/" + pcm).c_str()) < 0) return false;
    // Written on success alone; a failed try leaves the caller's label as it was.
    label = std::string(pair.label) + " (" + control + " + " + pcm + ")";
    return true;
}

std::unique_ptr<PcmMidiSynth> start_mt32_synth(const Mt32Api& api, const std::string& rom_dir,
                                               const SynthPlaces& places, Mt32Model model, int rate) {
    // The context belongs to this function until the synth object takes it over; any exit before
    // that has to free it.
    Mt32Context* context = api.create(kSilentReportHandler, nullptr);
    if (context == nullptr) return nullptr;
    std::string label;
    bool loaded = false;
    for (const std::string& dir : rom_search_dirs(rom_dir, places)) {
        if (dir_files(dir).empty()) continue;
        if (model == Mt32Model::kMt32) {
            loaded = add_rom_pair(api, context, dir, kMt32Pair, label);
        } else {
            loaded = add_rom_pair(api, context, dir, kCm32lPair, label);
            // Auto tries both pairs in one folder before moving on, so an MT-32 pair in an earlier
            // folder wins over a CM-32L pair in a later one.
            if (!loaded && model == Mt32Model::kAuto)
                loaded = add_rom_pair(api, context, dir, kMt32Pair, label);
        }
        if (loaded) {
            std::fprintf(stderr, "mt32: %s from %s\n", label.c_str(), prepare::shown_path(dir).c_str());
            break;
        }
    }
    if (loaded) {
        // The rate has to be set before opening, because the library applies it when the synth
        // opens.
        api.set_rate(context, static_cast<double>(rate));
        if (api.open(context) == 0) return std::make_unique<Mt32Synth>(api, context);
    }
    // Reached both when no pair loaded and when the synth refused to open.
    api.free(context);
    return nullptr;
}

}  // namespace quorlix::presentation
