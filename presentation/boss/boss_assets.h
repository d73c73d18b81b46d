// The pictures and sprites a boss arena draws from, loaded once per boss
// level from the game archives, and the energy bar's pip columns.
//
// The boss's energy bar is no sprite: it is painted into rows 0-5 of the
// arena picture, and every point the boss loses blacks out one pixel column
// of it in a working copy (`arena_live`). The fight lists the drained columns
// so the working copy can be rebuilt from the pristine one at any time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "formats/mat.h"
#include "presentation/boss/boss_fight.h"

namespace quorlix::presentation {

inline constexpr int kArenaWidth = 320;
inline constexpr int kArenaHeight = 200;
inline constexpr std::size_t kArenaBytes = std::size_t{kArenaWidth} * kArenaHeight * 4U;  // 256000
inline constexpr int kPipRows = 6;  // rows 0-5 hold the energy bar

struct BossAssets {
    std::vector<std::uint8_t> arena;               // RING.PC1 as 320x200 RGBA; never changed after loading
    std::vector<std::uint8_t> arena_live;          // the working copy: drained pips erased
    std::vector<formats::Sprite> boss_sprites;     // L2SPR.MAT, L4SPR.MAT or L6SPR.MAT
    std::vector<formats::Sprite> element_sprites;  // ELEML2.MAT, level 2 only
    std::vector<formats::Sprite> h1_sprites;       // H1.MAT .. H4.MAT, level 6 only
    std::vector<formats::Sprite> h2_sprites;
    std::vector<formats::Sprite> h3_sprites;
    std::vector<formats::Sprite> h4_sprites;
    std::vector<formats::Sprite> glyphs;          // CHARSET1.MAT's font glyphs
    std::vector<formats::Rgb> palette;            // RING.PC1's, every boss sprite is drawn through it
    std::vector<formats::Sprite> player_sprites;  // L1SPR.MAT
    std::vector<formats::Rgb> backdrop_palette;   // FOND1.PC1's palette (its pixels are not kept)
};

// The colour levels 2 and 4 put into palette entry 5 before anything is drawn.
inline constexpr formats::Rgb kBossEntry5{130, 0, 32};

// Fills `out` from the merged archive members for display level 2, 4 or 6
// (any other level takes the level-6 sheet; H1..H4 only for exactly 6).
// False, with `out` untouched, when RING.PC1 or CHARSET1.MAT is missing or
// the fight's sheet holds no sprite; optional sheets that are missing give
// empty lists. A malformed picture throws the picture decoder's error, also
// leaving `out` untouched.
bool load_boss_assets(const std::map<std::string, std::vector<std::uint8_t>>& members, int level,
                      BossAssets& out);

// The same from the game folder's archives; when they fall short because an
// archive is damaged, throws prepare::GameFileError naming that archive.
bool load_boss_assets(const std::filesystem::path& game_dir, int level, BossAssets& out);

// Blacks out rows 0-5 of column x of `arena_live` (opaque black); nothing for
// x outside 0-319.
void erase_pip_column(BossAssets& assets, int x);

// `arena_live` := a fresh copy of `arena`, with every drained column erased
// again when `erase` is set (the bar is the arena's own without vector text).
void restore_live_arena(const BossFight& fight, BossAssets& assets, bool erase);

}  // namespace quorlix::presentation
