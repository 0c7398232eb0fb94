#pragma once
// Serves frames captured from the preview ("PreviewCapture/<stash id>.png") to the application's
// own page, never cached.
#include "host/resources/ICaptureFileSource.h"
#include "host/resources/ResourceProcessorBase.h"

#include <functional>

namespace qv {

class CaptureThumbnailProcessor : public ResourceProcessorBase {
public:
    static constexpr int CACHE_TIME = 0;
    using CaptureStorage = std::function<ICaptureFileSource*()>;

    // The storage is looked up for every request; an empty function or null is none.
    explicit CaptureThumbnailProcessor(CaptureStorage storage);

    bool Process(IWrappedResourceResponse& response) override;

private:
    CaptureStorage storage_;
};

} // namespace qv
