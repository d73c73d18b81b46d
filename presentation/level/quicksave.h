// The quicksave file: one save state on disk, little-endian.
//
//   offset  size   content
//        0  328    the save header (save_state.h)
//      328    4    header length, always 328
//      332    4    n: snapshots of the bound screen
//      336  100n   n entity snapshots, in list order
//     then    4    m: stored screens, at most 4096
//     then         per stored screen: int32 store key, uint32 k, k snapshots
//     then    4    int32 store key in use at save time (-1 none)
//
// Nothing follows; a reader ignores any further bytes. The file is written
// whole into a fresh temporary file beside it and then renamed over the old
// one, so a reader never sees a partly written file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "formats/bytes.h"
#include "prepare/file_write.h"
#include "presentation/base/failure.h"
#include "presentation/level/save_state.h"

namespace quorlix::presentation {

// The largest quicksave that is written or read: room for every stored
// screen holding 40 entities, where a real level's save is tens of
// kilobytes. Anything larger is not a save of ours.
inline constexpr std::size_t kMaxQuicksaveBytes = 16U << 20;

// The file's bytes.
formats::Bytes serialize(const SaveState& save);

// The state the bytes hold, or none when any structural check or any field
// check (save_check.h) fails; `why` then says which.
std::optional<SaveState> deserialize(formats::ByteSpan bytes, std::string* why = nullptr);

// True when the file was written, reached the device and was moved into
// place. A state that a load would refuse is not written. Temporary files
// that a killed save left beside `path` are removed first. On failure the
// previous file at `path` is untouched, no temporary file stays and the
// reason says what failed.
Result<> save_to_file(const SaveState& save, const std::string& path);

// The saved state, or none when the file is missing, unreadable, not a
// regular file, larger than kMaxQuicksaveBytes or fails a check; a file that
// exists but is refused is reported on standard error with the reason.
std::optional<SaveState> load_from_file(const std::string& path);

// Whether anything is at the quicksave's place (a file to load or to refuse);
// false for an empty path.
bool quicksave_exists(const std::string& path);

// The quicksave for a quickload or the title's Continue: `load_from_file`,
// or none with a line on standard error when no save path is configured.
std::optional<SaveState> load_quicksave(const std::string& path);

// The same with the file operations given; tests replace one to make it fail.
Result<> save_to_file(const SaveState& save, const std::string& path, const prepare::FileWriteSteps& steps);

}  // namespace quorlix::presentation
