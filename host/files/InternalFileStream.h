#pragma once
// The read-only stream of a packed asset. It keeps the phone's asset-stream contract: it only
// moves forward (a seek to an earlier point leaves the position), cannot seek from the end, and
// opened in any mode but Open it logs the misuse and reads nothing.
#include "host/files/FileStream.h"

#include <cstdio>
#include <string>

namespace qv {

class InternalFileStream final : public Stream {
public:
    static constexpr std::size_t READ_BUFFER_SIZE = 8192;

    // path is relative to the packed-assets root; a path with an absolute or ".." part, or an
    // asset that does not exist, throws IOException.
    InternalFileStream(const std::string& path, FileMode mode);
    ~InternalFileStream() override;
    InternalFileStream(const InternalFileStream&) = delete;
    InternalFileStream& operator=(const InternalFileStream&) = delete;

    bool CanRead() const override { return true; }
    bool CanSeek() const override { return true; }
    bool CanWrite() const override { return false; }
    std::int64_t Length() override { return length_; }
    std::int64_t Position() override { return position_; }
    void SetPosition(std::int64_t position) override;
    std::size_t Read(std::span<std::uint8_t> buffer, std::size_t offset, std::size_t count) override;
    void Write(std::span<const std::uint8_t> buffer, std::size_t offset, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    void SetLength(std::int64_t length) override;
    void Flush() override;
    void Close() override;

    using Stream::Read;
    using Stream::Write;

private:
    std::int64_t Skip(std::int64_t count);

    std::FILE* file_ = nullptr;
    std::int64_t length_ = 0;
    std::int64_t position_ = 0;
};

} // namespace qv
