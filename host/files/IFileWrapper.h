#pragma once
// A file store: the place where one kind of user data lives (manuscripts, characters). Stores
// list, find and create files and hand them out as handles.
#include "host/files/IFileHandle.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// Receives the paths a request found or downloaded; called exactly once per request.
using FileListCallback = std::function<void(std::vector<std::string>)>;

class IFileWrapper {
public:
    virtual ~IFileWrapper() = default;

    virtual bool IsRemote() const = 0;
    // filter is a wildcard pattern such as "*.png"; timeout in seconds. An empty callback is allowed.
    virtual void RequestFiles(const std::string& folder, const std::string& filter, float timeout,
                              FileListCallback OnRequestComplete) = 0;
    virtual void DownloadFiles(const std::vector<std::string>& downloadList, float timeout,
                               FileListCallback OnDownloadComplete) = 0;
    virtual void DeleteFile(const std::string& path) = 0;
    // Pushes the local file at path to the remote store.
    virtual void Sync(const std::string& path) = 0;
    virtual std::vector<FileHandlePtr> ListFiles(const std::string& folder, const std::string& filter) = 0;
    virtual FileHandlePtr FindFile(const std::string& folder, const std::string& fileName) = 0;
    // name is relative to the store's root and may hold "/".
    virtual FileHandlePtr CreateFile(const std::string& name) = 0;
    virtual std::optional<std::string> CreateDirectory(const std::string& name) = 0;
    virtual std::optional<std::string> DeleteDirectory(const std::string& name) = 0;
    // Prepare the calling thread for the store's work, and undo that.
    virtual void AttachState() = 0;
    virtual void DetachState() = 0;
};

} // namespace qv
