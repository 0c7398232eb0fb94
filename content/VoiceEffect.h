#pragma once
// An actor's voice effect: five numeric settings and an echo text, or a list of effects of its own
// that replaces them all.
#include <optional>
#include <string>
#include <vector>

namespace qv {

class VoiceEffect {
public:
    VoiceEffect() = default;
    // Note the order: echo before gain. An empty echo text counts as none.
    VoiceEffect(float pitch, float bass, float treble, float overdrive, std::optional<std::string> echo, float gain);

    float pitch = 0.0f;     // cents
    float bass = 0.0f;      // dB
    float treble = 0.0f;    // dB
    float overdrive = 0.0f; // dB
    float gain = 0.0f;      // dB
    // Groups of five words: an effect name and its four arguments.
    std::optional<std::string> echo;
    // Pairs: an effect name, then its arguments as one space-separated text.
    std::optional<std::vector<std::string>> effects;
};

} // namespace qv
