#include "presentation/level/level_load.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string_view>

#include "core/game_tables.h"
#include "formats/pc1.h"
#include "formats/whole_number.h"
#include "prepare/exe_caves.h"
#include "prepare/exe_image.h"
#include "prepare/exe_tiles.h"
#include "prepare/game_archives.h"
#include "prepare/game_files.h"
#include "prepare/shown_text.h"
#include "presentation/base/failure.h"
#include "presentation/level/screen_binding.h"
#include "systems/level_run.h"
#include "systems/level_start.h"

namespace quorlix::presentation {
namespace {

inline constexpr std::size_t kTopStripRows = 9;

// Entry bytes by exact stored name, or null; and, for a message, the game
// file an entry came from or the one that broke off before it.
class ArchiveLookup {
public:
    explicit ArchiveLookup(const std::filesystem::path& game_dir) : archives_(game_dir) {}
    const formats::Bytes* operator()(std::string_view name) const {
        const auto it = archives_.members.find(std::string(name));
        return it == archives_.members.end() ? nullptr : &it->second;
    }

    // A required entry that is not there: when an archive broke off, that
    // archive is the damaged file the player must copy again.
    void need(const formats::Bytes* bytes) const {
        if (bytes != nullptr || archives_.damaged.empty()) return;
        const prepare::GameArchives::Damage& first = archives_.damaged.front();
        throw prepare::GameFileError(first.file, first.problem);
    }

    // What `decode` makes of an entry; a decoder's error names the archive
    // the entry came from.
    template <class Decode>
    auto decoded(std::string_view name, Decode decode) const {
        try {
            return decode();
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            const auto it = archives_.source.find(std::string(name));
            const std::string file = it != archives_.source.end() ? std::string(it->second) : "an archive";
            throw prepare::GameFileError(file, std::string(name) + ": " + e.what());
        }
    }

private:
    prepare::GameArchives archives_;
};

// A sheet's sprites; none when the entry is missing.
std::vector<formats::Sprite> sheet(const ArchiveLookup& find, const formats::Bytes* bytes,
                                   std::string_view name) {
    return find.decoded(name, [&] {
        return formats::load_mat_sprites(bytes != nullptr ? formats::ByteSpan(*bytes) : formats::ByteSpan{},
                                         std::string(name));
    });
}

// The top nine rows of FOND7.PC1 as RGBA; the first pixel's colour is clear.
void build_top_strip(const formats::Bytes* fond7, std::vector<std::uint8_t>& strip) {
    if (fond7 == nullptr) return;
    const formats::Pc1Image picture = formats::parse_pc1(*fond7);
    if (picture.width != core::kScreenWidth || picture.height < kTopStripRows) return;
    if (picture.pixels.size() < static_cast<std::size_t>(core::kScreenWidth) * kTopStripRows) return;
    strip.assign(static_cast<std::size_t>(core::kScreenWidth) * kTopStripRows * 4, 0);
    const std::uint8_t clear = picture.pixels[0];
    for (std::size_t i = 0; i < static_cast<std::size_t>(core::kScreenWidth) * kTopStripRows; ++i) {
        const std::uint8_t index = picture.pixels[i];
        if (index == clear) continue;
        const formats::Rgb colour = index < picture.palette.size() ? picture.palette[index] : formats::Rgb{};
        strip[i * 4 + 0] = colour.r;
        strip[i * 4 + 1] = colour.g;
        strip[i * 4 + 2] = colour.b;
        strip[i * 4 + 3] = 255;
    }
}

// The sheets and pictures of the archives. False when a required one is missing.
bool load_archive_assets(const ArchiveLookup& find, Loaded& out) {
    const LevelDef& def = out.def;
    const formats::Bytes* charset = find("CHARSET1.MAT");
    const formats::Bytes* sprites = find(def.sprite_mat);
    find.need(charset);
    find.need(sprites);
    if (charset == nullptr || sprites == nullptr) return false;
    out.font = sheet(find, charset, "CHARSET1.MAT");

    if (!def.background_pc1.empty()) {
        if (const formats::Bytes* picture = find(def.background_pc1)) {
            out.assets.background =
                find.decoded(def.background_pc1, [picture] { return formats::parse_pc1(*picture); });
        }
    }

    out.tile_sprites.clear();
    for (std::string_view name : {def.tile_mat, def.extra_tile_mat}) {
        if (name.empty()) continue;
        const formats::Bytes* bytes = find(name);
        find.need(bytes);
        if (bytes == nullptr) return false;
        const auto more = sheet(find, bytes, name);
        out.tile_sprites.insert(out.tile_sprites.end(), more.begin(), more.end());
    }

    if (!def.cave_mat.empty()) out.cave_sprites = sheet(find, find(def.cave_mat), def.cave_mat);
    // Quirk: level 3 alone has a second cave sheet, for its caves and its tree shaft's trunk.
    if (def.level == 3) out.l3_cave_sprites = sheet(find, find("GROT3.MAT"), "GROT3.MAT");
    out.assets.object_sprites = sheet(find, sprites, def.sprite_mat);
    find.decoded("FOND7.PC1", [&] {
        build_top_strip(find("FOND7.PC1"), out.assets.top_strip);
        return true;
    });
    return true;
}

bool parse_part(const std::string& text, int& out) {
    return formats::parse_whole_number(text, out);
}

}  // namespace

std::optional<std::pair<int, int>> parse_start_xy(const std::string& text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) return std::nullopt;
    int x = 0;
    int y = 0;
    if (!parse_part(text.substr(0, comma), x) || !parse_part(text.substr(comma + 1), y)) return std::nullopt;
    return std::pair{x, y};
}

