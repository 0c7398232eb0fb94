#pragma once
// The desktop's file handler: the desktop open and save dialogs. Saving copies the file to the
// chosen path; sharing is not offered on the desktop and always fails. The open dialog waits for
// the user on a thread of its own and answers on the main thread.
#include "render/IFileHandler.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qv {

class StandaloneFileHandler : public IFileHandler {
public:
    StandaloneFileHandler() = default;
    // Ends the open dialogs that still wait and joins their threads.
    ~StandaloneFileHandler() override;
    StandaloneFileHandler(const StandaloneFileHandler&) = delete;
    StandaloneFileHandler& operator=(const StandaloneFileHandler&) = delete;

    std::string FilePath() const override { return path; }
    FileAction SaveFile(const std::string& title, const std::string& defaultName, const std::string& extension) override;
    FileAction ShareFile(const std::string& path, const std::string& extension) override;
    void BrowseFiles(const std::string& title, const std::string& defaultName, const std::string& defaultDirectory,
                     const std::string& extension, DialogCallback onDone) override;
    void OpenFile(const std::string& title, const std::string& defaultDirectory, const std::vector<std::string>& filters,
                  DialogCallback onDone) override;

private:
    struct Dialog {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    void JoinFinished();

    // The path chosen in the last save dialog.
    std::string path;
    std::mutex mutex_;
    std::vector<Dialog> dialogs_;
};

} // namespace qv
