/*
 * Answers the page's share calls. Once the main view is there, three functions are bound; each
 * creates a promise, returns its JSON text, and settles it at once or when the platform reports
 * back. Share looks a capture up in the stash by its asset id and passes it to the handler that
 * Start found; EndShare deletes the stash entry, and ShareText goes straight to the native
 * sharing.
 */
#include "platform/share/ShareController.h"

#include "platform/android/AndroidNativeSharing.h"

#include "engine/Log.h"
#include "host/startup/CaptureRenderingService.h"
#include "host/startup/JSPromise.h"
#include "host/startup/MainView.h"
#include "render/FileContainer.h"
#include "render/IFileHandler.h"
#include "render/RenderCaptureStorage.h"
#include "viewkit/LogText.h"

#include <memory>

namespace qv {
namespace {

// Fills the answer from the platform's outcome and settles the promise with it.
IFileHandler::Completion Settle(JSPromise promise, engine::Json answer) {
    // The promise and the answer are copied into the callback, which can run after the calling
    // method has returned; mutable lets it fill its own copy of the answer.
    return [promise, answer](FileHandlerStatus status, const std::string& json) mutable {
        answer["status"] = status == FileHandlerStatus::Success ? "success" : "failure";
        // Stored as a string, not as a nested object, so the page has to parse it.
        answer["metadata"] = json;
        if (status == FileHandlerStatus::Success) {
            promise.Resolve(answer);
        } else {
            promise.Reject(answer);
        }
    };
}

std::string Problem(const std::string& message) { return engine::Json{{"status", "error"}, {"message", message}}.dump(); }

} // namespace

void ShareController::Start() { saveHandler = IFileHandler::Current(); }

void ShareController::OnReadyForBindings(std::int64_t, const std::string&, bool) {
    if (!mainView) return;
    mainView->BindFunc("Share", [this](const std::string& assetId) { return Share(assetId); });
    mainView->BindFunc("EndShare", [this](const std::string& assetId) { return EndShare(assetId); });
    mainView->BindFunc("ShareText", [this](const std::string& text) { return ShareText(text); });
}

std::string ShareController::Share(const std::string& assetId) {
    JSPromise promise(mainView ? mainView->GetUIViewWrapper() : nullptr);
    const engine::Json answer = {{"status", "failure"}, {"expression", ""}};
    const IFileHandler::Completion settle = Settle(promise, answer);
    RenderCaptureStorage* storage = CaptureRenderingService::GetCaptureStorage();
    const std::shared_ptr<FileContainer> file = storage ? storage->RetrieveStash(assetId) : nullptr;
    // Missing storage and an unknown id end alike: the promise is already rejected when its text
    // goes back to the page.
    if (!file) {
        engine::Log::Warning("ShareController: nothing is captured as " + viewkit::LogText(assetId, 200));
        settle(FileHandlerStatus::Failure, Problem("Nothing to share"));
        return promise.ToJsonString();
    }
    const std::string assetType = file->GetAssetType();
    engine::Log::Info("Capture Result Extension: " + assetType);
    engine::Log::Info("Capture Result FilePath: " + file->GetFilePath());
    // Cuts off the leading character, so ".mp4" becomes "mp4". The empty check is needed because
    // substr(1) throws on an empty string.
    const std::string extension = assetType.empty() ? std::string() : assetType.substr(1);
    IFileHandler::FileAction action = saveHandler ? saveHandler->ShareFile(file->GetFilePath(), extension) : nullptr;
    if (!action) {
        settle(FileHandlerStatus::Failure, Problem("Sharing is not available on this platform"));
        return promise.ToJsonString();
    }
    action(*file, settle);
    return promise.ToJsonString();
}

std::string ShareController::EndShare(const std::string& assetId) {
    JSPromise promise(mainView ? mainView->GetUIViewWrapper() : nullptr);
    if (RenderCaptureStorage* storage = CaptureRenderingService::GetCaptureStorage()) storage->DeleteStash(assetId);
    // Resolved even when there was nothing to delete, so releasing a capture twice is no error for
    // the page.
    promise.Resolve(engine::Json::object());
    return promise.ToJsonString();
}

std::string ShareController::ShareText(const std::string& text) {
    JSPromise promise(mainView ? mainView->GetUIViewWrapper() : nullptr);
    AndroidNativeSharing::ShareText(text, InvitationSubject, Settle(promise, engine::Json{{"status", "failure"}}));
    return promise.ToJsonString();
}

} // namespace qv
