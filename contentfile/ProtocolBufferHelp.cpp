/*
 * Wraps phoneme lists in a PhonemeList message and leaves the encoding to QuorvaneAOTSerializer.
 * The stream overload builds the bytes first and then writes them in one call.
 */
#include "contentfile/ProtocolBufferHelp.h"

#include <ios>

#include "contentfile/QuorvaneAOTSerializer.h"

namespace qv {

std::vector<std::uint8_t> ProtocolBufferHelp::SerializePhonemes(const std::vector<PhonemeContainer>& phonemes) {
    // The bare list encodes exactly as a PhonemeList holding it.
    PhonemeList list;
    list.Phonemes = phonemes;
    return QuorvaneAOTSerializer::Serialize(list);
}

void ProtocolBufferHelp::SerializePhonemes(std::ostream& out, const std::vector<PhonemeContainer>& phonemes) {
    const auto bytes = SerializePhonemes(phonemes);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // This tests the stream's state, so a stream that had already failed on entry throws too, even
    // for an empty list.
    if (!out) throw std::ios_base::failure("phoneme list could not be written");
}

std::optional<std::vector<PhonemeContainer>> ProtocolBufferHelp::DeserializePhonemes(
    std::span<const std::uint8_t> bytes) {
    return QuorvaneAOTSerializer::Deserialize<PhonemeList>(bytes).Phonemes;
}

} // namespace qv
