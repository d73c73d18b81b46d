/*
 * Turns a snapshot of the frozen game into a folder on disk with pictures and a Markdown text.
 * Both public writers go through `write_report_files`, which picks and makes the folder, lets
 * `ReportWriter` save the pictures, and writes the text from `report_markdown` last.
 * `write_bug_report_as_shown` then adds one more picture, read back from the renderer. A failed
 * write latches in the writer, and the caller of the failing step removes the report's files, so a
 * returned path means that each attempted write succeeded. The clock, the build text and the disk
 * writes come in through `ReportSeams`.
 */
#include "presentation/diagnostics/bug_report.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <system_error>
#include <tuple>

#include "enhance/row_pool.h"
#include "prepare/file_write.h"
#include "prepare/shown_text.h"
#include "presentation/base/build_info.h"
#include "presentation/base/failure.h"
#include "presentation/diagnostics/debug_overlays.h"
#include "presentation/render/image_dump.h"
#include "presentation/render/present_output.h"

namespace quorlix::presentation {

namespace {

namespace fs = std::filesystem;

// Internal levels 1-7.
constexpr std::array<const char*, 7> kSuspects = {
    "FUN_21f3_006f (Level1_Main)",
    "FUN_23cf_0a20 (Level2_BossMain - T-Rex)",
    "FUN_2276_06f2 (Level3_Main - Dark Woods, displays as L5)",
    "FUN_24cc_02f2 (Level4_BossMain - Triceratops)",
    "FUN_2361_006c (Level5_Main - Icy Land, displays as L3)",
    "FUN_254f_02b5 (Level6_BossMain - Giant)",
    "FUN_25b2_020b (Level7_Main - Volcanic)",
};

// Object types 1-39.
constexpr std::array<const char*, 39> kEntityNames = {
    "Stairs",        "Peak",         "Egg",           "Rock",
    "AncestorGhost", "HiddenFood",   "SecretFood",    "Balloons",
    "Fish",          "RedDino",      "YellowFuzz",    "BrownBear",
    "GreenDino",     "Chimp",        "Bird",          "Platform",
    "UNKNOWN",       "CaveEntrance", "Fire",          "FoodCave",
    "CaveSign",      "CaveSpider",   "CaveBat",       "AnimatedFoodL3",
    "VineL3",        "MonsterL3A",   "MonsterL3B",    "BreakableRockL3",
    "SnakeL3",       "ProjectileL3", "JumpingFishL5", "ChimpL5",
    "MonsterL5A",    "MonsterL5B",   "PteriyakiL7",   "ChimpL7",
    "PeakL7",        "MonsterL7A",   "MonsterL7B",
};

constexpr std::size_t kEntityRows = 20;
// Counts the names tried, the plain one included: the last suffix is "-999".
constexpr int kMaxFolderSuffix = 999;
constexpr const char* kNotInArena = "n/a (boss arena)";

// A place that is set and not empty.
const char* set_value(const OptionalText& value) {
    // The pointer looks into the string held by `value`, so it may be used only while that object
    // lives unchanged.
    return value && !value->empty() ? value->c_str() : nullptr;
}

// `strftime` returns 0 when the text and its terminator do not fit in the 32 bytes. The string is
// built from that count, so a format that is too long gives an empty string and not a cut one.
std::string format_tm(const std::tm& t, const char* format) {
    char buf[32];
    const std::size_t n = std::strftime(buf, sizeof buf, format, &t);
    return std::string(buf, n);
}

const char* yes_no(bool b) {
    return b ? "yes" : "no";
}

std::string str(long long v) {
    return std::to_string(v);
}

// Makes `root`/`name` as a new folder: "-2", "-3", ... are tried after a
// folder that is already there. Empty with `error` set when making it failed.
std::string make_unique_folder(const fs::path& root, const std::string& name, std::error_code& error) {
    error.clear();
    // An existing root returns false here without an error, so the error code is tested and not
    // the result.
    fs::create_directories(root, error);
    if (error) return {};
    for (int n = 1; n <= kMaxFolderSuffix; ++n) {
        const fs::path folder = root / (n == 1 ? name : name + "-" + std::to_string(n));
        // True means that this call made the folder. False without an error means it was there
        // already, and the next suffix is tried; a real error, such as missing rights, ends the
        // search because other names would hardly fare better.
        if (fs::create_directory(folder, error)) return folder.string();
        if (error) return {};
    }
    // Every name was taken, yet no call reported an error, so one is set here to give the caller a
    // reason to print.
    error = std::make_error_code(std::errc::file_exists);
    return {};
}

// The second place to try when the chosen root cannot take the folder. An XDG config directory
// that is set and not empty wins, then ".config" under the home directory. With no home set the
// path starts at ".", so it is relative to the working directory.
fs::path fallback_root(const HostPlaces& host) {
    fs::path base;
    if (const char* xdg = set_value(host.xdg_config_home)) {
        base = xdg;
    } else {
        base = fs::path(host.home.value_or(".")) / ".config";
    }
    return base / "quorlix" / "bug_reports";
}

// The names `remove_report` deletes. They have to match the names the writers below use: a file
// missing from this list would stay after a failure and keep its folder from being removed.
constexpr std::array<const char*, 5> kReportFiles = {"screenshot.png", "screenshot_collision.png",
                                                     "screenshot_entities.png", "report.md",
                                                     "screenshot_presented.png"};

void say_not_written(const std::string& path, const std::string& reason) {
    report_failure("bug report: could not write %s: %s\n", prepare::shown_path(path).c_str(), reason.c_str());
}

// A half-written report helps nobody and would pass for a whole one: its
// files go, and the folder with them when nothing else is in it.
void remove_report(const std::string& folder) {
    // Errors are dropped because this runs after a failure that has already been reported, and a
    // file that was not written yet is no problem.
    std::error_code ignored;
    for (const char* name : kReportFiles) {
        const fs::path file = fs::path(folder) / name;
        // `symlink_status` looks at the entry itself and does not follow a link, so a link or a
        // directory under one of these names is left alone.
        if (fs::is_regular_file(fs::symlink_status(file, ignored))) fs::remove(file, ignored);
    }
    // `fs::remove` does not delete a directory that still has something in it, which is what keeps
    // foreign files in the folder.
    fs::remove(folder, ignored);
}

// Writes the report's files one after the other, every write checked; after
// the first failure, said with its reason, nothing more is written.
class ReportWriter {
public:
    // The seams are held by reference and must outlive the writer; the folder name is owned.
    ReportWriter(std::string folder, const ReportSeams& seams) : folder_(std::move(folder)), seams_(seams) {}

