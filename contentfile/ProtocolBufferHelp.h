#pragma once
// Codec of phoneme files: one PhonemeList message, nothing before or after it.
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <vector>

#include "contentfile/PhonemeContainer.h"
#include "contentfile/SerializationError.h"

namespace qv {

class ProtocolBufferHelp {
public:
    // The list's bytes; an empty list gives no bytes.
    static std::vector<std::uint8_t> SerializePhonemes(const std::vector<PhonemeContainer>& phonemes);
    // Throws std::ios_base::failure when the stream cannot take the bytes.
    static void SerializePhonemes(std::ostream& out, const std::vector<PhonemeContainer>& phonemes);
    // None when the bytes hold no phoneme record; SerializationError for bytes that do not decode.
    static std::optional<std::vector<PhonemeContainer>> DeserializePhonemes(std::span<const std::uint8_t> bytes);
};

} // namespace qv
