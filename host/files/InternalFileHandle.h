#pragma once
// A file packed read-only with the application, named by its path relative to the packed-assets
// root and found through the packed-asset index. On Linux the packed assets are a folder shipped
// with the program.
#include "host/files/CachedAssetsPath.h"
#include "host/files/IFileHandle.h"

#include <memory>
#include <string>

namespace qv {

class InternalFileHandle : public IFileHandle {
public:
    inline static const std::string PARENT_PATH;
    inline static const std::string ASSETS_INDEX_FILE = "Index/assetsIndex.json";

    explicit InternalFileHandle(std::string path);

    FileTime CreationTime() const override { return {}; }
    std::string Extension() const override { return extension_; }
    std::string Name() const override { return name_; }
    std::string NameWithoutExtension() const override { return nameWithoutExtension_; }
    std::string FullName() const override;
    std::string InternalPath() const override { return path_; }
    FileTime LastWriteTime() const override { return {}; }
    std::int64_t Length() const override { return 0; }
    bool Exists() const override;
    bool Internal() const override { return true; }
    bool PreInstalled() const override { return preInstalled_; }
    void SetPreInstalled(bool preInstalled) override { preInstalled_ = preInstalled; }

    void Delete() override {}
    void CopyFile(IFileHandle& destination) override { CopyContents(*this, destination); }
    std::unique_ptr<Stream> GetFileStream(FileMode mode) override;
    std::optional<std::string> GetText() override;

    // The packed-assets folder: QV_PACKED_ASSETS when the build defines it, else "assets".
    // Setting it drops the class's own index, which is rebuilt from the new root at next use.
    static void SetPackedAssetsRoot(std::string root);
    static std::string PackedAssetsRoot();
    // The class's own copy of the index, built from ASSETS_INDEX_FILE at first use; an index
    // that cannot be read is logged and counts as empty.
    static std::shared_ptr<const CachedAssetsPath> CachedInternalAssetsPaths();

private:
    std::string path_;
    std::string extension_;
    std::string name_;
    std::string nameWithoutExtension_;
    bool preInstalled_ = true;
};

} // namespace qv
