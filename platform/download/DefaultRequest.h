#pragma once
// A download over the engine's HTTP client. The body goes to a temporary file beside the
// destination and takes the destination's place only once its CRC-32 equals the request's; a
// transfer that stops moving for TIME_OUT seconds of the engine's clock fails.
#include "platform/download/RequestBase.h"

#include <cstddef>
#include <memory>

namespace qv {

class DefaultRequest : public RequestBase {
public:
    // Bound on a download's size; content bundles stay far below it.
    static constexpr std::size_t MAX_DOWNLOAD_BYTES = std::size_t{2} << 30;

    DefaultRequest(std::string sourceURL, std::string destinationURL, std::string id, std::uint32_t checksum,
                   ContentDownloadType contentType, bool backgroundEnabled, bool reconciled);
    ~DefaultRequest() override;

    void MakeWWW();
    engine::Routine Execute(std::function<void()> onFinished) override;
    bool CheckTimeout() override;
    void CheckProgress() override;
    void CancelDownload() override;
    void Activate() override { IsActive = true; }
    // Also stops a transfer still running and deletes its temporary file.
    void Dispose() override;
    // Checks the temporary file against Checksum, then renames it over path.
    bool SaveFileToPersistantStorage(const std::string& path, engine::HttpRequest& download) override;

    // Where the body is written while it arrives.
    const std::string& TemporaryPath() const { return temporaryPath_; }
    engine::HttpRequest* WebRequest() const { return www_.get(); }

private:
    static engine::Routine Run(std::shared_ptr<DefaultRequest> self, std::function<void()> onFinished);
    void RemoveTemporaryFile();

    std::unique_ptr<engine::HttpRequest> www_;
    std::string temporaryPath_;
    // The start of the rate window and the bytes received by then.
    double windowStart_ = 0.0;
    std::size_t windowBytes_ = 0;
};

} // namespace qv