bool load_level_impl(const std::filesystem::path& game_dir, Loaded& out, int level, int start_screen,
                     const char* start_xy, systems::LevelStart start) {
    const LevelDef* def = find_level_def(level);
    if (def == nullptr) return false;
    out.def = *def;

    const std::vector<std::uint8_t> exe = prepare::load_game_executable(game_dir);
    if (exe.empty()) return false;
    const core::GameTables tables =
        core::GameTables::from(prepare::read_cave_size_table(exe), prepare::read_secret_score_table(exe));

    const ArchiveLookup find(game_dir);
    if (!load_archive_assets(find, out)) return false;
    // Quirk: level 3's caves are laid out by two tables in the executable, not by the cave sizes.
    if (level == 3) out.l3_caves = prepare::read_l3_cave_tables(exe);

    out.tiles = prepare::read_tile_table(exe, level);
    const formats::Bytes* shapes = find(out.def.collision_dur);
    find.need(shapes);
    if (shapes == nullptr) return false;
    out.shapes = find.decoded(out.def.collision_dur, [shapes] { return formats::parse_dur(*shapes); });
    out.objects = systems::LevelObjects::from_exe(exe, out.def.object_table);

    out.hd_cache.clear();
    int screen = 0;
    const auto screen_count = static_cast<int>(out.tiles.screens.size());
    if (start_screen > 0 && screen_count > 0) screen = std::min(start_screen, screen_count - 1);
    if (start_screen > screen && screen_count > 0) {
        report_failure(
            "quorlix: --start-screen %d is past the last screen of level %d \xE2\x80\x94 starting on "
            "screen %d\n",
            start_screen, level, screen);
    }
    start.level = level;
    start.start_screen = screen;
    start.start_x = out.def.start_x;
    start.start_y = out.def.start_y;
    start.placed.reset();
    if (start_xy != nullptr) start.placed = parse_start_xy(start_xy);

    // A new turn owner: nothing bound, the bubbles not yet seeded, every
    // screen freshly spawned from the run's generator, which goes on into the
    // new run; god mode and the switches stay, and the state keeps the words
    // a start leaves to the caller.
    const bool god = out.run.god();
    const systems::SimSwitches switches = out.run.switches();
    const core::Rng rng = out.run.rng();
    core::SystemsState kept = std::move(out.state());
    out.run = systems::start_level(start, std::move(kept), tables, out.objects, god, switches, rng);
    bind_screen(out, screen);
    return true;
}

Result<> load_level(const std::filesystem::path& game_dir, Loaded& out, int level, int start_screen,
                    const char* start_xy, const systems::LevelStart& start) {
    try {
        if (load_level_impl(game_dir, out, level, start_screen, start_xy, start)) return {};
        return Failure{};
    } catch (const prepare::GameFileError& e) {
        return Failure{"game: " + e.file() + " in " + prepare::shown_path(game_dir.string()) + " is damaged",
                       e.problem()};
    } catch (const prepare::ExeTableError& e) {
        return Failure{"game: TUSKARIO.EXE in " + prepare::shown_path(game_dir.string()) + " is damaged",
                       e.what()};
    } catch (const std::exception& e) {
        return Failure{"game: failed to parse game files in " + prepare::shown_path(game_dir.string()),
                       e.what()};
    }
}

}  // namespace quorlix::presentation
