#pragma once
// A stream on a cloud-drive mirror file: every operation goes to the local file stream, and a
// stream opened in any mode but Open, once closed, has its store push the file to the drive.
#include "host/files/FileStream.h"
#include "host/files/IFileWrapper.h"

#include <memory>
#include <string>

namespace qv {

class GoogleDriveFileStream final : public Stream {
public:
    // Throws IOException when the mirror file cannot be opened in the mode.
    GoogleDriveFileStream(const std::string& mirrorPath, FileMode mode, std::shared_ptr<IFileWrapper> store);

    bool CanRead() const override { return inner_->CanRead(); }
    bool CanSeek() const override { return inner_->CanSeek(); }
    bool CanWrite() const override { return inner_->CanWrite(); }
    std::int64_t Length() override { return inner_->Length(); }
    std::int64_t Position() override { return inner_->Position(); }
    void SetPosition(std::int64_t position) override { inner_->SetPosition(position); }
    std::size_t Read(std::span<std::uint8_t> buffer, std::size_t offset, std::size_t count) override {
        return inner_->Read(buffer, offset, count);
    }
    void Write(std::span<const std::uint8_t> buffer, std::size_t offset, std::size_t count) override {
        inner_->Write(buffer, offset, count);
    }
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override { return inner_->Seek(offset, origin); }
    void SetLength(std::int64_t length) override { inner_->SetLength(length); }
    void Flush() override { inner_->Flush(); }
    // Closes the mirror file, then syncs; a mirror write that failed is not synced.
    void Close() override;
    void Discard() override;

    using Stream::Read;
    using Stream::Write;

private:
    std::string path_;
    FileMode mode_;
    std::shared_ptr<IFileWrapper> store_;
    std::unique_ptr<FileStream> inner_;
    bool closed_ = false;
    bool discarded_ = false;
};

} // namespace qv
