/*
 * Feeds a native Ogg decoder from one of two inputs behind the same four calls. The file provider
 * passes on its path and leaves the reading to the native side. The stream provider pushes the
 * bytes itself, a first block in Initialize and another with each Generate, so the calls must come
 * in that order; Read keeps count of what is left.
 */
#include "render/audio/AudioDataProvider.h"

#include "engine/Log.h"
#include "native/QuorvaneLibVorbis.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace qv {

FileStreamProvider::FileStreamProvider(std::string filePath) : filePath_(std::move(filePath)) {}

bool FileStreamProvider::Initialize(void* instance) {
    std::error_code error;
    // The error_code overload makes a failed check count as a missing file instead of throwing.
    if (!std::filesystem::exists(filePath_, error)) return false;
    return native::InitializeFileDecoder(instance, filePath_.c_str()) != 0;
}

bool FileStreamProvider::Generate(void* instance, int) { return native::GenerateFileSampleData(instance) != 0; }

bool FileStreamProvider::SetPosition(void* instance, int position) {
    return native::SetFilePosition(instance, filePath_.c_str(), position) != 0;
}

void FileStreamProvider::Destroy(void* instance) { native::DestroyFileDecoder(instance); }

MemoryStreamProvider::MemoryStreamProvider(std::unique_ptr<std::istream> stream, int length)
    : stream_(std::move(stream)), bytesLeftToRead_(std::max(0, length)) {}

std::string MemoryStreamProvider::Read(int count) {
    // With a length of 10000, Read(8192) leaves 1808, a following Read(4096) returns those 1808,
    // and later reads return nothing.
    const int wanted = std::clamp(count, 0, bytesLeftToRead_);
    std::string bytes(static_cast<std::size_t>(wanted), '\0');
    if (wanted > 0) {
        stream_->read(bytes.data(), wanted);
        // A stream that ends early delivers less than asked for; the cut keeps the zero padding
        // from being decoded as Ogg data.
        bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, stream_->gcount())));
    }
    // Whatever follows the Ogg data in the stream is never read.
    bytesLeftToRead_ -= static_cast<int>(bytes.size());
    return bytes;
}

bool MemoryStreamProvider::Initialize(void* instance) {
    if (!stream_) return false;
    const std::string bytes = Read(INITIAL_READ_SIZE);
    if (bytes.size() < static_cast<std::size_t>(INITIAL_READ_SIZE)) {
        engine::Log::Error("Malformed ogg stream!");
        return false;
    }
    return native::InitializeStreamDecoder(instance, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                           static_cast<std::int32_t>(bytes.size())) != 0;
}

bool MemoryStreamProvider::Generate(void* instance, int bufferSize) {
    if (!stream_) return true;
    const std::string bytes = Read(bufferSize);
    // An empty block is passed on too: the native result, not the byte count, decides when the end
    // is reached.
    return native::GenerateStreamedSampleData(instance, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                              static_cast<std::int32_t>(bytes.size())) != 0;
}

bool MemoryStreamProvider::SetPosition(void*, int) { return false; }

void MemoryStreamProvider::Destroy(void* instance) { native::DestroyStreamDecoder(instance); }

} // namespace qv
