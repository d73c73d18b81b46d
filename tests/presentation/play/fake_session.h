// A game session for tests: lends a rig's window, audio, render services and
// backgrounds, and rebuilds and saves through what the test sets (none: a
// rebuild fails and a save does nothing).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "presentation/render/window.h"
#include "presentation/ui/session_link.h"

namespace quorlix::presentation {

class FakeSession final : public SessionLink {
public:
    FakeSession(ScaledWindow& window, std::unique_ptr<SdlAudio>& audio, RenderServices& services,
                BgCaches* backgrounds = nullptr)
        : window_(window), audio_(audio), services_(services), backgrounds_(backgrounds) {}

    SDL_Window* sdl_window() override { return window_.window; }
    SDL_Renderer* renderer() override { return window_.renderer; }
    SdlAudio* sdl_audio() override { return audio_.get(); }
    bool rebuild(const DisplaySettings& settings, const std::string* aspect) override {
        return on_rebuild && on_rebuild(settings, aspect);
    }
    Result<> persist(const std::string& key, const std::string& value) override {
        return on_persist ? on_persist(key, value) : Result<>{};
    }
    RenderServices& services() override { return services_; }
    RunOutputs* outputs() override { return nullptr; }
    BgCaches* backgrounds() override { return backgrounds_; }
    // SDL's: the levels the tests play pace on real time.
    const Clock& clock() override { return sdl_clock(); }

    std::function<bool(const DisplaySettings&, const std::string*)> on_rebuild;
    std::function<Result<>(const std::string& key, const std::string& value)> on_persist;

private:
    ScaledWindow& window_;
    std::unique_ptr<SdlAudio>& audio_;
    RenderServices& services_;
    BgCaches* backgrounds_;
};

}  // namespace quorlix::presentation
