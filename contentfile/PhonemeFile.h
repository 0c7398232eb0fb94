#pragma once
// Phoneme files through the file abstraction: the codec of ProtocolBufferHelp on a file handle.
#include "contentfile/PhonemeContainer.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace qv {

class IFileHandle;

class PhonemeFile {
public:
    // Files larger than this are refused before they are read: a line of ten minutes takes about
    // 100 KB, and every record of two bytes decodes to a few dozen.
    static constexpr std::size_t MaxFileBytes = 4 * 1024 * 1024;

    // Replaces the file's content with the list (an empty list leaves an empty file). The new
    // content is committed only when complete, so a failed write keeps the old file. Throws
    // IOException when the file cannot be opened or written.
    static void SerializePhonemes(IFileHandle& path, const std::vector<PhonemeContainer>& phonemes);
    // None when the file holds no phoneme record. Throws IOException when it cannot be opened or
    // read or is larger than MaxFileBytes, SerializationError when its bytes do not decode.
    static std::optional<std::vector<PhonemeContainer>> DeserializePhonemes(IFileHandle& path);
};

} // namespace qv
