// Finding out which boss sprites a renderer drew, and where.
//
// The assets hold sheets of empty sprites. For one sheet and one index at a
// time, that sprite becomes a two-pixel marker (palette index 1, then 2) and
// the renderer draws into a fresh frame; the marker's pixels give the
// sprite's position and whether it was mirrored. Every other sprite draws
// nothing, so each drawn index is identified on its own.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "presentation/boss/boss_assets.h"
#include "presentation/render/frame.h"
#include "tests/presentation/render/render_fixtures.h"

namespace quorlix::presentation::test_boss {

enum class SheetId { boss, element, h1, h2, h3, h4 };

struct Drawn {
    SheetId sheet = SheetId::boss;
    int index = 0;
    int x = 0;
    int y = 0;
    bool mirrored = false;

    bool operator==(const Drawn&) const = default;
    bool operator<(const Drawn& o) const {
        return std::tie(sheet, index, x, y, mirrored) < std::tie(o.sheet, o.index, o.x, o.y, o.mirrored);
    }
};

inline std::ostream& operator<<(std::ostream& os, const Drawn& d) {
    static const char* kNames[] = {"boss", "element", "h1", "h2", "h3", "h4"};
    return os << kNames[static_cast<int>(d.sheet)] << "[" << d.index << "] at (" << d.x << ", " << d.y << ")"
              << (d.mirrored ? " mirrored" : "");
}

inline Drawn boss(int index, int x, int y, bool mirrored = false) {
    return {SheetId::boss, index, x, y, mirrored};
}

// Assets with sheets of empty sprites of the given sizes and a 16-colour palette.
inline BossAssets empty_sheets(std::size_t boss_count, std::size_t element = 0, std::size_t h1 = 0,
                               std::size_t h2 = 0, std::size_t h3 = 0, std::size_t h4 = 0) {
    BossAssets a;
    a.boss_sprites.resize(boss_count);
    a.element_sprites.resize(element);
    a.h1_sprites.resize(h1);
    a.h2_sprites.resize(h2);
    a.h3_sprites.resize(h3);
    a.h4_sprites.resize(h4);
    a.palette = test_render::test_palette();
    a.arena.assign(kArenaBytes, 0);
    a.arena_live = a.arena;
    return a;
}

inline std::vector<formats::Sprite>& sheet_of(BossAssets& a, SheetId id) {
    switch (id) {
        case SheetId::boss:
            return a.boss_sprites;
        case SheetId::element:
            return a.element_sprites;
        case SheetId::h1:
            return a.h1_sprites;
        case SheetId::h2:
            return a.h2_sprites;
        case SheetId::h3:
            return a.h3_sprites;
        case SheetId::h4:
            break;
    }
    return a.h4_sprites;
}

// The frame reaches kLeftRoom game pixels left of the arena and as far
// beyond it; sprites above row 0 or below row 199 are not seen.
inline constexpr int kLeftRoom = 64;

// Everything `draw` put on a frame, sorted. The renderer is called once per
// sprite of every sheet; it gets a fresh native target (x offset kLeftRoom).
// Two draws of one sprite at one place count once.
inline std::vector<Drawn> drawn_sprites(BossAssets& assets,
                                        const std::function<void(RenderTarget&, const BossAssets&)>& draw,
                                        const std::function<void(RenderTarget&)>& setup = {}) {
    const formats::Sprite marker = test_render::sprite_of({"12"});
    const auto colour_word = [](formats::Rgb c) {
        return std::uint32_t{c.r} | std::uint32_t{c.g} << 8 | std::uint32_t{c.b} << 16 | 0xFF000000U;
    };
    const std::uint32_t one = colour_word(assets.palette[1]);
    const std::uint32_t two = colour_word(assets.palette[2]);
    FrameBuffer frame = make_frame(kArenaWidth + 2 * kLeftRoom, kArenaHeight);
    std::vector<std::uint32_t> words(static_cast<std::size_t>(frame.width) * frame.height);
    std::vector<Drawn> out;
    for (SheetId id : {SheetId::boss, SheetId::element, SheetId::h1, SheetId::h2, SheetId::h3, SheetId::h4}) {
        std::vector<formats::Sprite>& sheet = sheet_of(assets, id);
        for (std::size_t k = 0; k < sheet.size(); ++k) {
            const formats::Sprite saved = sheet[k];
            sheet[k] = marker;
            std::fill(frame.pixels.begin(), frame.pixels.end(), 0);
            RenderTarget t = target_over(frame);
            t.x_offset = kLeftRoom;
            if (setup) setup(t);
            draw(t, assets);
            sheet[k] = saved;
            // Little-endian words: R in the low byte.
            std::memcpy(words.data(), frame.pixels.data(), frame.pixels.size());
            for (std::size_t i = 0; i < words.size(); ++i) {
                if (words[i] != one) continue;
                const int x = static_cast<int>(i % static_cast<std::size_t>(frame.width));
                const int y = static_cast<int>(i / static_cast<std::size_t>(frame.width));
                if (x + 1 < frame.width && words[i + 1] == two) {
                    out.push_back({id, static_cast<int>(k), x - kLeftRoom, y, false});
                }
                if (x > 0 && words[i - 1] == two)
                    out.push_back({id, static_cast<int>(k), x - 1 - kLeftRoom, y, true});
            }
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

inline std::vector<Drawn> sorted(std::vector<Drawn> v) {
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace quorlix::presentation::test_boss
