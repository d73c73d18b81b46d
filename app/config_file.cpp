#include "app/config_file.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "enhance/hd_asset_cache.h"
#include "formats/whole_number.h"
#include "prepare/file_read.h"
#include "prepare/file_write.h"
#include "prepare/game_files.h"
#include "prepare/shown_text.h"

namespace quorlix::app {

namespace fs = std::filesystem;

using R = MergeRule;
using S = PlaySettings;

const std::array<Key, 37> kKeys = {{
    {"vga_scan", &S::vga_scan, R::UnlessCli, kMarkVgaScan, nullptr},
    {"enhanced", &S::enhanced, R::UnlessCli, kMarkEnhanced, nullptr},
    {"enhance", &S::enhance, R::UnlessCliAndEmpty, kMarkEnhanced, &S::enhance_from_config},
    {"render_scale", &S::render_scale, R::UnlessCli, kMarkRenderScale, nullptr},
    {"game_dir", &S::game_dir, R::UnlessCli, kMarkGameDir, &S::game_dir_from_config},
    {"autofire", &S::autofire, R::UnlessCli, kMarkAutofire, nullptr},
    {"hd_profile", &S::hd_profile, R::UnlessCli, kMarkHdProfile, nullptr},
    {"music_device", &S::music_device, R::UnlessCli, kMarkMusicDevice, nullptr},
    {"sfx_backend", &S::sfx_backend, R::UnlessCli, kMarkSfxBackend, nullptr},
    {"music_auto_gm", &S::music_auto_gm, R::Always, kNoMark, nullptr},
    {"display_mode", &S::display_mode, R::UnlessCli, kMarkDisplayMode, nullptr},
    {"transitions", &S::transitions, R::UnlessCli, kMarkTransitions, nullptr},
    {"hd_font", &S::hd_font, R::UnlessCli, kMarkHdFont, nullptr},
    {"banner_fx", &S::banner_fx, R::UnlessCli, kMarkBannerFx, nullptr},
    {"aspect", &S::aspect, R::UnlessCli, kMarkAspect, nullptr},
    {"output_filter", &S::output_filter, R::UnlessCli, kMarkOutputFilter, nullptr},
    {"mt32_model", &S::mt32_model, R::WhenEmpty, kNoMark, nullptr},
    {"rom_dir", &S::rom_dir, R::WhenEmpty, kNoMark, nullptr},
    {"soundfont", &S::soundfont, R::WhenEmpty, kNoMark, nullptr},
    {"audio_rate", &S::audio_rate, R::WhenZero, kNoMark, nullptr},
    {"audio_buffer", &S::audio_buffer, R::WhenZero, kNoMark, nullptr},
    {"pad_deadzone", &S::pad_deadzone, R::Always, kNoMark, nullptr},
    {"pad_jump", &S::pad_jump, R::Always, kNoMark, nullptr},
    {"pad_attack", &S::pad_attack, R::Always, kNoMark, nullptr},
    {"pad_pause", &S::pad_pause, R::Always, kNoMark, nullptr},
    {"pad_confirm", &S::pad_confirm, R::Always, kNoMark, nullptr},
    {"pad_back", &S::pad_back, R::Always, kNoMark, nullptr},
    {"key_left", &S::key_left, R::Always, kNoMark, nullptr},
    {"key_right", &S::key_right, R::Always, kNoMark, nullptr},
    {"key_up", &S::key_up, R::Always, kNoMark, nullptr},
    {"key_down", &S::key_down, R::Always, kNoMark, nullptr},
    {"key_attack", &S::key_attack, R::Always, kNoMark, nullptr},
    {"key_pause", &S::key_pause, R::Always, kNoMark, nullptr},
    {"key_quit", &S::key_quit, R::Always, kNoMark, nullptr},
    {"smooth_subframes", &S::smooth_subframes, R::Always, kNoMark, nullptr},
    {"smooth_vsync", &S::smooth_vsync, R::Always, kNoMark, nullptr},
    {"bug_report_dir", &S::bug_report_dir, R::WhenValueNotEmpty, kNoMark, nullptr},
}};

const Key* find_key(std::string_view name) {
    for (const Key& key : kKeys) {
        if (name == key.name) return &key;
    }
    return nullptr;
}

std::string config_path(const presentation::HostPlaces& host) {
    if (host.xdg_config_home && !host.xdg_config_home->empty())
        return *host.xdg_config_home + "/quorlix/play.json";
    return host.home.value_or(".") + "/.config/quorlix/play.json";
}

namespace {

bool is_space(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The flat-object reader: tolerant of what hand edits leave behind, and it
// stops (keeping what it read) at the first thing it cannot make sense of,
// noting where, so that a save never replaces the pairs it did not read.
class FlatJsonReader {
public:
    explicit FlatJsonReader(std::string_view text) : text_(text) {}

    ConfigReading read() {
        ConfigReading out;
        skip_space();
        if (at_end()) return out;  // empty: nothing to lose
        if (text_[pos_] != '{') return stopped(std::move(out));
        ++pos_;
        for (;;) {
            skip_space();
            if (!at_end() && text_[pos_] == '}') break;
            if (at_end() || text_[pos_] != '"') return stopped(std::move(out));
            std::string key = read_string();
            skip_space();
            if (at_end() || text_[pos_] != ':') return stopped(std::move(out));
            ++pos_;
            skip_space();
            std::string value;
            if (!at_end() && text_[pos_] == '"') {
                value = read_string();
            } else {
                // A bare token; nested objects and arrays land here too. A
                // quote inside one is where a comma went missing after it
                // ("a": 1 "b": 2): the next pair is swallowed into the value.
                std::optional<std::size_t> quote;
                while (!at_end() && text_[pos_] != ',' && text_[pos_] != '}') {
                    if (text_[pos_] == '"' && !quote) quote = pos_;
                    if (!is_space(text_[pos_])) value += text_[pos_];
                    ++pos_;
                }
                if (quote) {
                    out.map[std::move(key)] = std::move(value);
                    pos_ = *quote;
                    return stopped(std::move(out));
                }
            }
            out.map[std::move(key)] = std::move(value);
            skip_space();
            if (!at_end() && text_[pos_] == ',') ++pos_;
        }
        ++pos_;
        skip_space();
        return at_end() ? out : stopped(std::move(out));
    }

private:
    bool at_end() const { return pos_ >= text_.size(); }

    void skip_space() {
        while (!at_end() && is_space(text_[pos_])) ++pos_;
    }

    // Starts at the opening quote; an unterminated string keeps what it read.
    std::string read_string() {
        std::string out;
        const std::size_t opening = pos_;
        ++pos_;
        while (!at_end()) {
            const char c = text_[pos_];
            if (c == '"') {
                ++pos_;
                return out;
            }
            if (c != '\\') {
                out += c;
                ++pos_;
                continue;
            }
            if (pos_ + 1 >= text_.size()) {
                out += '\\';
                ++pos_;
                continue;
            }
            const char next = text_[pos_ + 1];
            if (next == 'u' && read_unicode_escape(out)) continue;
            out += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next;
            pos_ += 2;
        }
        unterminated_ = opening;
        return out;
    }

    // Four hex digits at `at`, or -1.
    long hex4(std::size_t at) const {
        if (at + 4 > text_.size()) return -1;
        long value = 0;
        for (std::size_t i = at; i < at + 4; ++i) {
            const unsigned char c = static_cast<unsigned char>(text_[i]);
            if (!std::isxdigit(c)) return -1;
            value = value * 16 + (std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
        }
        return value;
    }

    // "\uXXXX", with a surrogate pair taken together, as UTF-8. A lone
    // surrogate becomes U+FFFD. False (nothing consumed) when no four hex
    // digits follow, so the escape reads as the letter u.
    bool read_unicode_escape(std::string& out) {
        long cp = hex4(pos_ + 2);
        if (cp < 0) return false;
        pos_ += 6;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            const long low = (pos_ + 1 < text_.size() && text_[pos_] == '\\' && text_[pos_ + 1] == 'u')
                                 ? hex4(pos_ + 2)
                                 : -1;
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                pos_ += 6;
            } else {
                cp = 0xFFFD;
            }
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        prepare::append_utf8(out, static_cast<char32_t>(cp));
        return true;
    }

    // Reading ends here, short of the end. Where the text ran out, the place
    // is where that went wrong: the opening quote of a string that never
    // closed, else right after the last thing read (a place on a line an
    // editor shows, unlike the end of trailing white space).
    ConfigReading stopped(ConfigReading out) const {
        std::size_t at = pos_;
        if (at_end()) {
            at = text_.size();
            while (at > 0 && is_space(text_[at - 1])) --at;
            if (unterminated_) at = *unterminated_;
        }
        out.stopped = place_of(at);
        return out;
    }

    TextPlace place_of(std::size_t offset) const {
        TextPlace place;
        for (std::size_t i = 0; i < offset; ++i) {
            if (text_[i] == '\n') {
                ++place.line;
                place.column = 1;
            } else if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) {
                ++place.column;  // a UTF-8 continuation byte is part of the character before it
            }
        }
        return place;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::optional<std::size_t> unterminated_;  // the opening quote of a string the text ended inside
};

// Control characters are escaped so that other JSON tools can read the file;
// the reader turns every escape written here back into the same bytes.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

bool writes_bare(const std::string& value) {
    if (value == "true" || value == "false") return true;
    std::size_t i = value.size() > 0 && value[0] == '-' ? 1 : 0;
    if (i >= value.size()) return false;
    for (; i < value.size(); ++i) {
        if (value[i] < '0' || value[i] > '9') return false;
    }
    return true;
}

}  // namespace

ConfigReading read_config_text(std::string_view text) {
    return FlatJsonReader(text).read();
}

ConfigMap parse_config_text(std::string_view text) {
    return read_config_text(text).map;
}

namespace {

// Only a regular file is read and never more than the limit, so a pipe
// cannot hold start-up and a huge file (or a device behind a link) costs
// neither memory nor time.
prepare::FileReadResult read_config_bytes(const std::string& path) {
    return prepare::read_regular_file(path, kMaxConfigBytes);
}

// No file at all, nor a folder for it: the first run, not a fault.
bool is_missing(const prepare::FileReadResult& file) {
    return file.error == std::errc::no_such_file_or_directory || file.error == std::errc::not_a_directory;
}

std::string_view text_of(const prepare::FileReadResult& file) {
    return {reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()};
}

std::string place_text(const TextPlace& place) {
    return "line " + std::to_string(place.line) + ", column " + std::to_string(place.column);
}

// Why a play.json that stands at `path` may not be replaced, for the refusal
// to save over it; empty when there is nothing there or it reads to its end.
std::string why_not_replaceable(const std::string& path) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return {};
    const prepare::FileReadResult file = read_config_bytes(path);
    if (file) {
        const std::optional<TextPlace> stopped = read_config_text(text_of(file)).stopped;
        if (!stopped) return {};
        return "the file is not valid JSON at " + place_text(*stopped) + " \xE2\x80\x94 fix or remove it";
    }
    if (is_missing(file)) return {};
    const std::string why = file.failed == prepare::ReadFailure::too_large ? "over 1 MiB" : file.reason();
    return "the file could not be read: " + why + " \xE2\x80\x94 fix or remove it";
}

ConfigReading read_config_file(const std::string& path) {
    // Any failure to read gives nothing, so start-up goes on with the
    // defaults.
    const prepare::FileReadResult file = read_config_bytes(path);
    if (file) return read_config_text(text_of(file));
    if (file.failed == prepare::ReadFailure::too_large) {
        std::fprintf(stderr, "quorlix: %s is over 1 MiB \xE2\x80\x94 not read, no saved settings apply\n",
                     prepare::shown_path(path).c_str());
    } else if (!is_missing(file)) {
        // A folder, a pipe, a device or a failed read: said, as the player
        // would otherwise wonder where the saved settings went. No file at
        // all (nor a folder for it) is the first run and says nothing.
        std::fprintf(stderr, "quorlix: cannot read %s: %s \xE2\x80\x94 no saved settings apply\n",
                     prepare::shown_path(path).c_str(), file.reason().c_str());
    }
    return {};
}

}  // namespace

ConfigMap load_config_file(const presentation::HostPlaces& host) {
    return read_config_file(config_path(host)).map;
}

ConfigMap load_startup_config(const presentation::HostPlaces& host) {
    const std::string path = config_path(host);
    ConfigReading reading = read_config_file(path);
    // The pairs before the fault still apply; the player learns why the
    // rest do not, and where to look, before a save is refused for it.
    if (reading.stopped)
        std::fprintf(stderr,
                     "config: %s is not valid JSON at %s; the settings after that point are ignored\n",
                     prepare::shown_path(path).c_str(), place_text(*reading.stopped).c_str());
    return std::move(reading.map);
}

std::string format_config_text(const ConfigMap& map) {
    std::string out = "{\n";
    bool first = true;
    for (const auto& [key, value] : map) {
        if (!first) out += ",\n";
        first = false;
        out += "  ";
        out += quoted(key);
        out += ": ";
        out += writes_bare(value) ? value : quoted(value);
    }
    out += "\n}\n";
    return out;
}

bool save_config_file(const presentation::HostPlaces& host, const ConfigMap& map, std::string* error) {
    const std::string path = config_path(host);
    auto failed = [&path, error](const std::string& reason) {
        if (error != nullptr) {
            *error = prepare::shown_path(path) + ": " + reason;
        } else {
            std::fprintf(stderr, "config: could not save %s (%s)\n", prepare::shown_path(path).c_str(),
                         reason.c_str());
        }
        return false;
    };
    // The map to save was built without the keys of a file that could not
    // be read: replacing it would lose them, and a file the player cannot
    // read (mode 000) would stay unreadable under the new bytes.
    if (const std::string why = why_not_replaceable(path); !why.empty()) return failed(why);
    const fs::path folder = fs::path(path).parent_path();
    std::error_code ec;
    if (!folder.empty() && !fs::create_directories(folder, ec) && ec) return failed(ec.message());
    const std::string text = format_config_text(map);
    const prepare::FileWriteResult written = prepare::write_file_atomically(
        path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (!written) return failed(written.reason());
    prepare::remove_stale_temporary_files(path);
    return true;
}

void assign(PlaySettings& settings, const Key& key, const std::string& value) {
    std::visit(
        [&](auto member) {
            using T = std::remove_cvref_t<decltype(settings.*member)>;
            if constexpr (std::is_same_v<T, int>) {
                formats::parse_whole_number(value, settings.*member, formats::TrailingSpace::Any);
            } else if constexpr (std::is_same_v<T, bool>) {
                settings.*member = value == "true";
            } else {
                settings.*member = value;
            }
        },
        key.member);
    if (key.side_flag != nullptr) settings.*(key.side_flag) = true;
}

void remove_legacy_cache_dir(const presentation::OptionalText& cache_dir,
                             const presentation::HostPlaces& host) {
    fs::path dir;
    if (cache_dir && !cache_dir->empty()) {
        dir = *cache_dir;
    } else if (host.home && !host.home->empty()) {
        dir = fs::path(*host.home) / "Library" / "Caches" / "quorlix";
    } else {
        dir = fs::path(".cache") / "quorlix";
    }
    // Only what the old cache itself wrote goes, and nothing is followed
    // through a link: a player's own files in a folder of that name stay.
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(dir, ec)) || ec) return;
    const std::string last = dir.filename().string();
    if (last != "quorlix" && last != "cache") return;
    fs::directory_iterator it(dir, ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code entry_error;
        if (!fs::is_regular_file(fs::symlink_status(it->path(), entry_error)) || entry_error) continue;
        if (!enhance::is_hd_entry_file_name(it->path().filename().string())) continue;
        fs::remove(it->path(), entry_error);
    }
    fs::remove(dir, ec);  // only when nothing else is left in it
}

}  // namespace quorlix::app
