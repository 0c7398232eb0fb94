#pragma once
// A file on local storage.
#include "host/files/IFileHandle.h"

#include <filesystem>
#include <string>

namespace qv {

class NormalFileHandle : public IFileHandle {
public:
    // The path is made absolute against the working folder.
    explicit NormalFileHandle(const std::filesystem::path& path);

    FileTime CreationTime() const override;
    std::string Extension() const override;
    std::string Name() const override;
    std::string NameWithoutExtension() const override;
    std::string FullName() const override { return path_.string(); }
    std::string InternalPath() const override { return path_.string(); }
    FileTime LastWriteTime() const override;
    std::int64_t Length() const override;  // 0 when missing
    bool Exists() const override;
    bool Internal() const override { return false; }
    bool PreInstalled() const override { return preInstalled_; }
    void SetPreInstalled(bool preInstalled) override { preInstalled_ = preInstalled; }

    void Delete() override;
    void CopyFile(IFileHandle& destination) override { CopyContents(*this, destination); }
    std::unique_ptr<Stream> GetFileStream(FileMode mode) override;
    std::optional<std::string> GetText() override;

    // The local file-system times of a path; the zero time when it cannot be read.
    static FileTime CreationTimeOf(const std::filesystem::path& path);
    static FileTime LastWriteTimeOf(const std::filesystem::path& path);

private:
    std::filesystem::path path_;
    bool preInstalled_ = false;
};

} // namespace qv
