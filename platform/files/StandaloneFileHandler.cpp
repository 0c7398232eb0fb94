/*
 * Runs the desktop dialogs and reports their result through callbacks. Saving asks for the path at
 * once on the calling thread and returns an action that copies the file later, while opening puts
 * its dialog on a thread and posts the answer to the shared callback queue. Those threads are kept
 * in dialogs_ under mutex_, and are joined when a later open finds them finished or when the
 * handler is destroyed.
 */
#include "platform/files/StandaloneFileHandler.h"

#include "platform/desktop/QuorvaneFileBrowser.h"

#include "engine/Log.h"
#include "native/CallbackQueue.h"
#include "native/QuorvaneFileBrowser.h"
#include "render/FileContainer.h"

#include <exception>
#include <filesystem>

namespace qv {
namespace {

namespace fs = std::filesystem;

} // namespace

StandaloneFileHandler::~StandaloneFileHandler() {
    // Cancelling comes before joining: a thread whose dialog still waits for the user would
    // otherwise hold up the destructor until the dialog is closed.
    if (auto backend = native::CurrentFileDialogBackend()) backend->CancelAll();
    std::lock_guard lock(mutex_);
    for (Dialog& dialog : dialogs_) {
        if (dialog.thread.joinable()) dialog.thread.join();
    }
}

// Joins the dialog threads that have ended and drops them from the list. It takes mutex_ itself,
// so it must not be called with the lock held.
void StandaloneFileHandler::JoinFinished() {
    std::lock_guard lock(mutex_);
    for (auto it = dialogs_.begin(); it != dialogs_.end();) {
        if (it->finished->load()) {
            // A joinable std::thread must not be destroyed, so the join comes before the erase. It
            // is short, because finished is set in the thread's last step.
            if (it->thread.joinable()) it->thread.join();
            it = dialogs_.erase(it);
        } else {
            ++it;
        }
    }
}

IFileHandler::FileAction StandaloneFileHandler::SaveFile(const std::string& title, const std::string& defaultName,
                                                         const std::string& extension) {
    // BrowseFiles calls back before it returns here, so path is already set on the next line. If
    // it became asynchronous, the action would get the path of the save before.
    BrowseFiles(title, defaultName, DesktopFolder(), extension, [this](const std::string& chosen, const std::string&) { path = chosen; });
    // The action keeps its own copy, so a later save dialog does not redirect an action that has
    // not run yet.
    const std::string destination = path;
    return [destination](const FileContainer& file, Completion onDone) {
        std::error_code ec;
        // The target folder must exist. An empty choice fails here, and so does a bare name such
        // as "a.png", whose parent path is empty.
        if (destination.empty() || !fs::is_directory(fs::path(destination).parent_path(), ec)) {
            onDone(FileHandlerStatus::Failure, "{}");
            return;
        }
        fs::remove(destination, ec);
        if (!fs::copy_file(file.GetFilePath(), destination, fs::copy_options::overwrite_existing, ec)) {
            engine::Log::Warning("StandaloneFileHandler: the file was not saved: " + ec.message());
            onDone(FileHandlerStatus::Failure, "{}");
            return;
        }
        onDone(FileHandlerStatus::Success, "{}");
    };
}

IFileHandler::FileAction StandaloneFileHandler::ShareFile(const std::string&, const std::string&) {
    static const FileAction fails = [](const FileContainer&, Completion onDone) { onDone(FileHandlerStatus::Failure, "{}"); };
    return fails;
}

void StandaloneFileHandler::BrowseFiles(const std::string& title, const std::string& defaultName,
                                        const std::string& defaultDirectory, const std::string& extension,
                                        DialogCallback onDone) {
    std::string chosen;
    // An exception becomes an empty path, so the caller is still answered, with the same message
    // as for an empty choice.
    try {
        chosen = QuorvaneFileBrowser::SaveFile(title, defaultName, defaultDirectory, extension);
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
        chosen.clear();
    }
    onDone(chosen, chosen.empty() ? "Error browsing path." : "Selected valid path.");
}

void StandaloneFileHandler::OpenFile(const std::string& title, const std::string& defaultDirectory,
                                     const std::vector<std::string>& filters, DialogCallback onDone) {
    // Clears out finished threads on each open, so the list does not grow with every dialog shown.
    JoinFinished();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    // Captures no pointer to the handler, so the thread and the answer it posts do not depend on
    // the handler's members. It is mutable because onDone is moved on into the posted callback.
    std::thread thread([title, defaultDirectory, filters, onDone = std::move(onDone), finished]() mutable {
        std::string chosen;
        try {
            chosen = QuorvaneFileBrowser::OpenFile(title, defaultDirectory, filters);
        } catch (const std::exception& e) {
            engine::Log::Error(e.what());
            chosen.clear();
        }
        native::CallbackQueue::Shared().Post([onDone = std::move(onDone), chosen] {
            std::error_code ec;
            const bool found = !chosen.empty() && fs::is_regular_file(chosen, ec);
            // The chosen path is passed on even when no regular file is there; the message tells
            // the two cases apart.
            onDone(chosen, found ? "Found file at path." : "Error finding file path.");
        });
        finished->store(true);
    });
    std::lock_guard lock(mutex_);
    dialogs_.push_back(Dialog{std::move(thread), std::move(finished)});
}

} // namespace qv
