#pragma once
// The local mirror of a cloud-drive file. Reads and writes go to the mirror; closing a stream
// that may have written asks the owning store to push the file to the drive.
#include "host/files/IFileWrapper.h"
#include "host/files/NormalFileHandle.h"

#include <memory>
#include <string>

namespace qv {

class GoogleDriveFileHandle : public IFileHandle {
public:
    GoogleDriveFileHandle(const std::string& mirrorPath, std::shared_ptr<IFileWrapper> store);

    FileTime CreationTime() const override { return local_.CreationTime(); }
    std::string Extension() const override { return local_.Extension(); }
    std::string Name() const override { return local_.Name(); }
    std::string NameWithoutExtension() const override { return local_.NameWithoutExtension(); }
    std::string FullName() const override { return local_.FullName(); }
    std::string InternalPath() const override { return local_.FullName(); }
    FileTime LastWriteTime() const override { return local_.LastWriteTime(); }
    std::int64_t Length() const override { return local_.Length(); }
    bool Exists() const override { return local_.Exists(); }
    bool Internal() const override { return false; }
    bool PreInstalled() const override { return preInstalled_; }
    void SetPreInstalled(bool preInstalled) override { preInstalled_ = preInstalled; }

    // Asks the store to delete the file when the mirror holds it.
    void Delete() override;
    void CopyFile(IFileHandle& destination) override { CopyContents(*this, destination); }
    // Null when the mirror file does not exist, whatever the mode.
    std::unique_ptr<Stream> GetFileStream(FileMode mode) override;
    std::optional<std::string> GetText() override;

    const std::shared_ptr<IFileWrapper>& Store() const { return store_; }

private:
    NormalFileHandle local_;
    std::shared_ptr<IFileWrapper> store_;
    bool preInstalled_ = false;
};

} // namespace qv
