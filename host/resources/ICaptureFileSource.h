#pragma once
// What the page's capture requests need of the preview's capture storage: the file of the capture
// stashed under an id. Read on the main thread.
#include <optional>
#include <string>

namespace qv {

class ICaptureFileSource {
public:
    virtual ~ICaptureFileSource() = default;
    // None when nothing is stashed under the id.
    virtual std::optional<std::string> StashedCaptureFile(const std::string& stashId) = 0;
    // The page has received the capture's bytes.
    virtual void CaptureDelivered(const std::string& /*stashId*/) {}
};

} // namespace qv
