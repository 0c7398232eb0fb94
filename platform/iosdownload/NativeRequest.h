#pragma once
// A download the native layer transfers and writes: the program only follows its events.
#include "platform/download/RequestBase.h"

namespace qv {

class NativeRequest : public RequestBase {
public:
    NativeRequest(std::string sourceURL, std::string destinationURL, std::string id, std::uint32_t checksum,
                  ContentDownloadType contentType, bool backgroundEnabled, bool reconciled);

    // The first progress report has arrived.
    bool isDownloadingData = false;

    void SetProgressExternal(float progress) override;
    // Not yet handed to the native layer (or already cancelled): cancelled at once; otherwise the
    // native layer's cancelled event ends it.
    void CancelDownload() override;
    void Activate() override { IsActive = true; }
    bool CheckTimeout() override { return false; }
    void CheckProgress() override {}
    // The native session runs the transfer; this ends after a frame without calling back.
    engine::Routine Execute(std::function<void()> onFinished) override;
};

} // namespace qv
