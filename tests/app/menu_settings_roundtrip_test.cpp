// What the options menu says was saved is what the next start gets: values
// applied through the settings flow travel through the real save callback
// into play.json, and start-up reads them back into the game options and the
// next menu's staged copy.
#include <gtest/gtest.h>

#include "app/config_file.h"
#include "app/game_options_builder.h"
#include "app/layering.h"
#include "presentation/input/input_devices.h"
#include "presentation/ui/settings_flow.h"
#include "presentation/ui/settings_store.h"
#include "presentation/ui/staging_bindings.h"
#include "tests/app/app_support.h"

namespace quorlix::app {
namespace {

using presentation::GameOptions;

GameOptions start_up() {
    PlaySettings settings;
    const LayeredConfig layered = layer_config(load_config_file(test::host_places()), "", "", {});
    merge_config(settings, layered.values);
    GameOptions options;
    EXPECT_TRUE(build_game_options(CliArgs{}, settings, presentation::read_dev_switches(), options).ok);
    return options;
}

// Saves as the game session does: through the writer start-up gave the options.
class OptionsStore final : public presentation::SettingsStore {
public:
    explicit OptionsStore(const GameOptions& options) : options_(options) {}
    presentation::Result<> persist(const std::string& key, const std::string& value) override {
        return options_.persist_setting(key, value);
    }

private:
    const GameOptions& options_;
};

TEST(MenuSettingsRoundTrip, VolumesAndFullscreenSurviveARestart) {
    test::ConfigHome home;
    test::ScopedEnv script("QUORLIX_MENU_SCRIPT", std::nullopt);
    GameOptions first = start_up();
    EXPECT_EQ(first.music_volume, -1);
    EXPECT_FALSE(first.fullscreen);

    presentation::SettingsSession session;
    presentation::StagingBindings bindings;
    presentation::InputDevices input;
    bindings.attach(nullptr, nullptr, &session, first, {}, input);
    OptionsStore store(first);
    bindings.persist = &store;
    EXPECT_EQ(bindings.get("music_volume"), "100");
    bindings.set("music_volume", "35");
    bindings.set("sfx_volume", "0");
    bindings.set("fullscreen", "1");
    const presentation::MenuModel model = presentation::built_in_menu_model();
    presentation::ConfirmDialog dialog;
    presentation::StagingSettings owner(bindings, session, input, nullptr);
    presentation::SettingsFlow flow(model, session, dialog, owner);
    flow.apply_();

    const ConfigMap saved = load_config_file(test::host_places());
    EXPECT_EQ(saved.at("music_volume"), "35");
    EXPECT_EQ(saved.at("fullscreen"), "true");

    GameOptions second = start_up();
    EXPECT_EQ(second.music_volume, 35);
    EXPECT_EQ(second.sfx_volume, 0);
    EXPECT_TRUE(second.fullscreen);
    presentation::StagingBindings next;
    next.attach(nullptr, nullptr, nullptr, second, {}, input);
    EXPECT_EQ(next.get("music_volume"), "35");
    EXPECT_EQ(next.get("sfx_volume"), "0");
}

}  // namespace
}  // namespace quorlix::app
