/*
 * Opens a packed asset as a plain file under the packed-assets root and hands out its bytes front
 * to back. The constructor takes the length once; Read and Seek then advance position_ along with
 * the C file's own offset, and Skip is the forward step beneath Seek. A null file_ stands for both
 * a refused mode and a closed stream: Read then gives 0 bytes and Seek leaves the position as it
 * is.
 */
#include "host/files/InternalFileStream.h"

#include "engine/Log.h"
#include "host/files/IFileHandle.h"
#include "host/files/InternalFileHandle.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace qv {

InternalFileStream::InternalFileStream(const std::string& path, FileMode mode) {
    if (mode != FileMode::Open) {
        engine::Log::Error("Trying to write to internal asset path!, dont!");
        return;
    }
    if (!IsSafeRelativePath(path)) throw IOException("Not a packed-asset path: " + path);
    const std::string full = InternalFileHandle::PackedAssetsRoot() + "/" + path;
    file_ = std::fopen(full.c_str(), "rb");
    if (!file_) throw IOException("Unable to open packed asset " + path + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(::fileno(file_), &st) != 0 || !S_ISREG(st.st_mode)) {
        // The destructor does not run for a constructor that throws, so the file has to be closed
        // by hand here.
        std::fclose(file_);
        file_ = nullptr;
        throw IOException("Not a packed asset file: " + path);
    }
    length_ = st.st_size;
    engine::Log::Debug("Opened Internal File: " + path);
}

InternalFileStream::~InternalFileStream() {
    if (file_) std::fclose(file_);
}

void InternalFileStream::SetPosition(std::int64_t) {
    throw NotSupportedException("The position of a packed asset cannot be set");
}

std::size_t InternalFileStream::Read(std::span<std::uint8_t> buffer, std::size_t offset, std::size_t count) {
    CheckRange(buffer.size(), offset, count);
    if (!file_) return 0;
    std::size_t delivered = 0;
    while (delivered < count) {
        const std::size_t chunk = std::min(READ_BUFFER_SIZE, count - delivered);
        const std::size_t n = std::fread(buffer.data() + offset + delivered, 1, chunk, file_);
        // A short fread is followed by another until one gives 0 bytes, so end of file and a read
        // error both end the loop with the bytes delivered so far.
        if (n == 0) break;
        delivered += n;
    }
    position_ += static_cast<std::int64_t>(delivered);
    return delivered;
}

std::int64_t InternalFileStream::Skip(std::int64_t count) {
    if (count <= 0) return 0;
    // The step is cut to the bytes left: at position 90 of 100, a count of 50 moves 10. fseeko
    // alone would go past the end without failing.
    const std::int64_t skipped = std::min(count, std::max<std::int64_t>(length_ - position_, 0));
    if (skipped > 0 && ::fseeko(file_, skipped, SEEK_CUR) != 0) return 0;
    return skipped;
}

std::int64_t InternalFileStream::Seek(std::int64_t offset, SeekOrigin origin) {
    if (!file_) return position_;
    switch (origin) {
    // Skip gives 0 for a negative step, so a seek from 90 back to 40 stays at 90.
    case SeekOrigin::Begin: position_ += Skip(offset - position_); break;
    case SeekOrigin::Current: position_ += Skip(offset); break;
    case SeekOrigin::End: throw NotSupportedException("A packed asset cannot seek from its end");
    }
    return position_;
}

void InternalFileStream::Write(std::span<const std::uint8_t>, std::size_t, std::size_t) {
    throw NotSupportedException("Packed assets are read-only");
}

void InternalFileStream::SetLength(std::int64_t) { throw NotSupportedException("Packed assets are read-only"); }

void InternalFileStream::Flush() { throw NotSupportedException("Packed assets are read-only"); }

void InternalFileStream::Close() {
    if (!file_) return;
    if (std::fclose(file_) != 0) engine::Log::Error(std::string("Unable to close internal file: ") + std::strerror(errno));
    file_ = nullptr;
}

} // namespace qv
