#pragma once
// The entry points of the native background download layer. Without a layer (every system but
// the phone's) each call returns at once and the two queries answer false.
#include "platform/iosdownload/INativeDownloadLayer.h"

#include <cstdint>
#include <string>

namespace qv {

class DownloadWrappers {
public:
    // The layer stays the caller's; none withdraws it. Main thread only.
    static void SetNativeLayer(INativeDownloadLayer* layer);
    static INativeDownloadLayer* NativeLayer();

    static void CreateDownloadSession(const std::string& sessionID, int maxDownloads, bool setAllowCellular);
    static bool CreateDownloadTask(const std::string& id, const std::string& sourceURL, const std::string& destinationURL,
                                   const std::string& contentType, std::uint32_t checksum);
    static void CancelDownload(const std::string& id);
    static void PauseDownload(const std::string& id);
    static void CheckTimeout(const std::string& sessionID);
    static void TerminateSession(const std::string& sessionID);
    static void TerminateSessions();
    static void InvalidateSession(const std::string& sessionID);
    static bool RequestReconcile(const std::string& sessionID);
    static void AcceptReconcile(const std::string& sessionID);
};

} // namespace qv
