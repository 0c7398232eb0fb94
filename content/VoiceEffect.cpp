/*
 * Fills an effect from separate values; the effects list stays unset here, and only a non-empty
 * echo text is moved in.
 */
#include "content/VoiceEffect.h"

#include <utility>

namespace qv {

VoiceEffect::VoiceEffect(float pitchCents, float bassDb, float trebleDb, float overdriveDb,
                         std::optional<std::string> echoText, float gainDb)
    : pitch(pitchCents), bass(bassDb), treble(trebleDb), overdrive(overdriveDb), gain(gainDb),
      echo(echoText && !echoText->empty() ? std::move(echoText) : std::nullopt) {}

} // namespace qv