    bool ok() const { return ok_; }

    void file(const char* name, std::span<const std::uint8_t> bytes) {
        if (!ok_) return;
        const std::string path = folder_ + "/" + name;
        // An empty `write_file` selects the real disk writer. Both return an error code, and a set
        // code stops the writer through `fail`.
        const std::error_code error =
            seams_.write_file ? seams_.write_file(path, bytes) : prepare::write_whole_file(path, bytes);
        if (error) fail(path, error.message());
    }

    // Encodes one RGBA frame and hands the bytes to `file`. A frame with no size or too few pixel
    // bytes is skipped without counting as a failure, so the rest of the report is still written.
    // A 320x200 frame needs 320 * 200 * 4 = 256000 bytes.
    void picture(const FrameBuffer& frame, const char* name) {
        if (!ok_ || frame.width <= 0 || frame.height <= 0 ||
            frame.pixels.size() <
                static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height) * 4) {
            return;
        }
        const EncodedImage png = encode_rgba_png(frame.pixels.data(), frame.width, frame.height);
        // No bytes means the encoding failed. Calling `file` here would leave an empty picture
        // that looks like a successful write.
        if (png.bytes.empty()) {
            fail(folder_ + "/" + name, png.error);
            return;
        }
        file(name, png.bytes);
    }

private:
    void fail(const std::string& path, const std::string& reason) {
        say_not_written(path, reason);
        ok_ = false;
    }

