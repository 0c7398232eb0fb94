#pragma once
// What a recording needs of the preview controller: its renderers, which of them is shown, and
// who moves the playback clock. The preview controller implements it.
namespace qv {

class CaptureRenderer;
class PreviewRenderer;

class IRecordingPreview {
public:
    virtual ~IRecordingPreview() = default;

    // The renderer whose output is shown: the preview's, or the capture renderer while recording.
    virtual PreviewRenderer* ActiveScreenRenderer() = 0;
    virtual PreviewRenderer* PreviewRenderingComponent() = 0;
    virtual CaptureRenderer* CaptureRenderingComponent() = 0;
    virtual void SetActiveRenderingComponent(PreviewRenderer* renderer) = 0;
    // The active screen renderer's camera on or off.
    virtual void TogglePreviewRenderer(bool on) = 0;
    // The preview is drawn (and the clock advanced) after each frame.
    virtual void TogglePreviewDisplay(bool on) = 0;
    // While on, the preview leaves the playback clock to the recorder.
    virtual void ToggleManualTimeIncrements(bool on) = 0;
};

} // namespace qv
