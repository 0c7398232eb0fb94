#pragma once
// Holds the preview's store of capture results; the preview controller publishes it.
namespace qv {

class RenderCaptureStorage;

class CaptureRenderingService {
public:
    static RenderCaptureStorage* GetCaptureStorage();
    static void ProvidePreviewCaptureStorage(RenderCaptureStorage* storage);
};

} // namespace qv
