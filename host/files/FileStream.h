#pragma once
// Byte streams handed out by file handles, and the local file stream under them.
//
// A local stream opened in Create or Truncate mode writes into a temporary file beside its target
// and renames it over the target when it is closed, so a failed or abandoned write leaves the
// previous content in place. Until Close the target is untouched.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <stdexcept>
#include <string>

namespace qv {

// The platform's file modes; callers use Open and Create.
enum class FileMode { CreateNew = 1, Create = 2, Open = 3, OpenOrCreate = 4, Truncate = 5, Append = 6 };
enum class SeekOrigin { Begin, Current, End };

const char* FileModeName(FileMode mode);

class IOException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class NotSupportedException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Stream {
public:
    virtual ~Stream() = default;

    virtual bool CanRead() const = 0;
    virtual bool CanSeek() const = 0;
    virtual bool CanWrite() const = 0;
    virtual std::int64_t Length() = 0;
    virtual std::int64_t Position() = 0;
    virtual void SetPosition(std::int64_t position) = 0;

    // Reads up to count bytes into buffer[offset...]; returns how many arrived (0 at the end).
    // offset + count beyond the buffer throws std::out_of_range.
    virtual std::size_t Read(std::span<std::uint8_t> buffer, std::size_t offset, std::size_t count) = 0;
    virtual void Write(std::span<const std::uint8_t> buffer, std::size_t offset, std::size_t count) = 0;
    virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;
    virtual void SetLength(std::int64_t length) = 0;
    virtual void Flush() = 0;
    // Idempotent. Failures to finish a pending write throw, after the stream has been released.
    virtual void Close() = 0;
    // Drops what was written and not yet committed; the following Close keeps the old content.
    virtual void Discard() {}

    // Whole-buffer shorthands.
    std::size_t Read(std::span<std::uint8_t> buffer) { return Read(buffer, 0, buffer.size()); }
    void Write(std::span<const std::uint8_t> buffer) { Write(buffer, 0, buffer.size()); }
    void Write(const std::string& bytes);

protected:
    static void CheckRange(std::size_t size, std::size_t offset, std::size_t count);
};

// A stream on a local file. Open asks for read and write access and falls back to reading only
// when the file may not be written; Append only writes. Throws IOException when the file cannot
// be opened as the mode asks.
class FileStream final : public Stream {
public:
    FileStream(const std::string& path, FileMode mode);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    const std::string& Path() const { return path_; }
    FileMode Mode() const { return mode_; }
    // A write failed or was discarded: Close keeps the previous content (where the mode replaces it).
    bool Failed() const { return failed_; }

    bool CanRead() const override { return file_ && canRead_; }
    bool CanSeek() const override { return file_ && mode_ != FileMode::Append; }
    bool CanWrite() const override { return file_ && canWrite_; }
    std::int64_t Length() override;
    std::int64_t Position() override;
    void SetPosition(std::int64_t position) override;
    std::size_t Read(std::span<std::uint8_t> buffer, std::size_t offset, std::size_t count) override;
    void Write(std::span<const std::uint8_t> buffer, std::size_t offset, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    void SetLength(std::int64_t length) override;
    void Flush() override;
    void Close() override;
    void Discard() override;

    using Stream::Read;
    using Stream::Write;

private:
    std::FILE* Require(const char* what) const;
    void Fail(const std::string& what);
    void SwitchTo(bool writing);
    void DropStaging();

    std::string path_;
    std::string stagingPath_;  // non-empty while a replacing write is pending
    FileMode mode_;
    std::FILE* file_ = nullptr;
    bool canRead_ = false;
    bool canWrite_ = false;
    bool writing_ = false;  // direction of the last operation, for stdio's switch rules
    bool failed_ = false;   // a write failed: the pending content is not committed
};

} // namespace qv
