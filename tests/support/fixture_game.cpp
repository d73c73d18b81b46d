/*
 * Builds the fixture folder in memory and then writes it to disk. Four builder functions fill
 * archives with named, unpacked members made by the art and sound encoders, and the executable is
 * built from the tables of the given world. Packing waits until the file list is asked for, so
 * tests can look up a member's plain bytes without unpacking anything. Writing goes through a
 * temporary file for each output, and failures surface as exceptions.
 */
#include "tests/support/fixture_game.h"

#include <fstream>
#include <stdexcept>
#include <system_error>

#include "tests/support/cur_writer.h"
#include "tests/support/fixture_art.h"
#include "tests/support/fixture_sound.h"
#include "tests/support/mat_writer.h"
#include "tests/support/pc1_writer.h"

namespace quorlix::test {

namespace {

// The one string both selects the drawing and names the member, so "RING" is stored as RING.PC1.
void add_picture(FixtureArchive& a, const std::string& kind) {
    a.members.push_back({kind + ".PC1", pc1_file(fixture_picture(kind), true)});
}

void add_sheet(FixtureArchive& a, const std::string& name, const std::vector<MatImage>& images) {
    a.members.push_back({name, mat_sheet(images)});
}

// The font, the title and menu sprites and all the songs: what the title
// looks for in FILESA.CUR first.
FixtureArchive files_a_cur() {
    FixtureArchive a{"FILESA.CUR", {}};
    a.members.push_back({"CHARSET1.MAT", mat_font_sheet(font_glyphs())});
    add_sheet(a, "L1SPR.MAT", object_sprites(1));
    for (const std::string& song : fixture_song_names()) a.members.push_back({song, fixture_song(song)});
    return a;
}

// Levels 1 and 3 and the sampled effects.
FixtureArchive files_b_cur() {
    FixtureArchive a{"FILESB.CUR", {}};
    // The shape table takes no level, so it is encoded once and the same bytes serve as both
    // LEVEL1.DUR and LEVEL3.DUR.
    const Bytes shapes = dur_file(fixture_dur_table());
    add_sheet(a, "ELEML1.MAT", tile_sprites(1));
    add_sheet(a, "GROT1.MAT", cave_sprites(1));
    a.members.push_back({"LEVEL1.DUR", shapes});
    // Level 3 splits its tile set over two sheets that load one after the other.
    add_sheet(a, "ELEML3.MAT", tile_sprites(3, 0, 27));
    // The two ranges must meet without a gap: 0 to 27 gives 28 tiles and 28 to 39 gives 12,
    // together the 40 of a full set.
    add_sheet(a, "ELEML3B.MAT", tile_sprites(3, 28, 39));
    add_sheet(a, "L3SPR.MAT", object_sprites(3));
    add_sheet(a, "GROT3.MAT", cave_sprites(3));
    a.members.push_back({"LEVEL3.DUR", shapes});
    for (const std::string& sample : fixture_sample_names())
        a.members.push_back({sample, fixture_sample(sample)});
    return a;
}

// The intro, menu, game-over and ending pictures (the screens that read
// FILESA.VGA directly), level 1's backdrop and the boss arenas.
FixtureArchive files_a_vga() {
    FixtureArchive a{"FILESA.VGA", {}};
    for (const char* kind : {"ZARVO", "TITRE1", "TITRE2", "BULLE", "FOND1", "THEEND", "COOL3", "RING"}) {
        add_picture(a, kind);
    }
    add_sheet(a, "COOL2.MAT", ending_sprites());
    add_sheet(a, "L2SPR.MAT", boss_sprites(2));
    add_sheet(a, "ELEML2.MAT", prop_sprites(4, kYellow));
    add_sheet(a, "L4SPR.MAT", boss_sprites(4));
    add_sheet(a, "L6SPR.MAT", boss_sprites(6));
    add_sheet(a, "H1.MAT", prop_sprites(4, kRed));
    add_sheet(a, "H2.MAT", prop_sprites(4, kGreen));
    add_sheet(a, "H3.MAT", prop_sprites(4, kSilver));
    add_sheet(a, "H4.MAT", prop_sprites(4, kTan));
    return a;
}

// Levels 5 and 7.
FixtureArchive files_b_vga() {
    FixtureArchive a{"FILESB.VGA", {}};
    const Bytes shapes = dur_file(fixture_dur_table());
    add_picture(a, "FOND5");
    add_sheet(a, "ELEML5.MAT", tile_sprites(5));
    add_sheet(a, "GROT5.MAT", cave_sprites(5));
    add_sheet(a, "L5SPR.MAT", object_sprites(5));
    a.members.push_back({"LEVEL5.DUR", shapes});
    add_picture(a, "FOND7");
    add_sheet(a, "ELEML7.MAT", tile_sprites(7));
    add_sheet(a, "L7SPR.MAT", object_sprites(7));
    a.members.push_back({"LEVEL7.DUR", shapes});
    return a;
}

Bytes archive_bytes(const FixtureArchive& a) {
    CurWriter w;
    for (const FixtureMember& m : a.members) w.add(m.name, m.plain);
    return w.bytes();
}

void write_whole(const std::filesystem::path& target, const Bytes& bytes) {
    // The temporary name, such as FILESA.CUR.part, is in the target's own directory, so the later
    // rename does not have to cross file systems.
    std::filesystem::path part = target;
    part += ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffered bytes, so a full disk may only show up here; the stream is
        // therefore tested after the close.
        out.close();
        if (!out) {
            // A failed removal is ignored so that the write error is the one reported.
            std::error_code ignored;
            std::filesystem::remove(part, ignored);
            throw std::runtime_error("cannot write " + part.string());
        }
    }
    std::error_code ec;
    // An existing target is replaced by the rename, so running again over an old folder works.
    std::filesystem::rename(part, target, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
        throw std::runtime_error("cannot write " + target.string() + ": " + ec.message());
    }
}

}  // namespace

std::vector<std::pair<std::string, Bytes>> FixtureGame::files() const {
    std::vector<std::pair<std::string, Bytes>> out;
    for (const FixtureArchive& a : archives) out.emplace_back(a.name, archive_bytes(a));
    out.emplace_back("TUSKARIO.EXE", exe);
    return out;
}

// The pointer refers into this object's own vectors, so it is valid only while the game lives and
// its archives are not changed.
const FixtureMember* FixtureGame::find(const std::string& name) const {
    for (const FixtureArchive& a : archives) {
        for (const FixtureMember& m : a.members) {
            if (m.name == name) return &m;
        }
    }
    return nullptr;
}

// Only the tables and the executable depend on the world; the archives are the same for every
// world.
FixtureGame build_fixture_game(const WorldPlan& world) {
    FixtureGame g;
    g.archives = {files_a_cur(), files_b_cur(), files_a_vga(), files_b_vga()};
    g.tables = exe_tables_of(world);
    g.exe = ExeBuilder().tables(g.tables).build();
    return g;
}

void write_fixture_game(const std::filesystem::path& dir, const WorldPlan& world) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) throw std::runtime_error("cannot create " + dir.string() + ": " + ec.message());
    // The files are replaced one by one, so a failure partway leaves the earlier ones already
    // updated.
    for (const auto& [name, bytes] : build_fixture_game(world).files()) write_whole(dir / name, bytes);
}

}  // namespace quorlix::test
