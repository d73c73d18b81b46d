/*
 * Gathers facts about the build, turns them into word-wrapped lines and puts those into the menu's
 * "about" screen. The data goes one way: `about_build` fills a struct, `about_lines` makes
 * paragraphs of it and wraps each through `wrap_into`, and `fill_about_screen` copies the result
 * into the model. No state is kept between the calls, so the text can be wrapped again at another
 * width from the same struct.
 */
#include "presentation/ui/about_screen.h"

#include <algorithm>
#include <cstddef>

#include "presentation/base/build_info.h"

namespace quorlix::presentation {
namespace {

bool is_blank(char c) {
    // Comparing directly avoids the locale and the trouble `std::isspace` has with negative chars.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : text) {
        if (is_blank(c)) {
            // Runs of blanks yield no empty words. The clear is needed because a moved-from string
            // has unspecified contents.
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

std::string joined(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) out += separator;
        out += part;
    }
    return out;
}

}  // namespace

AboutBuild about_build(const std::string& sdl_version) {
    AboutBuild b;
    b.version = kVersion;
    b.build = build_identification();
    b.os = build_platform();
    b.arch = build_architecture();
    b.sdl = sdl_version;
    b.features = build_features();
    return b;
}

void wrap_into(std::vector<std::string>& lines, const std::string& paragraph, int width) {
    // A width of 0 would never fit a character: one character a line then.
    const std::size_t w = static_cast<std::size_t>(std::max(width, 1));
    std::string current;
    for (std::string word : words_of(paragraph)) {
        while (word.size() > w) {
            // The line begun so far goes out before the cut pieces, or the words would change
            // order. At width 3 "abcdefgh" gives "abc" and "def", and "gh" stays to share a line
            // with the next word.
            if (!current.empty()) {
                lines.push_back(std::move(current));
                current.clear();
            }
            lines.push_back(word.substr(0, w));
            word.erase(0, w);
        }
        // The 1 is the joining space: "hello" and "world" share a line at width 11 but not at 10.
        if (current.empty()) {
            current = std::move(word);
        } else if (current.size() + 1 + word.size() > w) {
            lines.push_back(std::move(current));
            current = std::move(word);
        } else {
            current += ' ';
            current += word;
        }
    }
    // A paragraph without words appends nothing, not even an empty line.
    if (!current.empty()) lines.push_back(std::move(current));
}

std::vector<std::string> about_lines(const AboutBuild& build, int width) {
    std::string platform = build.os;
    if (!build.arch.empty()) platform += " " + build.arch;
    if (!build.sdl.empty()) platform += ", " + build.sdl;

    std::vector<std::string> lines;
    wrap_into(lines, "Quorlix " + build.version, width);
    wrap_into(lines, "Build " + build.build, width);
    wrap_into(lines, platform, width);
    if (!build.features.empty()) wrap_into(lines, "Features: " + joined(build.features, ", "), width);
    wrap_into(lines, "A native engine recreation of Tuskarion (1991, Zarvo).", width);
    wrap_into(lines, "Requires your own game files.", width);
    // The cut takes lines from the end, so the closing sentences go first when a narrow width
    // makes too many.
    if (lines.size() > kAboutMaxLines) lines.resize(kAboutMaxLines);
    return lines;
}

void fill_about_screen(MenuModel& model, const std::vector<std::string>& lines) {
    MenuScreen* screen = model.find("about");
    if (screen == nullptr) return;
    std::size_t next = 0;
    for (MenuItem& item : screen->items) {
        if (item.kind != "readout" || next >= lines.size()) continue;
        item.label = lines[next++];
    }
    // Leftover readouts are recognised by their empty label, so this relies on the model giving
    // unfilled ones no text.
    std::erase_if(screen->items,
                  [](const MenuItem& item) { return item.kind == "readout" && item.label.empty(); });
}

}  // namespace quorlix::presentation
