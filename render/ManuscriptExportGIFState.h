#pragma once
// Records the selected instruction as a looping animated image at 20 frames per second through
// the capture renderer and saves it into the films folder; the page is answered once the save
// has answered. A pause, a quit or leaving the state ends the image with "Cancelled".
#include "render/FilmSaveHandler.h"
#include "render/RecorderBase.h"
#include "render/RenderEvent.h"

#include "manuscript/ManuscriptBaseState.h"

#include "engine/Ref.h"

#include <memory>

namespace qv {

class AndroidScreenCapture;
class PreviewRenderer;
class Watermark;

class ManuscriptExportGIFState : public ManuscriptBaseState {
public:
    static constexpr int FRAMERATE = 20;
    static constexpr const char* TEMP_VIDEO = "quorvane.gif";
    static constexpr const char* DEFAULT_NAME = "my quorvane animation";

    ManuscriptExportGIFState(IManuscriptStateHost* host, ManuscriptManager* manager, ChangeManuscriptStateFn changeState,
                             RecorderBase::PreviewGetter preview);
    ~ManuscriptExportGIFState() override;

    void EnterState(StatePromise promise, const engine::Json& jsonData, const engine::Json& arguments) override;
    void ExitState() override;
    void OnPause(bool paused) override;
    void OnQuit() override;

    FilmSaveHandler& SaveHandler() { return saveHandler; }
    int CapturedFrames() const { return capturedFrames; }

private:
    engine::Routine ImageRoutine(StatePromise promise, std::shared_ptr<bool> stateAlive);
    void SetWatermarkOn(PreviewRenderer* renderer);
    void Unhook();

    bool createGIF = true;
    std::unique_ptr<AndroidScreenCapture> capturer;
    FilmSaveHandler saveHandler;
    RecorderBase::PreviewGetter preview;
    engine::Ref<Watermark> waterMark;
    bool isRecording = false;
    bool stopCapturing = false;
    engine::Ref<PreviewRenderer> hooked;
    RenderEvent::Handle preHandle = 0;
    RenderEvent::Handle postHandle = 0;
    int capturedFrames = 0;
};

} // namespace qv
