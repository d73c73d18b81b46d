// The MT-32 / CM-32L emulation as a soft synth. The emulation library is not
// linked: it is loaded at run time, and every call goes through `Mt32Api`, a
// table of seven entry points (the library's, or a test's own).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "presentation/audio/pcm_midi_synth.h"
#include "presentation/audio/synth_search.h"

namespace quorlix::presentation {

struct Mt32Context;  // the library's synth context, never looked into

// The library's report-handler interface, version 0: the slots in its order.
// Every slot is filled; only the version query and the queue-overflow answer
// carry a value, the rest do nothing.
struct Mt32ReportHandlerV0;
// bundle: the handle the loaded library takes, laid out as it reads it
struct Mt32ReportHandler {
    const Mt32ReportHandlerV0* v0;
};
extern const Mt32ReportHandler kSilentReportHandler;

// bundle: the entry points of a library loaded at run time, or a test's own
struct Mt32Api {
    std::function<Mt32Context*(Mt32ReportHandler handler, void* instance)> create;
    std::function<int(Mt32Context*, const char* path)> add_rom;  // negative: rejected
    std::function<int(Mt32Context*)> open;                       // 0: opened
    std::function<void(Mt32Context*, double rate)> set_rate;     // negative rates become 0
    std::function<void(Mt32Context*, std::uint32_t message)> play_msg;
    std::function<void(Mt32Context*, std::int16_t* out, std::uint32_t frames)> render;
    std::function<void(Mt32Context*)> free;
};

// Opens the emulation library (a file name searched the usual way, or a
// path) and looks up its seven functions. Nothing, with `error` filled, when
// the library or one of the functions is missing. The library stays loaded
// while any copy of the table lives.
std::optional<Mt32Api> load_mt32_api(const std::string& library, std::string* error = nullptr);
// The installed library under its usual names, loaded once per process.
const std::optional<Mt32Api>& system_mt32_api(std::string* error = nullptr);

enum class Mt32Model { kAuto = 0, kCm32l = 1, kMt32 = 2 };
Mt32Model mt32_model_of(const std::string& name);

class Mt32Synth final : public PcmMidiSynth {
public:
    Mt32Synth(Mt32Api api, Mt32Context* context) : api_(std::move(api)), context_(context) {}
    ~Mt32Synth() override;
    Mt32Synth(const Mt32Synth&) = delete;
    Mt32Synth& operator=(const Mt32Synth&) = delete;

    void send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) override;
    void render(std::span<std::int16_t> out) override;

private:
    Mt32Api api_;
    Mt32Context* context_;
};

// Tries one named pair in one folder; on success `label` reads e.g.
// "CM-32L (cm32l_control.rom + cm32l_pcm.rom)".
bool add_rom_pair(const Mt32Api& api, Mt32Context* context, const std::string& dir, const RomPair& pair,
                  std::string& label);

// Searches the ROM folders, loads the first pair the model accepts (CM-32L
// before MT-32 for auto) and opens the synth at `rate`. Null when no pair was
// found or the synth did not open.
std::unique_ptr<PcmMidiSynth> start_mt32_synth(const Mt32Api& api, const std::string& rom_dir,
                                               const SynthPlaces& places, Mt32Model model, int rate);

}  // namespace quorlix::presentation
