/*
 * Holds the texts the options screens show and edit, and stages each edit until it is applied or
 * discarded. `values` has the text as the player sees it now, while `committed` has the display
 * and audio settings in force, against which changes are classified. An edit enters through `set`,
 * `set_binding` or `run_action`; composite keys are split into plain ones, and `stage` then stores
 * the text, previews it where that is cheap and logs it. `attach` has to fill both states before
 * edits begin, and `refresh` renews the settings in force without touching the staged texts.
 */
#include "presentation/ui/staging_bindings.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

#include "enhance/upscale.h"
#include "presentation/input/gamepad.h"
#include "presentation/input/input_devices.h"
#include "presentation/input/keys.h"
#include "presentation/render/sharp_filter.h"
#include "presentation/ui/rebind_rules.h"

namespace quorlix::presentation {
namespace {

bool starts_with(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string or_default(const std::string& value, const char* fallback) {
    return value.empty() ? std::string(fallback) : value;
}

// A negative stored volume stands for none chosen and shows as full volume.
std::string volume_text(int stored) {
    return stored < 0 ? std::string("100") : std::to_string(stored);
}

// Null for a name outside the table, such as the "custom" that `button_layout_for` returns.
const ButtonLayout* find_layout(const std::string& name) {
    for (const ButtonLayout& layout : kButtonLayouts) {
        if (name == layout.name) return &layout;
    }
    return nullptr;
}

}  // namespace

float volume_gain(const std::string& text) {
    try {
        // `stof` reads a leading number and throws when there is none or it is out of range: "50"
        // gives 0.5, "150" gives 1.5 and "abc" ends in the handler with 1.0.
        const float v = std::stof(text);
        // Quirk kept from the stored-text rule: there is no upper clamp; only
        // a text that is no finite number falls back to full volume.
        if (!std::isfinite(v)) return 1.0F;
        return v / 100.0F;
    } catch (const std::exception&) {
        return 1.0F;
    }
}

// True means the change was handed to its target. False covers both a key with no cheap preview
// and a missing window, filter or mixer, so callers may then try their own route.
bool preview_cheap_key(const std::string& key, const std::string& value, const MixBalance& audio,
                       SDL_Window* window, SharpFilterState* sharp, bool enhanced,
                       const std::string& other_volume) {
    if (key == "fullscreen") {
        if (window == nullptr) return false;
        const Uint32 mode = value == "1" ? static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP) : 0U;
        SDL_SetWindowFullscreen(window, mode);
        return true;
    }
    if (key == "output_filter") {
        if (sharp == nullptr) return false;
        sharp->enabled = value == "sharp";
        return true;
    }
    if (key == "music_volume" || key == "sfx_volume") {
        if (!audio) return false;
        const float gain = volume_gain(value);
        // The mixer callback takes both gains at once, so the volume that did not change has to be
        // passed along with the new one.
        const float other = volume_gain(other_volume);
        if (key == "music_volume") {
            audio(enhanced, gain, other);
        } else {
            audio(enhanced, other, gain);
        }
        return true;
    }
    return false;
}

std::string sound_card_for(const std::string& music_device, const std::string& sfx_backend) {
    for (const SoundCard& card : kSoundCards) {
        // Both halves must match the same row; a mix of two cards' devices falls through to
        // "custom".
        if (music_device == card.music_device && sfx_backend == card.sfx_backend) return card.name;
    }
    return "custom";
}

std::vector<std::string> available_sound_cards(const SoundCardAvail& cards) {
    std::vector<std::string> names;
    for (const SoundCard& card : kSoundCards) {
        // A view makes the comparisons below compare characters, not pointers. Cards other than
        // the three tested names are listed unconditionally.
        const std::string_view name = card.name;
        if (name == "mt32" && !cards.mt32) continue;
        if (name == "gm" && !cards.gm) continue;
        if (name == "midi" && !cards.midi) continue;
        names.emplace_back(name);
    }
    return names;
}

bool same_bindings(const PadBindings& a, const PadBindings& b) {
    return a.jump == b.jump && a.attack == b.attack && a.confirm == b.confirm && a.back == b.back &&
           a.pause == b.pause;
}

std::string button_layout_for(const PadBindings& pads) {
    for (const ButtonLayout& layout : kButtonLayouts) {
        if (same_bindings(pads, bindings_of(layout))) return layout.name;
    }
    return "custom";
}

// The fullscreen state is a parameter because `attach` takes it from the window itself, not from
// the options.
SettingsSeed settings_seed_of(const GameOptions& options, bool fullscreen) {
    SettingsSeed seed;
    seed.enhanced = options.enhanced;
    seed.hd_profile = options.hd_profile;
    seed.render_scale = options.render_scale;
    seed.music_device = options.music_device;
    seed.sfx_backend = options.sfx_backend;
    seed.aspect = options.aspect;
    seed.fullscreen = fullscreen;
    seed.family = options.family;
    seed.output_filter = options.output_filter;
    seed.music_volume = options.music_volume;
    seed.sfx_volume = options.sfx_volume;
    return seed;
}

void seed_settings_mem(StagingBindings& b, const SettingsSeed& seed) {
    // An empty profile is stored as "native" here and in `values` alike. `hd_scale_for` tests for
    // that exact name, so an empty one would count as an HD profile.
    b.committed = {seed.enhanced, or_default(seed.hd_profile, "native"), seed.render_scale, seed.music_device,
                   seed.sfx_backend};
    b.values["music_device"] = seed.music_device;
    b.values["sfx_backend"] = seed.sfx_backend;
    b.values["profile_family"] = seed.family;
    b.values["hd_profile"] = or_default(seed.hd_profile, "native");
    b.values["render_scale"] = std::to_string(seed.render_scale);
    b.values["aspect"] = or_default(seed.aspect, "keep");
    b.values["output_filter"] = or_default(seed.output_filter, "nearest");
    // Kept apart from `values`, which edits overwrite, so that `allowed_values` can go on offering
    // "widescreen" to a player who started with it.
    b.seeded_aspect = b.values["aspect"];
    // Must be these words: `hd_runs_text` and `allowed_values` compare the text with "true".
    b.values["enhanced"] = seed.enhanced ? "true" : "false";
    b.values["preset"] = seed.enhanced ? "hd" : "dos";
    // One character, not a choice of literals: GCC 12 warns of an overlap there (-Wrestrict).
    b.values["fullscreen"] = std::string(1, seed.fullscreen ? '1' : '0');
    b.values["music_volume"] = volume_text(seed.music_volume);
    b.values["sfx_volume"] = volume_text(seed.sfx_volume);
}

void StagingBindings::attach(MixBalance audio_in, SDL_Window* window_in, SettingsSession* change_log_in,
                             GameOptions& options, SoundCardAvail cards, const InputDevices& devices) {
    audio = std::move(audio_in);
    window = window_in;
    change_log = change_log_in;
    panel = options.panel;
    sound_cards = cards;
    // Without a window the flags are 0, which seeds the setting as windowed.
    const Uint32 flags = window != nullptr ? SDL_GetWindowFlags(window) : 0U;
    const bool fullscreen = (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
    const SettingsSeed seed = settings_seed_of(options, fullscreen);
    preview_enhanced = seed.enhanced;
    seed_settings_mem(*this, seed);
    // Bindings go straight into `values`, not through `stage`, so filling them in logs no change
    // and triggers no preview.
    for (const gamepad::PadSlot& row : gamepad::kPadSlots) values[row.key] = devices.pad.binding(row.key);
    for (const KeyAction& row : kKeyActions) values[row.key] = devices.keys.binding(row.key);
    // The reset layout follows the prefix, so it covers each family whose name begins this way;
    // the `handheld` flag, which limits the render scales, needs the exact name.
    if (starts_with(seed.family, "handheld")) reset_layout = "nintendo";
    handheld = seed.family == "handheld";
}

// Leaves `values` and the change log alone, so staged texts survive while later previews and tiers
// go by the new targets and running settings.
void StagingBindings::refresh(MixBalance audio_in, SDL_Window* window_in, const GameOptions& running) {
    audio = std::move(audio_in);
    window = window_in;
    preview_enhanced = running.enhanced;
    committed = display_settings_of(running);
    // `display_settings_of` copies the profile as it is, so the empty name needs the same
    // replacement as in `seed_settings_mem`.
    if (committed.hd_profile.empty()) committed.hd_profile = "native";
}

bool StagingBindings::persist_value(const std::string& key, const std::string& value) {
    // Without a store there is nothing to fail, so the value counts as saved.
    if (persist == nullptr) return true;
    const Result<> saved = persist->persist(key, value);
    if (saved) return true;
    report_failure(saved.failure());
    // The callback follows the report, and the false result also tells the caller that this value
    // was not saved.
    if (on_persist_failed) on_persist_failed();
    return false;
}

// Answering false sends `get` on to its own lookup; a true answer would return the text written to
// the second argument.
bool StagingBindings::get_special(const std::string&, std::string&) {
    return false;
}

bool StagingBindings::set_special(const std::string&, const std::string&) {
    return false;
}

std::string StagingBindings::staged_or(const std::string& key, const std::string& fallback) const {
    // `find` adds no entry for an unknown key. A stored empty text is returned as it is; the
    // fallback serves absent keys.
    const auto it = values.find(key);
    return it != values.end() ? it->second : fallback;
}

std::string StagingBindings::get(const std::string& key) {
    std::string special;
    if (get_special(key, special)) return special;
    if (key == "hd_runs") return hd_runs_text();
    // The layout and the sound card are worked out from their parts on each read, so they cannot
    // disagree with them after a single button or device changes.
    if (key == "button_layout") return button_layout_for(pad_bindings());
    if (key == "sound_card") return sound_card_for(get("music_device"), get("sfx_backend"));
    return staged_or(key, "");
}

std::string StagingBindings::hd_runs_text() const {
    const std::string profile = staged_or("hd_profile", committed.hd_profile);
    const bool look = staged_or("enhanced", committed.enhanced ? "true" : "false") == "true";
    // Text that is no number becomes 0, which `hd_scale_for` raises to 2 when the HD look is on.
    const int scale = std::atoi(staged_or("render_scale", std::to_string(committed.render_scale)).c_str());
    return enhance::describe_hd_scaler(profile, hd_scale_for(look, profile, scale));
}

PadBindings StagingBindings::pad_bindings() const {
    PadBindings pads;
    for (const gamepad::PadSlot& row : gamepad::kPadSlots) pads.*row.binding = staged_or(row.key, "");
    return pads;
}

void StagingBindings::set(const std::string& key, const std::string& value) {
    if (set_special(key, value)) return;
    if (key == "sound_card") {
        const SoundCard* card = find_sound_card(value);
        // A name outside the table, "custom" included, changes nothing.
        if (card == nullptr) return;
        set("music_device", card->music_device);
        set("sfx_backend", card->sfx_backend);
        return;
    }
    if (key == "button_layout") {
        if (const ButtonLayout* layout = find_layout(value)) stage_pad(bindings_of(*layout));
        return;
    }
    // The rebind works on a copy, and `stage_pad` then stages the slots that differ. When it
    // returns false, the key goes on to the cases below.
    PadBindings pads = pad_bindings();
    if (rebind_action(pads, key, value, 0)) {
        stage_pad(pads);
        return;
    }
    if (key == "preset") {
        // Stored without a log entry of its own; what the preset changes is logged key by key, as
        // `apply_preset` calls back into `set`.
        values["preset"] = value;
        apply_preset(*this, value, panel);
        return;
    }
    if (starts_with(key, "cheat.")) {
        // These keys skip both the preview and the change log, so they take no part in Apply or
        // Discard.
        values[key] = value;
        return;
    }
    stage(key, value);
}

bool StagingBindings::preview(const std::string& key, const std::string& value) {
    // For "music_volume" this is the effects volume, otherwise the music volume; keys that are no
    // volume ignore it.
    const std::string other =
        key == "music_volume" ? staged_or("sfx_volume", "100") : staged_or("music_volume", "100");
    return preview_cheap_key(key, value, audio, window, sharp, preview_enhanced, other);
}

void StagingBindings::stage(const std::string& key, const std::string& value) {
    // Has to be read before the next line overwrites it, since the log needs the value to go back
    // to.
    const std::string old = staged_or(key, "");
    values[key] = value;
    if (!preview(key, value)) {
        if (key == "hd_profile" && live_hd_profile != nullptr) {
            // The running profile is swapped early only if the committed HD scale stays the same
            // and is above 1. A change that needs a rebuild or the next launch is just stored and
            // logged.
            if (classify_change(key, value, committed) == ApplyTier::live) *live_hd_profile = value;
        } else if (key == "aspect" && on_aspect) {
            on_aspect(value);
        }
    }
    // Logged whether or not a preview took place. The key doubles as the label here.
    if (change_log != nullptr) change_log->stage(key, key, old, value);
}

void StagingBindings::stage_pad(const PadBindings& pads) {
    // Taken once before the loop, so each slot is compared with its text from before this call.
    // Slots left equal produce no log entry.
    const PadBindings current = pad_bindings();
    for (const gamepad::PadSlot& row : gamepad::kPadSlots) {
        if (pads.*row.binding != current.*row.binding) stage(row.key, pads.*row.binding);
    }
}

void StagingBindings::revert(const StagedChange& change) {
    // Bypasses `stage`, so undoing a change neither adds to nor erases from the change log.
    values[change.key] = change.old_value;
    if (preview(change.key, change.old_value)) return;
    if (change.key == "hd_profile" && live_hd_profile != nullptr) {
        *live_hd_profile = change.old_value;
    } else if (change.key == "aspect" && on_aspect) {
        on_aspect(change.old_value);
    }
}

std::vector<std::string> StagingBindings::render_scales(const MenuItem& item) const {
    // The cap follows the staged profile, not the committed one, so picking another profile
    // changes the scales on offer at once. With a handheld cap of 4, the values 2, 4 and 6 come
    // back as 2 and 4.
    const int cap = handheld ? 4 : enhance::max_hd_scale(staged_or("hd_profile", committed.hd_profile));
    std::vector<std::string> scales;
    for (const std::string& value : item.values) {
        if (std::atoi(value.c_str()) <= cap) scales.push_back(value);
    }
    return scales;
}

std::vector<std::string> StagingBindings::allowed_values(const MenuItem& item) {
    if (item.key == "sound_card") return available_sound_cards(sound_cards);
    if (item.key == "render_scale") return render_scales(item);
    if (item.key == "button_layout") return {kButtonLayouts[0].name, kButtonLayouts[1].name};
    if (item.key == "aspect") {
        const bool hd = staged_or("enhanced", committed.enhanced ? "true" : "false") == "true" &&
                        staged_or("hd_profile", committed.hd_profile) != "native";
        // "widescreen" is left out when the staged look is not HD, unless it was the seeded aspect
        // or is the staged one; the value in use thus stays in its own list.
        if (!hd && seeded_aspect != "widescreen" && staged_or("aspect", "") != "widescreen") {
            std::vector<std::string> kept;
            for (const std::string& value : item.values) {
                if (value != "widescreen") kept.push_back(value);
            }
            return kept;
        }
    }
    return item.values;
}

bool StagingBindings::set_binding(const std::string& key, int slot, const std::string& name) {
    if (starts_with(key, "pad_")) {
        PadBindings pads = pad_bindings();
        // A refused rebind returns before anything is staged.
        const bool accepted = rebind_action(pads, key, name, slot);
        if (accepted) stage_pad(pads);
        return accepted;
    }
    std::vector<NameList> lists;
    // One past the last action marks a key not found; such a key goes to the base class below.
    std::size_t index = kKeyActions.size();
    for (std::size_t i = 0; i < kKeyActions.size(); ++i) {
        lists.push_back(split_binding(get(kKeyActions[i].key)));
        if (key == kKeyActions[i].key) index = i;
    }
    if (index == kKeyActions.size()) return MenuBindings::set_binding(key, slot, name);
    BindingGroup group;
    // Pointers are collected after `lists` is complete, because a growing vector may move its
    // elements and leave earlier pointers dangling.
    for (NameList& list : lists) group.push_back(&list);
    if (!rebind_in_group(group, index, slot, name)) return false;
    for (std::size_t i = 0; i < kKeyActions.size(); ++i) {
        // The rebind receives the whole group and may alter other actions' lists too, so each one
        // is compared and the changed ones are staged.
        const std::string text = join_binding(lists[i]);
        if (text != get(kKeyActions[i].key)) stage(kKeyActions[i].key, text);
    }
    return true;
}

void StagingBindings::clear_alternate(const std::string& key) {
    PadBindings pads = pad_bindings();
    // The qualifier picks the free function; the bare name would find this member. A pad key it
    // turns down ends here, while other keys go to the base class.
    if (presentation::clear_alternate(pads, key)) {
        stage_pad(pads);
    } else if (!starts_with(key, "pad_")) {
        MenuBindings::clear_alternate(key);
    }
}

bool StagingBindings::run_action(const std::string& action) {
    if (action == "reset_pad") {
        if (const ButtonLayout* layout = find_layout(reset_layout)) stage_pad(bindings_of(*layout));
        // True says the action was recognised, even when the buttons already match and nothing is
        // staged.
        return true;
    }
    if (action == "reset_keys") {
        for (const KeyAction& row : kKeyActions) {
            // Compared as joined text, the form held in `values`, so actions already at their
            // defaults add nothing to the log.
            const std::string text = join_binding(default_keys(row.action));
            if (text != get(row.key)) stage(row.key, text);
        }
        return true;
    }
    if (action == "reset_controls") {
        run_action("reset_pad");
        run_action("reset_keys");
        return true;
    }
    return false;
}

ApplyTier classify_staged(const StagingBindings& bindings, const SettingsSession& session,
                          const std::string& key, const std::string& value) {
    StagedPairs pairs;
    // Passes each key's latest staged value, so the keys that decide the HD scale are judged
    // together. The tier is measured against `committed`, not against the old values in the log.
    for (const StagedChange& change : session.changes) pairs.emplace_back(change.key, change.new_value);
    return classify_change_in_set(key, value, bindings.committed, pairs);
}

}  // namespace quorlix::presentation
