/*
 * Moves a phoneme list between a file handle and the ProtocolBufferHelp codec. Writing encodes the
 * whole list in memory and commits it by closing the stream; reading gathers the bytes in blocks
 * under a size limit before decoding them. Both directions use one scope guard, so the stream is
 * also closed when an exception leaves the function.
 */
#include "contentfile/PhonemeFile.h"

#include "contentfile/ProtocolBufferHelp.h"
#include "host/files/FileStream.h"
#include "host/files/IFileHandle.h"

#include <cstdint>
#include <string>

namespace qv {

namespace {

// Closes the stream on every way out; a failed write is discarded so the old content stays.
struct StreamCloser {
    // A reference to the caller's pointer, so resetting that pointer disarms the guard.
    std::unique_ptr<Stream>& stream;
    bool ok = false;
    ~StreamCloser() {
        if (!stream) return;
        if (!ok) stream->Discard();
        // Destructors are noexcept by default, so an exception escaping from Close here would end
        // the program.
        try {
            stream->Close();
        } catch (...) {
        }
    }
};

} // namespace

void PhonemeFile::SerializePhonemes(IFileHandle& path, const std::vector<PhonemeContainer>& phonemes) {
    std::unique_ptr<Stream> stream = path.GetFileStream(FileMode::Create);
    if (!stream) throw IOException("Unable to open the phoneme file for writing");
    const std::vector<std::uint8_t> bytes = ProtocolBufferHelp::SerializePhonemes(phonemes);
    {
        StreamCloser closer{stream};
        stream->Write(bytes);
        closer.ok = true;
        stream->Close();  // commits; a failure here propagates
        // With the pointer null, the guard returns at once and does not close the stream a second
        // time.
        stream.reset();
    }
}

std::optional<std::vector<PhonemeContainer>> PhonemeFile::DeserializePhonemes(IFileHandle& path) {
    std::unique_ptr<Stream> stream = path.GetFileStream(FileMode::Open);
    if (!stream) throw IOException("Unable to open the phoneme file for reading");
    // Starts with ok set, as a stream opened for reading has no pending content to discard.
    StreamCloser closer{stream, true};
    auto tooLarge = [] {
        return IOException("The phoneme file is larger than " + std::to_string(MaxFileBytes) + " bytes");
    };
    if (stream->Length() > static_cast<std::int64_t>(MaxFileBytes)) throw tooLarge();
    std::vector<std::uint8_t> bytes;
    std::uint8_t block[4096];
    for (;;) {
        const std::size_t n = stream->Read(std::span<std::uint8_t>(block, sizeof block));
        if (n == 0) break;
        if (bytes.size() + n > MaxFileBytes) throw tooLarge();  // a file that grows while read
        bytes.insert(bytes.end(), block, block + n);
    }
    return ProtocolBufferHelp::DeserializePhonemes(bytes);
}

} // namespace qv
