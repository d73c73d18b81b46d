/*
 * Decides whether a save state may be written or loaded, and describes the first thing wrong with
 * it. The header is checked first, then the bound screen's entities, the number of stored screens,
 * their entities and last the store key. Most ranges come from the field tables in `systems`, so a
 * new field is covered once its row has a getter.
 */
#include "presentation/level/save_check.h"

#include <cinttypes>
#include <cstdio>
#include <string_view>
#include <utility>

#include "presentation/level/level_def.h"

namespace quorlix::presentation {
namespace {

// 2 to the power 30, half the span of a signed 32-bit word, so adding two accepted values cannot
// overflow one.
inline constexpr std::int64_t kWordLimit = std::int64_t{1} << 30;

// Keeps the first problem found.
class Checker {
public:
    explicit Checker(std::string where = {}) : where_(std::move(where)) {}

    void range(std::string_view what, std::int64_t v, std::int64_t lo, std::int64_t hi) {
        if (problem_ || (v >= lo && v <= hi)) return;
        char text[160];
        // A `string_view` need not end in a zero byte, so its length is passed along. Text beyond
        // 159 characters is cut off.
        std::snprintf(text, sizeof text, "%s%.*s %" PRId64 " outside %" PRId64 "..%" PRId64, where_.c_str(),
                      static_cast<int>(what.size()), what.data(), v, lo, hi);
        problem_ = text;
    }
    void word(std::string_view what, std::int64_t v) { range(what, v, -kWordLimit, kWordLimit); }
    void fail(std::string text) {
        if (!problem_) problem_ = where_ + std::move(text);
    }

    // Moves the text out, so it is called once, when the checks are over.
    std::optional<std::string> take() { return std::move(problem_); }
    bool failed() const { return problem_.has_value(); }

private:
    std::string where_;
    std::optional<std::string> problem_;
};

void check_levels(Checker& c, const SaveHeader& h) {
    if (h.magic != kSaveMagic) c.fail("not a quicksave (bad magic)");
    c.range("version", h.version, kSaveVersion, kSaveVersion);
    c.range("display level", h.display_level, 1, 7);
    c.range("internal level", h.level, 1, 7);
    // The level numbers are compared only once both are known to lie in 1..7; 9 is reported as out
    // of range, not as a mismatch.
    if (c.failed()) return;
    if (internal_level_of(h.display_level) != h.level) {
        c.fail("internal level " + std::to_string(h.level) + " is not the one display level " +
               std::to_string(h.display_level) + " plays");
    } else if (!is_surface_level(h.level)) {
        c.fail("level " + std::to_string(h.level) + " is a boss level");
    }
}

// Every saved word against the range its table row gives.
template <class Record, class Rows>
void check_rows(Checker& c, const Record& record, const Rows& rows) {
    for (const auto& f : rows) {
        if (f.get != nullptr) c.range(f.name, f.get(record), f.range.lo, f.range.hi);
    }
}

void check_header(Checker& c, const SaveHeader& h) {
    check_levels(c, h);
    check_rows(c, h, systems::header_fields());
    // The table checks each gliding word alone, so their agreement needs its own test.
    if (!c.failed() && h.gliding != static_cast<std::int32_t>(h.gliding_flag))
        c.fail("the two gliding words differ");
}

std::optional<std::string> check_list(const std::vector<EntitySnapshot>& list, const std::string& where) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        // A new checker for each entity gives its message a prefix such as "bound screen entity 3:
        // ".
        Checker c(where + " entity " + std::to_string(i) + ": ");
        check_rows(c, list[i], systems::snapshot_fields());
        if (auto problem = c.take()) return problem;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> save_state_problem(const SaveState& save) {
    Checker header;
    check_header(header, save.header);
    if (auto problem = header.take()) return problem;
    if (auto problem = check_list(save.current, "bound screen")) return problem;
    if (save.stored.size() > kMaxStoredScreens) {
        return "stored screens " + std::to_string(save.stored.size()) + " above " +
               std::to_string(kMaxStoredScreens);
    }
    for (const auto& screen : save.stored) {
        if (auto problem = check_list(screen.snapshots, "stored screen " + std::to_string(screen.key))) {
            return problem;
        }
    }
    Checker key;
    key.word("store key", save.store_key);
    return key.take();
}

}  // namespace quorlix::presentation
