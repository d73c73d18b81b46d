#include "presentation/boss/boss_assets.h"

#include <algorithm>
#include <utility>

#include "formats/pc1.h"
#include "prepare/game_archives.h"
#include "prepare/game_files.h"

namespace quorlix::presentation {
namespace {

using Members = std::map<std::string, std::vector<std::uint8_t>>;

const std::vector<std::uint8_t>* member(const Members& members, const std::string& name) {
    const auto it = members.find(name);
    return it == members.end() ? nullptr : &it->second;
}

// A missing member gives no sprites.
std::vector<formats::Sprite> sheet(const Members& members, const std::string& name) {
    const std::vector<std::uint8_t>* bytes = member(members, name);
    if (bytes == nullptr) return {};
    return formats::load_mat_sprites(*bytes, name);
}

// The picture's palette indices, row after row, as opaque colours; an index
// past the palette is opaque black and pixels the picture lacks stay clear.
std::vector<std::uint8_t> arena_rgba(const formats::Pc1Image& picture,
                                     const std::vector<formats::Rgb>& palette) {
    std::vector<std::uint8_t> rgba(kArenaBytes, 0);
    const std::size_t count = std::min<std::size_t>(picture.pixels.size(), kArenaBytes / 4U);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t p = picture.pixels[i];
        std::uint8_t* px = &rgba[i * 4U];
        if (p < palette.size()) {
            px[0] = palette[p].r;
            px[1] = palette[p].g;
            px[2] = palette[p].b;
        }
        px[3] = 255;
    }
    return rgba;
}

void erase_column(std::vector<std::uint8_t>& rgba, int x) {
    if (x < 0 || x >= kArenaWidth || rgba.size() < kArenaBytes) return;
    for (int y = 0; y < kPipRows; ++y) {
        std::uint8_t* px =
            &rgba[(static_cast<std::size_t>(y) * kArenaWidth + static_cast<std::size_t>(x)) * 4U];
        px[0] = 0;
        px[1] = 0;
        px[2] = 0;
        px[3] = 255;
    }
}

}  // namespace

bool load_boss_assets(const Members& members, int level, BossAssets& out) {
    const std::vector<std::uint8_t>* ring = member(members, "RING.PC1");
    const std::vector<std::uint8_t>* charset = member(members, "CHARSET1.MAT");
    if (ring == nullptr || charset == nullptr) return false;

    // Everything is built aside and handed over whole, so a throwing picture
    // or an empty sheet never leaves the caller's record half replaced.
    BossAssets a;
    a.glyphs = formats::load_mat_sprites(*charset, "CHARSET1.MAT");
    a.player_sprites = sheet(members, "L1SPR.MAT");
    a.backdrop_palette = out.backdrop_palette;
    if (const std::vector<std::uint8_t>* fond = member(members, "FOND1.PC1")) {
        a.backdrop_palette = std::move(formats::parse_pc1(*fond).palette);
    }
    const formats::Pc1Image picture = formats::parse_pc1(*ring);
    a.palette = picture.palette;
    // Quirk: the arenas of levels 2 and 4 replace RING.PC1's entry 5 with their own dark red.
    if ((level == 2 || level == 4) && a.palette.size() >= 6) a.palette[5] = kBossEntry5;
    a.arena = arena_rgba(picture, a.palette);
    a.arena_live = a.arena;
    a.boss_sprites = sheet(members, level == 2 ? "L2SPR.MAT" : level == 4 ? "L4SPR.MAT" : "L6SPR.MAT");
    if (level == 2) {
        a.element_sprites = sheet(members, "ELEML2.MAT");
    } else if (level == 6) {
        a.h1_sprites = sheet(members, "H1.MAT");
        a.h2_sprites = sheet(members, "H2.MAT");
        a.h3_sprites = sheet(members, "H3.MAT");
        a.h4_sprites = sheet(members, "H4.MAT");
    }
    if (a.boss_sprites.empty()) return false;
    out = std::move(a);
    return true;
}

bool load_boss_assets(const std::filesystem::path& game_dir, int level, BossAssets& out) {
    const prepare::GameArchives archives(game_dir);
    if (load_boss_assets(archives.members, level, out)) return true;
    // The arena's sheets were lost where an archive broke off: that archive
    // is the file to copy again.
    if (!archives.damaged.empty())
        throw prepare::GameFileError(archives.damaged.front().file, archives.damaged.front().problem);
    return false;
}

void erase_pip_column(BossAssets& assets, int x) {
    erase_column(assets.arena_live, x);
}

void restore_live_arena(const BossFight& fight, BossAssets& assets, bool erase) {
    assets.arena_live = assets.arena;
    if (!erase) return;
    for (const int x : fight.drained_columns) erase_pip_column(assets, x);
}

}  // namespace quorlix::presentation
