#include "presentation/audio/sound_cards.h"

namespace quorlix::presentation {

const SoundCard* find_sound_card(std::string_view name) {
    for (const SoundCard& card : kSoundCards) {
        if (name == card.name) return &card;
    }
    return nullptr;
}

}  // namespace quorlix::presentation
