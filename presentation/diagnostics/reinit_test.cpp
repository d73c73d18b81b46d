/*
 * Checks that rebuilding the display in place leaves the game state alone, by noting the state
 * before and after. `maybe_trigger` records the player and an entity hash and stages the new
 * settings; the caller rebuilds; `maybe_write_result` then puts both halves on one line and stops
 * the level. The flags in `record` enforce that order and let each half run once.
 */
#include "presentation/diagnostics/reinit_test.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "prepare/file_write.h"

namespace quorlix::presentation {

namespace {

constexpr int kTriggerTick = 5;
constexpr int kRebuildScale = 4;
constexpr std::uint32_t kFnvStart = 2166136261U;
constexpr std::uint32_t kFnvPrime = 16777619U;

// Exclusive-or comes before the multiplication, and the product wraps modulo 2^32. A whole value
// goes in with one step, so the result differs from a byte-by-byte FNV-1a.
void fold(std::uint32_t& h, std::uint32_t value) {
    h = (h ^ value) * kFnvPrime;
}

}  // namespace

std::uint32_t entity_hash(const core::SystemsState& state) {
    std::uint32_t h = kFnvStart;
    for (const core::Entity& e : state.entities) {
        // Goes through an unsigned byte, so the value folded in lies between 0 and 255 whatever
        // the sign of the type's underlying value.
        fold(h, static_cast<std::uint8_t>(e.type));
        fold(h, static_cast<std::uint32_t>(e.x));
        fold(h, static_cast<std::uint32_t>(e.y));
        fold(h, static_cast<std::uint32_t>(e.state));
        fold(h, static_cast<std::uint32_t>(e.counter));
        fold(h, static_cast<std::uint32_t>(e.hits));
        fold(h, e.active);
    }
    return h;
}

ReinitTestHook ReinitTestHook::from(const PlaySwitches& switches) {
    ReinitTestHook hook;
    // Without the switch the path stays unset, and both other methods return at once.
    hook.result_path = switches.reinit_test;
    return hook;
}

bool ReinitTestHook::maybe_trigger(const core::SystemsState& state, const GameOptions& options, int tick,
                                   bool has_menu_model, DisplaySettings& display, bool& rebuild_requested) {
    // The tick must match exactly: if there is no menu model at that tick, a later one does not
    // make up for it.
    if (!result_path || tick != kTriggerTick || !has_menu_model || record.triggered) return false;
    record.triggered = true;
    record.pre_x = state.x;
    record.pre_y = state.y;
    record.pre_count = static_cast<std::int32_t>(state.entities.size());
    record.pre_hash = entity_hash(state);

    if (options.dev.play.reinit_classic) {
        display.enhanced = false;
    } else if (options.dev.play.reinit_enhanced) {
        display.enhanced = true;
    } else {
        display.enhanced = options.enhanced;
    }
    display.render_scale = kRebuildScale;
    display.hd_profile = options.hd_profile;
    display.music_device = options.music_device;
    display.sfx_backend = options.sfx_backend;
    rebuild_requested = true;
    return true;
}

Result<> ReinitTestHook::maybe_write_result(const core::SystemsState& state, SDL_Window* window,
                                            const GameOptions& options, bool& running) {
    if (!result_path || !record.triggered || record.done) return {};
    // Set before anything can fail, so a failed write is not tried again.
    record.done = true;
    // Without a window the line reports a size of 0 by 0.
    int width = 0;
    int height = 0;
    if (window != nullptr) SDL_GetWindowSize(window, &width, &height);
    const std::uint32_t hash = entity_hash(state);
    char line[512];
    const int n = std::snprintf(
        line, sizeof line, "%d %d %d %d %d %d %d %d %u %u %d %d %s\n", width, height, record.pre_x,
        record.pre_y, state.x, state.y, record.pre_count, static_cast<int>(state.entities.size()),
        static_cast<unsigned>(record.pre_hash), static_cast<unsigned>(hash), options.enhanced ? 1 : 0,
        options.smooth_motion ? 1 : 0, options.hd_profile.c_str());
    running = false;
    if (n <= 0) return Failure{"reinit-test: could not write " + *result_path, "the line could not be made"};
    // `snprintf` returns the length the full line would need, which a long profile name can push
    // past the buffer. The cap of 511 keeps the write inside what was stored and leaves out the
    // terminator.
    const std::size_t size = std::min(static_cast<std::size_t>(n), sizeof line - 1);
    const prepare::FileWriteResult written = prepare::write_file_atomically(
        *result_path, std::span(reinterpret_cast<const std::uint8_t*>(line), size));
    if (!written) return Failure{"reinit-test: could not write " + *result_path, written.reason()};
    return {};
}

}  // namespace quorlix::presentation