    std::string folder_;
    const ReportSeams& seams_;
    bool ok_ = true;
};

// Finishes the table that `report_markdown` opened, so the rows must follow its header directly.
// The last row ends in a blank line to close the table before the next heading. In a boss fight
// the fields without a meaning there read "n/a", and position, lives and score still come from the
// state.
void state_rows(std::string& md, const BugReport& r, const core::SystemsState& s, std::size_t active) {
    const std::string pos = "(" + str(s.x) + ", " + str(s.y) + ")";
    if (!r.boss) {
        const std::string cave = s.in_cave != 0 ? "cave_idx=" + str(s.cave_id) : "-";
        const std::string secret = s.in_secret != 0 ? "secret_idx=" + str(s.secret_id) : "-";
        md += "| Screen | " + str(s.screen) + " |\n";
        md += "| Player position | " + pos + " |\n";
        md += "| Cave / secret | " + cave + " / " + secret + " |\n";
        md += "| Energy / Lives | " + str(s.energy) + " / " + str(s.lives) + " |\n";
        md += "| Food | " + str(s.food) + " / 45 |\n";
        md += "| Score | " + str(s.score) + " |\n";
        md += "| Timer | " + str(s.timer) + " |\n";
        md += "| Frame counter | " + str(s.frame_counter) + " |\n";
        md += "| Active entities | " + str(static_cast<long long>(active)) + " |\n";
        md += std::string("| God mode | ") + yes_no(s.god != 0) + " |\n\n";
        return;
    }
    const std::string na = kNotInArena;
    md += "| Screen | " + na + " |\n";
    md += "| Player position | " + pos + " |\n";
    md += "| Cave / secret | " + na + " |\n";
    md += "| Lives | " + str(s.lives) + " |\n";
    md += "| Food | " + na + " |\n";
    md += "| Score | " + str(s.score) + " |\n";
    md += "| Timer | " + na + " |\n";
    md += "| Frame counter | " + na + " |\n";
    md += "| Active entities | " + na + " |\n\n";
    md += "## Boss fight\n\n| Field | Value |\n|-------|-------|\n";
    md += "| Boss health | " + str(r.boss_health) + " (won at 272) |\n";
    md += "| Phase | " + (r.boss_phase.empty() ? std::string("-") : r.boss_phase) + " |\n";
    md += "| Fight frame | " + str(r.fight_frame) + " |\n\n";
}

void display_rows(std::string& md, const DisplayInfo& d) {
    // The height is 0 when no renderer was given, so the division is guarded. An output of
    // 1920x1080 prints as "1.77778:1", and an unknown one as "0:1".
    const double ratio =
        d.output_h > 0 ? static_cast<double>(d.output_w) / static_cast<double>(d.output_h) : 0.0;
    char ratio_text[32];
    std::snprintf(ratio_text, sizeof ratio_text, "%g", ratio);
    const std::string aspect = d.aspect.empty() ? "(unset)" : d.aspect;
    md += "## Display\n\n| Field | Value |\n|-------|-------|\n";
    md += "| Renderer output | " + str(d.output_w) + "x" + str(d.output_h) + " (" + ratio_text + ":1) |\n";
    // SDL reports 0x0 when no logical size is set.
    const std::string logical = d.logical_w == 0 && d.logical_h == 0
                                    ? std::string("none (1:1)")
                                    : str(d.logical_w) + "x" + str(d.logical_h);
    md += "| Logical size | " + logical + " |\n";
    md += std::string("| Fullscreen | ") + yes_no(d.fullscreen) + " |\n";
    md += std::string("| HD | ") + yes_no(d.hd) + " (scale " + str(d.hd_scale) + ") |\n";
    md += "| Aspect setting | " + aspect + " |\n";
    md += std::string("| Widescreen active | ") + (d.widescreen_active ? "YES" : "NO") + " |\n";
    md += "| Widescreen margin | " + str(d.ws_margin);
    // Explains a zero margin by the first condition that rules widescreen out. The order matters:
    // the display's shape is blamed only once the setting is "widescreen" and HD is on.
    if (d.ws_margin == 0) {
        if (d.aspect != "widescreen") {
            md += "  (0 = widescreen not selected; Aspect is \"" + aspect + "\")";
        } else if (d.hd) {
            md += "  (0 = display not wider than 16:10)";
        } else {
            md += "  (0 = widescreen needs enhanced/HD mode)";
        }
    }
    md += " |\n";
    md += "| Wide native width | " + str(d.wide_native_width) + " |\n";
    md += "| Upscale threads | " + str(d.upscale_threads) + " |\n\n";
}

// Expects the list already sorted and limits the table to `kEntityRows`. With 25 active entities
// it prints 20 rows, a row of dots and "(and 5 more not shown)".
void entity_rows(std::string& md, const std::vector<const core::Entity*>& active) {
    md += "## Active entities\n\n";
    md += "| obj_type | name | pos | state | visible |\n";
    md += "|----------|------|-----|-------|---------|\n";
    const std::size_t shown = std::min(active.size(), kEntityRows);
    for (std::size_t i = 0; i < shown; ++i) {
        const core::Entity& e = *active[i];
        const int type = static_cast<int>(e.type);
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02x", type);
        md += std::string("| ") + hex + " | " + entity_type_name(type) + " | (" + str(e.x) + ", " + str(e.y) +
              ") | " + str(e.state) + " | " + yes_no(e.visible != 0) + " |\n";
    }
    if (active.size() > kEntityRows) {
        md += "| ... | ... | ... | ... | ... |\n";
        md += "| (and " + str(static_cast<long long>(active.size() - kEntityRows)) + " more not shown) |\n";
    }
}

// Lets the rest of the code read a state without null checks: a report without one shows the
// values of a default state. The static object lives for the whole run, so the returned reference
// stays valid.
const core::SystemsState& state_of(const BugReport& r) {
    static const core::SystemsState kEmpty;
    return r.state != nullptr ? *r.state : kEmpty;
}

}  // namespace

