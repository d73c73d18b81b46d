// What a frame presenter is made over in the rendering tests: a widescreen
// link and a decor that answer what a test sets.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "presentation/render/frame_presenter.h"

namespace quorlix::presentation::test_render {

// Inactive until a test says otherwise; counts syncs and gives no overlay key.
struct FakeWideLink final : WidescreenLink {
    bool active = false;
    int margin = 0;
    int syncs = 0;
    std::function<std::uint64_t(const enhance::EnhancedHudLayout&)> key = [](const auto&) { return 0; };

    bool is_active() const override { return active; }
    int margin_pixels() const override { return margin; }
    void sync_output() override { ++syncs; }
    std::uint64_t frame_overlay_key(const enhance::EnhancedHudLayout& layout) const override {
        return key(layout);
    }
    void draw_wide_hud_text(enhance::Canvas, const enhance::EnhancedHudLayout&) override {}
    bool widen_paused(const FrameBuffer&, const core::SystemsState&, FrameBuffer&) override { return false; }
};

// A level view's decor whose HUD and classic picker are the test's hooks;
// it draws nothing and keeps the picker closed until told.
struct FakeDecor final : FrameDecor {
    std::function<void(FrameBuffer&, const core::SystemsState&, const std::vector<formats::Sprite>&,
                       const std::vector<formats::Sprite>&, const std::vector<formats::Rgb>&, bool)>
        hud = [](auto&&...) {};
    bool open = false;
    std::function<void(FrameBuffer&)> picker = [](FrameBuffer&) {};

    void draw_hud(FrameBuffer& f, const core::SystemsState& s, const std::vector<formats::Sprite>& g,
                  const std::vector<formats::Sprite>& o, const std::vector<formats::Rgb>& pal,
                  bool vector) override {
        hud(f, s, g, o, pal, vector);
    }
    bool picker_open() const override { return open; }
    void draw_picker_native(FrameBuffer& f) override { picker(f); }
    void draw_picker_vector(enhance::Canvas) override {}
    void draw_level_overlays(enhance::Canvas) override {}
};

}  // namespace quorlix::presentation::test_render
