#pragma once
// The file store on local storage: a folder. Every name from a caller is checked before it is
// joined to the root (relative, no "." or ".." part; a file name is one part), and the joined
// path must stay inside the root once links are resolved. Refused names are logged and give the
// operation's empty result; CreateFile, which has none, throws std::invalid_argument.
#include "host/files/IFileWrapper.h"

#include <filesystem>
#include <optional>
#include <string>

namespace qv {

class NormalFileWrapper : public IFileWrapper {
public:
    explicit NormalFileWrapper(std::string rootPath);

    const std::string& RootPath() const { return rootPath; }

    bool IsRemote() const override { return false; }
    // Local files need no fetching: the callback runs at once with an empty list.
    void RequestFiles(const std::string& folder, const std::string& filter, float timeout,
                      FileListCallback OnRequestComplete) override;
    void DownloadFiles(const std::vector<std::string>& downloadList, float timeout,
                       FileListCallback OnDownloadComplete) override;
    // path is a full path (a handle's FullName); only files inside the root are deleted.
    void DeleteFile(const std::string& path) override;
    void Sync(const std::string& path) override;
    // Files directly in the folder whose names match, ordered by name.
    std::vector<FileHandlePtr> ListFiles(const std::string& folder, const std::string& filter) override;
    FileHandlePtr FindFile(const std::string& folder, const std::string& fileName) override;
    // Nothing is created on disk until a stream is opened on the handle.
    FileHandlePtr CreateFile(const std::string& name) override;
    std::optional<std::string> CreateDirectory(const std::string& name) override;
    // The folder and everything in it; never the root itself.
    std::optional<std::string> DeleteDirectory(const std::string& name) override;
    void AttachState() override;
    void DetachState() override;

    // "*" any run of characters, "?" one character; everything else literal and case-sensitive.
    static bool MatchesWildcard(std::string_view name, std::string_view pattern);

private:
    // root joined with relative ("" is the root); none when the name is refused or the result
    // leaves the root.
    std::optional<std::filesystem::path> Resolve(const std::string& relative, const char* operation) const;
    bool IsInsideRoot(const std::filesystem::path& path) const;

    std::string rootPath;
};

} // namespace qv
