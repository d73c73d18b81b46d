// Where a setting the player changed in a menu is saved for the next run.
#pragma once

#include <string>

#include "presentation/base/failure.h"

namespace quorlix::presentation {

class SettingsStore {
public:
    // Saves one setting (and applies at once what the owner applies live).
    // Prints nothing: the menu that asked says a failure.
    virtual Result<> persist(const std::string& key, const std::string& value) = 0;

protected:
    ~SettingsStore() = default;
};

}  // namespace quorlix::presentation
