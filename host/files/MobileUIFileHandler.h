#pragma once
// The file handler the host gives the view kit: every page resource request, on the kit's thread,
// is wrapped and handed to the resource server under the lock of its request queues.
#include "host/resources/ResourceProcessorBase.h"

#include "viewkit/ResourceResponse.h"

#include <memory>
#include <mutex>
#include <string>

namespace qv {

class FileProcessor;

// One kit request as the resource server sees it; forwards to the kit's response.
class WrappedResourceResponseMobile : public IWrappedResourceResponse {
public:
    WrappedResourceResponseMobile(std::shared_ptr<viewkit::ResourceResponse> response, std::string url);

    std::string SourceURL() const override { return url_; }
    void Dispose() override;
    int GetBuffer(const void* data, std::size_t size) override;
    void SignalFailure() override;
    void SignalSuccess() override;
    void SetResponseID(const std::string& id) override;
    // An empty type leaves the kit's type alone.
    void SetMimeType(const std::string& mimeType) override;
    void SetCacheTime(int seconds) override;

private:
    std::shared_ptr<viewkit::ResourceResponse> response_;
    std::string url_;
};

class MobileUIFileHandler : public viewkit::FileHandler {
public:
    MobileUIFileHandler(FileProcessor* processor, std::shared_ptr<std::recursive_mutex> lockObject);

    // The handler made last; null before.
    static std::shared_ptr<MobileUIFileHandler> Instance();
    static void SetInstance(std::shared_ptr<MobileUIFileHandler> handler);

    void ReadFile(const std::string& url, std::shared_ptr<viewkit::ResourceResponse> response) override;
    // The server is going away: later requests fail at once.
    void Detach();

private:
    FileProcessor* processor;
    std::shared_ptr<std::recursive_mutex> lockObject;
};

} // namespace qv
