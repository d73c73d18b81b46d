#include "tests/support/fuzz_seeds.h"

#include <zlib.h>

#include "formats/mdi_midi.h"
#include "prepare/exe_image.h"
#include "tests/support/byte_writer.h"
#include "tests/support/cur_writer.h"
#include "tests/support/dur_writer.h"
#include "tests/support/exe_builder.h"
#include "tests/support/lzss_encoder.h"
#include "tests/support/mat_writer.h"
#include "tests/support/mdi_writer.h"
#include "tests/support/pc1_writer.h"
#include "tests/support/replay_writer.h"
#include "tests/support/ttf_writer.h"
#include "tests/support/voc_writer.h"

namespace quorlix::test {
namespace {

Bytes pattern(std::size_t n, int mul, int mod = 37) {
    Bytes out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>((i * mul) % mod));
    return out;
}

Bytes with_lead(std::uint8_t lead, const Bytes& rest) {
    Bytes out{lead};
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

MatImage blob(std::uint16_t w, std::uint16_t h) {
    MatImage image{w, h, {}};
    for (int i = 0; i < w * h; ++i)
        image.pixels.push_back(i % 5 == 0 ? kTransparent : static_cast<std::uint8_t>(i % 16));
    return image;
}

Bytes picture(bool packed) {
    Pc1Picture pic{24, 6, 4, vga_palette({{0, 0, 0}, {63, 0, 0}, {0, 63, 0}, {0, 0, 63}}),
                   pattern(24 * 6, 3, 4)};
    return pc1_file(pic, packed);
}

// The data segment of a synthetic executable, as the exe_tables harness
// places it after its own header.
Bytes data_segment() {
    const Bytes exe = ExeBuilder(512).tables(minimal_exe_tables()).build();
    const std::size_t start = 512 + prepare::kDataSegmentStart;
    return Bytes(exe.begin() + static_cast<std::ptrdiff_t>(start), exe.end());
}

// A quicksave written from the file layout alone: the header (magic,
// version, display level, generator, a player block with the game's
// defaults, screen, level), then the bound screen's snapshots, the stored
// screens and the store key in use.
Bytes quicksave(std::uint32_t display_level, std::uint32_t level, std::uint32_t screen, int entities) {
    ByteWriter w;
    w.text("QRSV").u32le(3).u32le(display_level).u32le(0x1234567);
    // Player block: position and previous position, jump profile 20, climb
    // bottom 200, energy 10, lives 3, the safe point and no safe cave or room.
    w.u32le(40).u32le(100).u32le(40).u32le(100).zeros(8).u32le(20).zeros(36);
    w.u32le(0).u32le(200).zeros(20).u32le(10).zeros(20).u32le(3);
    w.u32le(40).u32le(100).u32le(0).u32le(0xFFFFFFFF).u32le(0xFFFFFFFF).zeros(12);
    // Screen, no cave (192) or secret room (212), score 1500, next life 10000.
    w.u32le(screen).zeros(20).u32le(0xFFFFFFFF).zeros(16).u32le(0xFFFFFFFF).zeros(32);
    w.u32le(1500).u32le(0).u32le(10000).u32le(0).zeros(60).u32le(level);
    w.u32le(328).u32le(static_cast<std::uint32_t>(entities));
    for (int i = 0; i < entities; ++i) {
        w.u32le(6 + static_cast<std::uint32_t>(i)).u32le(20 * static_cast<std::uint32_t>(i)).u32le(140);
        w.u32le(3).u32le(40).u32le(0).u32le(1).u32le(1).zeros(100 - 32);
    }
    w.u32le(2).u32le(screen).u32le(0).u32le(1001).u32le(1).u32le(6).u32le(100).u32le(151).zeros(88);
    w.u32le(screen);
    return w.take();
}

// An HD cache entry written from the file layout alone: magic, width,
// height and payload length, then the RGBA bytes, deflated for "QHDZ".
Bytes hd_entry(const char* magic, std::uint32_t w, std::uint32_t h, const Bytes& rgba) {
    Bytes payload = rgba;
    if (std::string_view(magic) == "QHDZ") {
        uLongf len = compressBound(static_cast<uLong>(rgba.size()));
        payload.resize(len);
        compress2(payload.data(), &len, rgba.data(), static_cast<uLong>(rgba.size()), 6);
        payload.resize(len);
    }
    ByteWriter w8;
    w8.text(magic).u32le(w).u32le(h).u32le(static_cast<std::uint32_t>(payload.size())).bytes(payload);
    return w8.take();
}

}  // namespace

std::map<std::string, std::vector<Bytes>> fuzz_seeds() {
    std::map<std::string, std::vector<Bytes>> seeds;
    seeds["lzss"] = {lzss_pack(pattern(300, 3)), lzss_pack(pattern(40, 1))};
    seeds["sqz"] = {sqz_pack(pattern(2000, 5)), sqz_pack(pattern(500, 7), 60)};
    seeds["cur"] = {CurWriter()
                        .add("A.MAT", pattern(64, 2))
                        .add("B.DUR", pattern(24, 1))
                        .add("CHARSET1.MAT", {1, 2})
                        .bytes()};
    seeds["mat"] = {with_lead(0, mat_sheet({blob(5, 4), blob(16, 3)})),
                    with_lead(0, mat_sheet({blob(3, 3)}, false)),
                    with_lead(1, mat_font_sheet({blob(8, 8), blob(8, 8)}))};
    seeds["packbits"] = {with_lead(0, with_lead(64, packbits_pack(pattern(64, 1, 3))))};
    seeds["pc1"] = {picture(true), picture(false)};
    DurTable shapes;
    shapes[1] = {{0, 8, 16}};
    shapes[2] = {{0, 0, 16}, {0, 4, 8}};
    seeds["dur"] = {dur_file(shapes)};
    seeds["voc"] = {voc_file({voc_sound_block(0x83, pattern(100, 9, 255))})};
    seeds["mdi"] = {demo_mdi_song()};
    seeds["midi_sequencer"] = {formats::build_gm_midi(demo_mdi_song(), 0, false, true)};
    seeds["mdi_midi"] = {with_lead(0, demo_mdi_song()), with_lead(0xC1, demo_mdi_song())};
    auto text = [](std::string_view t) { return Bytes(t.begin(), t.end()); };
    auto crlf = [](std::string line) { return line.insert(line.size() - 1, 1, '\r'); };
    seeds["play_json"] = {
        text("{\n  \"enhanced\": \"1\",\n  \"render_scale\": 2,\n  \"game_dir\": \"/g\\u00e9\"\n}\n"),
        text("{\"key_up\":\"I\", \"volume\": -3, \"x\": true}")};
    // A recording as the level loop writes it, and one with the forms a
    // hand-edited file brings: a quoted and a negative time, an unknown key,
    // another action word, CR LF line ends and a line of trace state.
    seeds["replay"] = {
        replay_file({{1, "left", true},
                     {1, "attack", true},
                     {4, "attack", false},
                     {9, "up", true},
                     {9, "left", false},
                     {12, "right", true},
                     {30, "up", false},
                     {31, "down", true},
                     {40, "right", false}}),
        text(replay_line("\"1650\"", "left", "press") + replay_line("-54", "up", "press") +
             replay_line("110", "jump", "press") + "{\"x\":40,\"y\":100,\"screen\":3}\n" +
             crlf(replay_line("165", "left", "hold")) + crlf(replay_line(" 2200 ", "down", "press")))};
    seeds["hd_entry"] = {hd_entry("QHD1", 3, 2, pattern(3 * 2 * 4, 29, 256)),
                         hd_entry("QHDZ", 16, 12, pattern(16 * 12 * 4, 1, 8)),
                         hd_entry("QHDZ", 5, 7, pattern(5 * 7 * 4, 53, 251))};
    seeds["quicksave"] = {quicksave(1, 1, 0, 2), quicksave(3, 5, 104, 3), quicksave(7, 7, 18, 0)};
    const Bytes segment = data_segment();
    for (std::uint8_t kind = 0; kind < 7; ++kind) seeds["exe_tables"].push_back(with_lead(kind, segment));
    TtfFont unkerned = sample_ttf_font();
    unkerned.kerning.clear();
    TtfFont positioned = sample_ttf_font();
    positioned.kerning_in_gpos = true;
    seeds["font"] = {ttf_file(sample_ttf_font()), ttf_file(unkerned), ttf_file(positioned)};
    return seeds;
}

}  // namespace quorlix::test
