#pragma once
// The operating system's background download service as the program drives it. Its answers come
// back as application events (download started, finished, ..., downloads reconciled).
#include <cstdint>
#include <string>

namespace qv {

class INativeDownloadLayer {
public:
    virtual ~INativeDownloadLayer() = default;
    virtual void CreateDownloadSession(const std::string& sessionID, int maxDownloads, bool setAllowCellular) = 0;
    virtual bool CreateDownloadTask(const std::string& id, const std::string& sourceURL, const std::string& destinationURL,
                                    const std::string& contentType, std::uint32_t checksum) = 0;
    virtual void CancelDownload(const std::string& id) = 0;
    virtual void PauseDownload(const std::string& id) = 0;
    virtual void CheckTimeout(const std::string& sessionID) = 0;
    virtual void TerminateSession(const std::string& sessionID) = 0;
    virtual void TerminateSessions() = 0;
    virtual void InvalidateSession(const std::string& sessionID) = 0;
    // True: a reconcile report will follow.
    virtual bool RequestReconcile(const std::string& sessionID) = 0;
    virtual void AcceptReconcile(const std::string& sessionID) = 0;
};

} // namespace qv
