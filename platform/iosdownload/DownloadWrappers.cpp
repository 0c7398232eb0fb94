/*
 * Passes session and task commands on to one registered native layer, kept in a pointer private to
 * the code here. Callers such as NativeRequest and iOSDownloadAPI need no test of their own, since
 * the pointer is checked on each call.
 */
#include "platform/iosdownload/DownloadWrappers.h"

namespace qv {
namespace {
INativeDownloadLayer* gLayer = nullptr;
}

void DownloadWrappers::SetNativeLayer(INativeDownloadLayer* layer) { gLayer = layer; }
INativeDownloadLayer* DownloadWrappers::NativeLayer() { return gLayer; }

void DownloadWrappers::CreateDownloadSession(const std::string& sessionID, int maxDownloads, bool setAllowCellular) {
    if (gLayer) gLayer->CreateDownloadSession(sessionID, maxDownloads, setAllowCellular);
}

bool DownloadWrappers::CreateDownloadTask(const std::string& id, const std::string& sourceURL, const std::string& destinationURL,
                                          const std::string& contentType, std::uint32_t checksum) {
    // False stands for a missing layer as well as for a task the layer turned down.
    return gLayer && gLayer->CreateDownloadTask(id, sourceURL, destinationURL, contentType, checksum);
}

void DownloadWrappers::CancelDownload(const std::string& id) {
    if (gLayer) gLayer->CancelDownload(id);
}

void DownloadWrappers::PauseDownload(const std::string& id) {
    if (gLayer) gLayer->PauseDownload(id);
}

void DownloadWrappers::CheckTimeout(const std::string& sessionID) {
    if (gLayer) gLayer->CheckTimeout(sessionID);
}

void DownloadWrappers::TerminateSession(const std::string& sessionID) {
    if (gLayer) gLayer->TerminateSession(sessionID);
}

void DownloadWrappers::TerminateSessions() {
    if (gLayer) gLayer->TerminateSessions();
}

void DownloadWrappers::InvalidateSession(const std::string& sessionID) {
    if (gLayer) gLayer->InvalidateSession(sessionID);
}

// iOSDownloadAPI sets IsReconciling only on true, so without a layer it does not wait for a report
// that cannot come.
bool DownloadWrappers::RequestReconcile(const std::string& sessionID) { return gLayer && gLayer->RequestReconcile(sessionID); }

void DownloadWrappers::AcceptReconcile(const std::string& sessionID) {
    if (gLayer) gLayer->AcceptReconcile(sessionID);
}

} // namespace qv
