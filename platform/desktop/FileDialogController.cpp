/*
 * Connects the native dialog library to the browser page. Awake builds a PageFileDialogs, gives it
 * callbacks that raise page events and publish saved files, and installs it as the library's
 * backend. OnReadyForBindings exposes the function through which the page's replies reach that
 * same object, and OnDestroy withdraws the backend and ends the dialogs still open.
 */
#include "platform/desktop/FileDialogController.h"

#include "platform/desktop/PageFileDialogs.h"

#include "engine/Guid.h"
#include "engine/Log.h"
#include "engine/Ref.h"
#include "host/files/FilePaths.h"
#include "host/files/IFileHandle.h"
#include "host/startup/CaptureRenderingService.h"
#include "host/startup/MainView.h"
#include "native/CallbackQueue.h"
#include "native/QuorvaneFileBrowser.h"
#include "render/FileContainer.h"
#include "render/RenderCaptureStorage.h"

#include <filesystem>
#include <stdexcept>
#include <string>

namespace qv {

void FileDialogController::Awake() {
    const std::string folder = (std::filesystem::path(FilePaths::TemporaryCachePath()) / "FileDialogs").string();
    dialogs_ = std::make_shared<PageFileDialogs>(
        folder, [](std::function<bool()> call) { native::CallbackQueue::Shared().PostHeld(std::move(call)); },
        PageFileDialogs::Limits{});
    // The event callback can outlive this controller, so it goes through a Ref and checks it on
    // each call; false reports that no page took the event.
    engine::Ref<FileDialogController> self(this);
    dialogs_->SetPage(
        [self](const std::string& name, const std::string& json) {
            FileDialogController* controller = self.Get();
            if (!controller || !controller->mainView || !controller->mainView->GetView()) return false;
            controller->mainView->TriggerEvent(name, json);
            return true;
        },
        [](const std::string& path) -> std::optional<std::string> {
            RenderCaptureStorage* storage = CaptureRenderingService::GetCaptureStorage();
            if (!storage) return std::nullopt;
            // A fresh id per file keeps two saves of the same name apart in the storage and in the
            // address.
            const std::string id = engine::Guid::NewGuid().ToString('N');
            auto container = std::make_shared<FileContainer>();
            container->SetFilePath(path);
            container->SetName(std::filesystem::path(path).filename().string());
            container->SetRecordingComplete(true);
            storage->StashUntilDelivered(id, container);
            return "PreviewCapture/" + id + IFileHandle::ExtensionOf(path);
        });
    // Installed after SetPage, so the first dialog already finds its page callbacks.
    native::SetFileDialogBackend(dialogs_);
}

void FileDialogController::OnDestroy() {
    // A backend that someone else installed in the meantime stays in place.
    if (native::CurrentFileDialogBackend() == dialogs_) native::SetFileDialogBackend(nullptr);
    if (dialogs_) dialogs_->CancelAll();
}

void FileDialogController::OnReadyForBindings(std::int64_t, const std::string&, bool) {
    // A new page shows none of the old page's pickers: their dialogs end.
    if (dialogs_) dialogs_->CancelWaiting();
    if (!mainView) return;
    mainView->BindFunc("FileDialogAnswer", [this](const std::string& json) -> std::string {
        // With exceptions off, malformed JSON yields a value that is not an object, which Answer
        // refuses.
        const engine::Json message = engine::Json::parse(json, nullptr, false);
        // A refused answer is the page's to show, not a fault of the program.
        try {
            dialogs_->Answer(message);
        } catch (const std::invalid_argument& e) {
            return engine::Json{{"error", e.what()}}.dump();
        }
        return std::string("{}");
    });
}

} // namespace qv
