// Turning the layered settings into the options the game starts with.
#pragma once

#include <initializer_list>
#include <string>

#include "app/settings.h"
#include "presentation/base/game_options.h"

namespace quorlix::app {

bool one_of(const std::string& text, std::initializer_list<const char*> words);

// Validates the settings, works out the values that depend on several inputs
// and fills `options`; `options` is untouched when the outcome is not ok. May
// change `settings` (enhanced, hd_profile, transitions).
BuildOutcome build_game_options(const CliArgs& args, PlaySettings& settings,
                                const presentation::DevSwitches& switches,
                                presentation::GameOptions& options);

// The options' save callback: writes one changed setting into play.json at
// once (the game session applies the live smooth-presentation keys). Never throws; a file
// that cannot be written leaves one "config: " line and play goes on.
// `host` places the file: the places start-up read.
presentation::Result<> persist_setting(const presentation::HostPlaces& host, const std::string& key,
                                       const std::string& value);

}  // namespace quorlix::app
