#pragma once
// Phoneme files through the file abstraction: the codec of ProtocolBufferHelp on a file handle.
#include "contentfile/PhonemeContainer.h"

#include <optional>
#include <vector>

namespace qv {

class IFileHandle;

class PhonemeFile {
public:
    // Replaces the file's content with the list (an empty list leaves an empty file). The new
    // content is committed only when complete, so a failed write keeps the old file. Throws
    // IOException when the file cannot be opened or written.
    static void SerializePhonemes(IFileHandle& path, const std::vector<PhonemeContainer>& phonemes);
    // None when the file holds no phoneme record. Throws IOException when it cannot be opened or
    // read, SerializationError when its bytes do not decode.
    static std::optional<std::vector<PhonemeContainer>> DeserializePhonemes(IFileHandle& path);
};

} // namespace qv
