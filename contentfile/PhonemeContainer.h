#pragma once
// A timed phoneme of a dialogue line.
#include <optional>
#include <string>

namespace qv {

struct PhonemeContainer {
    float Start = 0.0f;  // seconds from the start of the line's audio
    float End = 0.0f;    // seconds
    std::optional<std::string> Phoneme;

    bool operator==(const PhonemeContainer&) const = default;
};

} // namespace qv
