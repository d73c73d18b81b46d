// The fixture game's songs and sampled effects: short, distinct and made by
// code. Each song is a little tune of its own (key, tempo and mode differ), so
// a listener can tell which one is playing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorlix::test {

using Bytes = std::vector<std::uint8_t>;

// The MDI song stored under `name` ("INTRO.MDI", "ZUL1.MDI", ...).
Bytes fixture_song(const std::string& name);
// The song names the program plays, in archive order.
const std::vector<std::string>& fixture_song_names();

// The VOC sample stored under `name` ("MASSUE2.VOC", "RESSORT.VOC", "BONUS.VOC").
Bytes fixture_sample(const std::string& name);
const std::vector<std::string>& fixture_sample_names();

}  // namespace quorlix::test
