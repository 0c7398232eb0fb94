/*
 * Turns progress reports and cancel calls into state changes of one download; the bytes themselves
 * never pass through here.
 */
#include "platform/iosdownload/NativeRequest.h"

#include "platform/iosdownload/DownloadWrappers.h"

namespace qv {

NativeRequest::NativeRequest(std::string sourceURL, std::string destinationURL, std::string id, std::uint32_t checksum,
                             ContentDownloadType contentType, bool backgroundEnabled, bool reconciled) {
    SourceURL = std::move(sourceURL);
    DestinationURL = std::move(destinationURL);
    ID = std::move(id);
    Checksum = checksum;
    ContentType = contentType;
    BackgroundEnabled = backgroundEnabled;
    ReconciledRequest = reconciled;
}

void NativeRequest::SetProgressExternal(float progress) {
    // A report that arrives late must not bring a cancelled request back to Downloading.
    if (RequestCancelled) return;
    // With reports of 0.1 and then 0.2, the first changes the state and activates the request, the
    // second only moves the progress.
    if (!isDownloadingData) {
        isDownloadingData = true;
        ChangeState(ContentState::Downloading);
        Activate();
    }
    downloadProgress = progress;
    if (OnProgress) OnProgress(GetFormattedState());
}

void NativeRequest::CancelDownload() {
    if (!IsActive || RequestCancelled) {
        ChangeState(ContentState::Cancelled);
    } else {
        DownloadWrappers::CancelDownload(ID);
    }
    // Set last, because the test above needs the old value.
    RequestCancelled = true;
}

engine::Routine NativeRequest::Execute(std::function<void()>) { co_await engine::NextFrame{}; }

} // namespace qv
