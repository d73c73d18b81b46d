/*
 * Turns a save state into bytes and back, and moves those bytes to and from disk. Writing checks
 * the state, serializes it, checks the size and only then touches the folder; reading goes through
 * the size-limited file read, then the parser. Both directions apply the same field check from
 * save_check.h, and the parser tests every count against the remaining data or a fixed cap before
 * using it. The order of fields in the writer and the parser must stay the same.
 */
#include "presentation/level/quicksave.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "prepare/file_read.h"
#include "prepare/shown_text.h"
#include "presentation/base/failure.h"
#include "presentation/level/save_check.h"

namespace quorlix::presentation {
namespace {

namespace fs = std::filesystem;

// Bytes taken by the count in front of a snapshot list.
inline constexpr std::uint64_t kListHead = 4;

// Lowest byte first whatever the machine's own order: 328 is 0x148 and goes out as 48 01 00 00.
void put_u32(formats::Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void put_list(formats::Bytes& out, const std::vector<EntitySnapshot>& list) {
    put_u32(out, static_cast<std::uint32_t>(list.size()));
    for (const auto& s : list) encode_snapshot(s, out);
}

// A snapshot list: its count, then that many records. None when the count
// runs past the end of the data; nothing is read or allocated before that.
std::optional<std::vector<EntitySnapshot>> read_list(formats::ByteCursor& in) {
    if (!in.has(kListHead)) return std::nullopt;
    // The count is widened to 64 bits so that the product below cannot wrap. A damaged count of
    // 4294967295 then asks for far more bytes than a file has and is refused, where a 32-bit
    // product could come out small and pass.
    const std::uint64_t n = in.u32le();
    if (!in.has(n * kSnapshotSize)) return std::nullopt;
    std::vector<EntitySnapshot> list;
    list.reserve(static_cast<std::size_t>(n));
    for (std::uint64_t i = 0; i < n; ++i)
        list.push_back(decode_snapshot(formats::ByteView(in.bytes(kSnapshotSize))));
    return list;
}

}  // namespace

formats::Bytes serialize(const SaveState& save) {
    formats::Bytes out;
    // The exact size, so the buffer is allocated once. With 100-byte snapshots, two in the bound
    // screen and one stored screen holding one, it is 328 + 4 + 4 + 200 + 4 + 4 = 544, plus 4 + 4
    // + 100 = 108, so 652. A field added to the format has to be counted here as well.
    std::uint64_t size = kSaveHeaderSize + 4 + kListHead + kSnapshotSize * save.current.size() + 4 + 4;
    for (const auto& screen : save.stored) size += 4 + kListHead + kSnapshotSize * screen.snapshots.size();
    out.reserve(static_cast<std::size_t>(size));
    const auto header = encode_header(save.header);
    out.insert(out.end(), header.begin(), header.end());
    put_u32(out, kSaveHeaderSize);
    put_list(out, save.current);
    put_u32(out, static_cast<std::uint32_t>(save.stored.size()));
    for (const auto& screen : save.stored) {
        // Keys are signed but written as their 32-bit pattern: -1 goes out as FF FF FF FF and the
        // cast in `deserialize` turns it back into -1.
        put_u32(out, static_cast<std::uint32_t>(screen.key));
        put_list(out, screen.snapshots);
    }
    put_u32(out, static_cast<std::uint32_t>(save.store_key));
    return out;
}

std::optional<SaveState> deserialize(formats::ByteSpan bytes, std::string* why) {
    // Each failed check leaves through here, so the reason and the empty result go together; a
    // caller that passes no `why` just gets the empty result.
    auto refuse = [&](std::string text) -> std::optional<SaveState> {
        if (why != nullptr) *why = std::move(text);
        return std::nullopt;
    };
    const formats::ByteView view(bytes);
    if (!view.has(0, kSaveHeaderSize)) return refuse("shorter than the 328-byte header");
    SaveState save;
    save.header = decode_header(view);
    if (save.header.magic != kSaveMagic) return refuse("not a quicksave (bad magic)");
    if (save.header.version != kSaveVersion) return refuse("version " + std::to_string(save.header.version));
    if (!view.has(kSaveHeaderSize, 4)) return refuse("no header length");
    if (view.u32le(kSaveHeaderSize) != kSaveHeaderSize) return refuse("header length is not 328");
    // The header's own checks come first, so a damaged header is refused
    // before any count in the file is trusted.
    if (auto problem = save_state_problem(SaveState{save.header, {}, {}, -1})) return refuse(*problem);

    formats::ByteCursor in(view, kSaveHeaderSize + 4);
    auto current = read_list(in);
    if (!current) return refuse("the bound screen's entity count runs past the end");
    save.current = std::move(*current);
    if (!in.has(4)) return refuse("no stored-screen count");
    const std::uint64_t m = in.u32le();
    // The cap is tested before the reserve, so a damaged count cannot ask for a huge allocation.
    if (m > kMaxStoredScreens) return refuse("stored screens " + std::to_string(m) + " above 4096");
    save.stored.reserve(static_cast<std::size_t>(m));
    for (std::uint64_t i = 0; i < m; ++i) {
        if (!in.has(4)) return refuse("stored screen " + std::to_string(i) + " has no key");
        ScreenEntities screen;
        screen.key = static_cast<std::int32_t>(in.u32le());
        auto list = read_list(in);
        if (!list) return refuse("stored screen " + std::to_string(i) + "'s entity count runs past the end");
        screen.snapshots = std::move(*list);
        save.stored.push_back(std::move(screen));
    }
    if (!in.has(4)) return refuse("no store key");
    save.store_key = static_cast<std::int32_t>(in.u32le());
    // The earlier check saw the header with empty lists; this one runs on the complete state and
    // so covers the entity fields and the store key as well.
    if (auto problem = save_state_problem(save)) return refuse(*problem);
    return save;
}

Result<> save_to_file(const SaveState& save, const std::string& path) {
    return save_to_file(save, path, prepare::default_file_write_steps());
}

Result<> save_to_file(const SaveState& save, const std::string& path, const prepare::FileWriteSteps& steps) {
    auto fail = [&path](std::string reason) {
        return Failure{"save: FAILED to write " + prepare::shown_path(path), std::move(reason)};
    };
    // What a load would refuse is never written, so "saved" always loads.
    if (auto problem = save_state_problem(save)) return fail("the state cannot be saved: " + *problem);
    const formats::Bytes bytes = serialize(save);
    // The same limit bounds the read in `load_from_file`, so a larger file could be written but
    // never loaded again.
    if (bytes.size() > kMaxQuicksaveBytes) {
        return fail("the state cannot be saved: " + std::to_string(bytes.size()) + " bytes, above the " +
                    std::to_string(kMaxQuicksaveBytes) + " a save may have");
    }

    // `create_directories` returns false both on an error and when the folder already exists, so
    // the error code decides. A bare file name has no parent and skips the step.
    std::error_code ec;
    const fs::path parent = fs::path(path).parent_path();
    // The folder's own reason: the file's would only say that it is missing.
    if (!parent.empty() && !fs::create_directories(parent, ec) && ec) return fail(ec.message());

    const prepare::FileWriteResult written = prepare::write_file_atomically(path, bytes, steps);
    if (!written) return fail(written.reason());
    // What a killed save left behind is cleared once a save has worked, so a
    // save that fails changes nothing in the folder.
    prepare::remove_stale_temporary_files(path);
    return {};
}

bool quicksave_exists(const std::string& path) {
    std::error_code ec;
    // `symlink_status` looks at the link itself, so a link whose target is gone still counts as
    // something at this place.
    return !path.empty() && fs::exists(fs::symlink_status(path, ec));
}

std::optional<SaveState> load_quicksave(const std::string& path) {
    if (path.empty()) {
        report_failure("save: no save path configured\n");
        return std::nullopt;
    }
    return load_from_file(path);
}

std::optional<SaveState> load_from_file(const std::string& path) {
    std::error_code ec;
    // A missing file is an ordinary case and gives none without a report; the failures below are
    // reported.
    if (!fs::exists(fs::symlink_status(path, ec))) return std::nullopt;
    const prepare::FileReadResult file = prepare::read_regular_file(path, kMaxQuicksaveBytes);
    if (!file) {
        report_failure(
            Failure{"save: cannot load " + prepare::shown_path(path), "cannot read it: " + file.reason()});
        return std::nullopt;
    }
    std::string why;
    auto save = deserialize(file.bytes, &why);
    if (!save) {
        // The parser would call an empty file shorter than the header; this gives the plainer
        // reason.
        if (file.bytes.empty()) why = "the file is empty";
        report_failure(Failure{"save: cannot load " + prepare::shown_path(path), why});
    }
    return save;
}

}  // namespace quorlix::presentation
