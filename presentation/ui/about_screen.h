// The title menu's About screen: a few word-wrapped lines on this build
// (version, build identifier, platform and media library, optional features)
// written into the readouts of the "about" screen of the title's own model.
#pragma once

#include <string>
#include <vector>

#include "presentation/ui/menu_model.h"

namespace quorlix::presentation {

struct AboutBuild {
    std::string version;
    std::string build;
    std::string os;
    std::string arch;
    std::string sdl;  // "SDL 2.x.y" as the caller tells it
    std::vector<std::string> features;
};

// This build, with the media library's version text as given.
AboutBuild about_build(const std::string& sdl_version);

// At most this many lines come out of `about_lines` (the screen's readouts).
inline constexpr std::size_t kAboutMaxLines = 12;

// The About text wrapped to `width` characters (a width below 1 counts as 1),
// at most `kAboutMaxLines` lines.
std::vector<std::string> about_lines(const AboutBuild& build, int width);

// Word-wraps one paragraph to `width` (at least 1) and appends its lines; a
// word longer than the width is cut into pieces of exactly the width.
void wrap_into(std::vector<std::string>& lines, const std::string& paragraph, int width);

// Writes the lines into the "about" screen's readouts in order and removes
// the readouts left without a line; a model without that screen is left alone.
void fill_about_screen(MenuModel& model, const std::vector<std::string>& lines);

}  // namespace quorlix::presentation