ReportPlaces report_places(const GameOptions& options) {
    // The values fill `ReportPlaces` by position, so their order has to follow the order of its
    // members.
    return {options.dev.play.bug_dir, options.bug_report_dir, options.dev.host};
}

std::string expand_tilde(const std::string& path, const HostPlaces& host) {
    if (path.empty() || path[0] != '~') return path;
    if (path.size() > 1 && path[1] != '/' && path[1] != '\\') return path;
    const char* home = set_value(host.home);
    if (home == nullptr) return path;
    // Dropping just the "~" keeps the separator after it: with a home of "/home/p", "~/bugs"
    // becomes "/home/p/bugs" and "~" alone becomes "/home/p".
    return std::string(home) + path.substr(1);
}

// The first place that is set wins, and nothing is checked on disk here; a root that cannot be
// used shows up later in `make_unique_folder`. The configured folder is returned as it is because
// its "~" was expanded before it got here, while the switch still needs `expand_tilde`.
std::string bug_report_root(const ReportPlaces& places) {
    if (const char* dir = set_value(places.bug_dir)) return expand_tilde(dir, places.host);
    if (!places.configured.empty()) return places.configured;
    if (const char* home = set_value(places.host.home))
        return (fs::path(home) / "quorlix" / "bug_reports").string();
    return "bug_reports";
}

std::string local_time(const char* format) {
    return format_tm(sdl_clock().local_time(), format);
}

