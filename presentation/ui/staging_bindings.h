// The bindings behind the options screens: a staged copy of every shown
// setting, live previews of the cheap ones, and a record of every change in
// the owner's `SettingsSession`.
//
// Apart from the live HD profile text it is pointed at, it never writes the
// game options, the live control tables or play.json: the settings flow
// commits, classifies and reverts the staged changes through it.
#pragma once

#include <SDL.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "presentation/audio/sound_cards.h"
#include "presentation/base/game_options.h"
#include "presentation/input/button_layouts.h"
#include "presentation/render/sharp_filter.h"
#include "presentation/ui/menu.h"
#include "presentation/ui/settings_rules.h"
#include "presentation/ui/settings_store.h"

namespace quorlix::presentation {

struct InputDevices;

// What the volume previews need of the audio device: its mix balance reset
// to the look's defaults with each gain that is not negative overriding its
// default, under the device's lock (`SdlAudio::set_mix_balance`).
using MixBalance = std::function<void(bool enhanced, float music_gain, float sfx_gain)>;

// The option values the staged copy starts from.
struct SettingsSeed {
    bool enhanced = false;
    std::string hd_profile;
    int render_scale = 2;
    std::string music_device;
    std::string sfx_backend;
    std::string aspect;
    bool fullscreen = false;
    std::string family;
    std::string output_filter;
    // 0-100 as stored in play.json; -1 when none is stored.
    int music_volume = -1;
    int sfx_volume = -1;
};

// The staged values behind the options screens, previewed where cheap.
// bundle: the settings flow that owns it lends it the session's parts, some of which a rebuild
// replaces (`refresh`): the audio and window previewed, the output filter, the store, the change
// log and the live HD profile, each none where it is not previewed or kept; its two callbacks
// tell that owner of an aspect change and of a failed save
class StagingBindings : public MenuBindings {
public:
    StagingBindings() = default;
    ~StagingBindings() override = default;

    MixBalance audio;  // empty: volumes are not previewed
    SDL_Window* window = nullptr;
    SharpFilterState* sharp = nullptr;  // the session's output filter; none: not previewed
    PanelSize panel;                    // the options' panel, for the presets' "auto" pins
    bool preview_enhanced = false;
    SettingsStore* persist = nullptr;  // none: settings are not saved
    std::map<std::string, std::string> values;
    SettingsSession* change_log = nullptr;
    DisplaySettings committed;
    std::string seeded_aspect;
    SoundCardAvail sound_cards;
    std::string reset_layout = "xbox";
    bool handheld = false;  // caps the offered render scales at 4
    std::string* live_hd_profile = nullptr;
    std::function<void(const std::string&)> on_aspect;
    // Called after a setting could not be saved into play.json, its line
    // already on standard error: the owner shows it on screen.
    std::function<void()> on_persist_failed;

    // Binds and seeds; `options` must outlive the bindings. The owner probes
    // the sound cards (`probe_sound_cards`) and passes the result.
    void attach(MixBalance audio_in, SDL_Window* window_in, SettingsSession* change_log_in,
                GameOptions& options, SoundCardAvail cards, const InputDevices& devices);

    std::string get(const std::string& key) override;
    void set(const std::string& key, const std::string& value) override;
    std::vector<std::string> allowed_values(const MenuItem& item) override;
    bool set_binding(const std::string& key, int slot, const std::string& name) override;
    void clear_alternate(const std::string& key) override;
    bool run_action(const std::string& action) override;
    // Overridden by the pause bindings to answer keys from the running game.
    virtual bool get_special(const std::string& key, std::string& out);
    virtual bool set_special(const std::string& key, const std::string& value);

    void stage(const std::string& key, const std::string& value);
    void stage_pad(const PadBindings& pads);
    PadBindings pad_bindings() const;
    std::vector<std::string> render_scales(const MenuItem& item) const;
    std::string hd_runs_text() const;
    void revert(const StagedChange& change);
    // Saves one setting through `persist`; a failure is printed, handed to
    // `on_persist_failed` and answered false. Without `persist` there is
    // nothing to save into: true.
    bool persist_value(const std::string& key, const std::string& value);

    // After an in-place rebuild: classify later changes against the settings
    // now in force, preview into the new audio and window; the shown values
    // stay as the player chose them.
    void refresh(MixBalance audio_in, SDL_Window* window_in, const GameOptions& running);

private:
    std::string staged_or(const std::string& key, const std::string& fallback) const;
    bool preview(const std::string& key, const std::string& value);
};

// Applies a cheap setting at once: fullscreen, the output filter, a volume.
// `other_volume` is the staged text of the other volume channel, so that a
// preview of one channel keeps the other where the player set it. False
// when the key is not one it previews or its target is missing.
bool preview_cheap_key(const std::string& key, const std::string& value, const MixBalance& audio,
                       SDL_Window* window, SharpFilterState* sharp, bool enhanced,
                       const std::string& other_volume);

// A volume text as a gain: the number / 100; 1.0 for a text that is no
// finite number. Negative gains are passed on (the mix keeps its default).
float volume_gain(const std::string& text);

ApplyTier classify_staged(const StagingBindings& bindings, const SettingsSession& session,
                          const std::string& key, const std::string& value);

SettingsSeed settings_seed_of(const GameOptions& options, bool fullscreen);
void seed_settings_mem(StagingBindings& bindings, const SettingsSeed& seed);

// The card whose music device and SFX backend are both the pair, or "custom".
std::string sound_card_for(const std::string& music_device, const std::string& sfx_backend);
std::vector<std::string> available_sound_cards(const SoundCardAvail& cards);
// "xbox", "nintendo" or "custom".
std::string button_layout_for(const PadBindings& pads);
bool same_bindings(const PadBindings& a, const PadBindings& b);

}  // namespace quorlix::presentation