DisplayInfo read_display_info(SDL_Renderer* renderer, SDL_Window* window) {
    DisplayInfo d;
    // Set even when the renderer or the window is null. The display section is then written with
    // the default values for whatever could not be read.
    d.valid = true;
    if (renderer != nullptr) {
        SDL_GetRendererOutputSize(renderer, &d.output_w, &d.output_h);
        SDL_RenderGetLogicalSize(renderer, &d.logical_w, &d.logical_h);
    }
    if (window != nullptr) {
        // Either fullscreen mode counts, the exclusive one and the desktop one.
        d.fullscreen =
            (SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
    }
    d.upscale_threads = enhance::upscale_thread_count();
    return d;
}

// The result points into `state.entities`, so it must not outlive the state or be used after that
// container changes.
std::vector<const core::Entity*> sorted_active_entities(const core::SystemsState& state) {
    std::vector<const core::Entity*> out;
    for (const core::Entity& e : state.entities) {
        if (e.active != 0) out.push_back(&e);
    }
    // Spawn coordinates come before current ones, so an entity that walks about keeps its place
    // among others of its type that spawned elsewhere. Full ties keep their order in the state,
    // which makes the list the same each time for the same state.
    std::stable_sort(out.begin(), out.end(), [](const core::Entity* a, const core::Entity* b) {
        return std::tuple(static_cast<int>(a->type), a->home_x, a->home_y, a->x, a->y) <
               std::tuple(static_cast<int>(b->type), b->home_x, b->home_y, b->x, b->y);
    });
    return out;
}

// Takes the internal level, not the displayed one, and the two differ: internal level 3 reads
// entry 2, whose routine is shown to the player as L5.
const char* suspect_routine(int internal_level) {
    if (internal_level < 1 || internal_level > 7) return "(unknown)";
    return kSuspects[static_cast<std::size_t>(internal_level - 1)];
}

// Types count from 1 and the table from 0, so type 26 reads entry 25, "MonsterL3A". The range
// check keeps a damaged type value from reading outside the table.
const char* entity_type_name(int type) {
    if (type < 1 || type > 39) return "UNKNOWN";
    return kEntityNames[static_cast<std::size_t>(type - 1)];
}

// Builds the text from its arguments and the version constant, without reading the clock or the
// disk, so equal input gives equal text. That is why the time and the build are passed in.
std::string report_markdown(const BugReport& r, const std::string& when, const std::string& build) {
    const core::SystemsState& s = state_of(r);
    const std::vector<const core::Entity*> active = sorted_active_entities(s);
    const BugAnnotations& a = r.annotations;
    // An unanswered question becomes "unknown", which also ticks the fourth box further down. A
    // word outside the four known ones appears in the header but ticks no box.
    const std::string repro = a.repro.empty() ? "unknown" : a.repro;

    std::string md;
    md += "# Bug report - L" + str(r.display_level) + " (int." + str(r.internal_level) + ") screen " +
          str(s.screen) + " - f5\n\n";
    md += "**When:** " + when + "\n";
    md += std::string("**Engine:** quorlix ") + kVersion + " (" + build + ")\n";
    md += "**Tag:** " + (a.tag.empty() ? std::string("f5") : a.tag) + "\n";
    md += "**Reproducibility:** " + repro + "\n\n";

    md += "## State summary\n\n| Field | Value |\n|-------|-------|\n";
    md += "| Display level | " + str(r.display_level) + " |\n";
    md += "| Internal level | " + str(r.internal_level) + " |\n";
    state_rows(md, r, s, active.size());

    if (r.display.valid) display_rows(md, r.display);

    md += "## Screenshots\n\n";
    // The link is written before the picture exists: `write_bug_report_as_shown` saves that file
    // after this text and removes the whole report if it cannot. A report with `as_shown` set
    // therefore has to go through that function.
    if (r.as_shown) md += "- ![as seen (HD/widescreen)](screenshot_presented.png)\n";
    md += "- ![game (native)](screenshot.png)\n";
    // Must agree with the same test in `write_report_files`, which makes no overlay pictures for a
    // boss fight.
    if (!r.boss) {
        md += "- ![collision overlay](screenshot_collision.png)\n";
        md += "- ![entity overlay](screenshot_entities.png)\n";
    }
    md += "\n";

    md += "## What happened\n\n";
    md += a.description.empty() ? "(describe the bug - what you expected, what you saw, how to reproduce)"
                                : a.description;
    md += "\n\n";

    md += "## Reproducibility\n\n";
    const struct {
        const char* word;
        const char* text;
    } kAnswers[] = {{"every", " Reproducible every time"},
                    {"sometimes", " Sometimes"},
                    {"once", " Once-off"},
                    {"unknown", " Unknown"}};
    for (const auto& answer : kAnswers) {
        md += std::string("- ") + (repro == answer.word ? "[x]" : "[ ]") + answer.text + "\n";
    }
    md += "\n";

    md += "## Suspect EXE function\n\n";
    md += std::string("Suggested: `") + suspect_routine(r.internal_level) +
          "` - the active level main loop.\n\n";
    md += "Other candidates by current state:\n";
    if (s.in_cave != 0) md += "- (cave handler - FUN_2759_* family)\n";
    if (s.in_secret != 0) md += "- (secret-area handler - TBD)\n";
    md += "- `FUN_2A04_0003` (Objects_Update - entity dispatcher)\n";
    md += "- `FUN_27f7_093d` (Monster_SharedStateMachine)\n\n";

    entity_rows(md, active);

    md += "\n## Related findings\n\n(link any related notes or issues)\n\n";
    md += "## Resolution\n\n| Field | Value |\n|-------|-------|\n";
    md += "| Status | `open` |\n";
    md += "| Investigated by | (TBD) |\n";
    md += "| Root cause | (TBD) |\n";
    md += "| Fix commit | (TBD) |\n";
    md += "| Finding doc | (TBD) |\n";
    return md;
}

namespace {

// The report folder with its pictures and "report.md", nothing printed on
// success; empty when no folder could be made or a file could not be written
// (then nothing of it stays).
std::string write_report_files(const BugReport& report, const ReportSeams& seams) {
    // One reading of the clock names the folder and dates the report, so the
    // two always agree.
    const std::tm now = seams.clock.get().local_time();
    // Has no colons, since Windows does not allow them in file names; the date inside the report
    // keeps them. Level 5, screen 2 adds "_L5_S2" to this stamp.
    const std::string stamp = format_tm(now, "%Y-%m-%d_%H%M%S");
    const std::string when = format_tm(now, "%Y-%m-%dT%H:%M:%S");
    const core::SystemsState& s = state_of(report);
    const std::string name = stamp + "_L" + str(report.display_level) + "_S" + str(s.screen);

    std::error_code error;
    std::string folder = make_unique_folder(bug_report_root(report.places), name, error);
    if (folder.empty()) {
        const fs::path refused = fs::path(bug_report_root(report.places)) / name;
        // Copied before the second attempt because `make_unique_folder` clears `error`, and the
        // reason for the first refusal would be lost.
        const std::error_code refused_error = error;
        const fs::path fallback = fallback_root(report.places.host);
        folder = make_unique_folder(fallback, name, error);
        if (folder.empty()) {
            report_failure("bug capture: could not create %s: %s\n",
                           prepare::shown_path((fallback / name).string()).c_str(), error.message().c_str());
            return {};
        }
        // The player's chosen folder was refused: say so, the "bug report:"
        // line then says where the report went instead.
        report_failure("bug capture: could not create %s: %s\n",
                       prepare::shown_path(refused.string()).c_str(), refused_error.message().c_str());
    }

    ReportWriter writer(folder, seams);
    // Without a frame no pictures are made, but "report.md" is still written.
    if (report.frame != nullptr) {
        const FrameBuffer& frame = *report.frame;
        writer.picture(frame, "screenshot.png");
        if (!report.boss) {
            // Recovers the whole scale from the width: 960 pixels give 3. The lower bound keeps a
            // narrower frame from giving 0, at which the overlays draw nothing.
            const int scale = std::max(1, frame.width / 320);
            // The overlays paint into the frame they are given, so each gets its own copy. The
            // caller's frame stays unchanged and the entity picture shows no collision colours.
            FrameBuffer collision = frame;
            draw_debug_collision(collision, s, scale);
            writer.picture(collision, "screenshot_collision.png");
            // Without sprites each ring falls back to the size of a 1x1 entity.
            static const std::vector<formats::Sprite> kNoSprites;
            FrameBuffer rings = frame;
            draw_debug_entities(rings, s, report.sprites != nullptr ? *report.sprites : kNoSprites, scale);
            writer.picture(rings, "screenshot_entities.png");
        }
    }

    const std::string build = seams.build ? seams.build() : build_identification();
    const std::string md = report_markdown(report, when, build);
    writer.file("report.md", std::span(reinterpret_cast<const std::uint8_t*>(md.data()), md.size()));
    // One check after the last write is enough, because the first failure stays recorded and turns
    // the later calls into no-ops.
    if (!writer.ok()) {
        remove_report(folder);
        return {};
    }
    return folder;
}

void say_written(const std::string& folder) {
    std::printf("bug report: %s\n", prepare::shown_path(folder).c_str());
    // Pushes the line out at once, also when standard output is a pipe or a file and would
    // otherwise hold it back.
    std::fflush(stdout);
}

}  // namespace

std::string write_bug_report(const BugReport& report, const ReportSeams& seams) {
    const std::string folder = write_report_files(report, seams);
    if (!folder.empty()) say_written(folder);
    return folder;
}

std::string write_bug_report_as_shown(const BugReport& report, PresentOutput& output, SDL_Renderer* renderer,
                                      const std::function<void()>& redraw, const ReportSeams& seams) {
    // The folder path is not announced yet, because the last picture can still fail and take the
    // report with it. An empty result has already been explained on standard error.
    const std::string folder = write_report_files(report, seams);
    if (folder.empty()) return {};
    if (report.as_shown) {
        // Puts the frozen picture back into the renderer, so that the capture below reads a
        // freshly drawn frame.
        if (redraw) redraw();
        // Read back before presenting: after a present the back buffer's
        // contents are undefined.
        const std::string shot = folder + "/screenshot_presented.png";
        const ImageSave captured = capture_renderer_output(renderer, shot);
        // Runs before the result of the capture is checked, so the redrawn picture reaches the
        // window even when saving it failed.
        if (renderer != nullptr) output.present(renderer);
        if (!captured) {
            say_not_written(shot, captured.error);
            // The finished files go too: "report.md" already links the picture that could not be
            // saved.
            remove_report(folder);
            return {};
        }
    }
    say_written(folder);
    return folder;
}

}  // namespace quorlix::presentation
