#pragma once
// Records the open manuscript as a film: the recorder runs one step per frame while the page gets
// "RenderProgress"; a finished film is stashed in the capture storage and the page answered with
// its id, an unfinished one with the reason. A pause, a quit or leaving the state cancels it.
#include "render/RecorderBase.h"

#include "manuscript/ManuscriptBaseState.h"

#include "engine/Ref.h"

#include <memory>
#include <string>

namespace qv {

class PreviewRenderer;
class VideoContent;
class Watermark;

class ManuscriptRecordingState : public ManuscriptBaseState {
public:
    static constexpr const char* BACKGROUNDED_MESSAGE = "Export cancelled because app was backgrounded.";
    static constexpr const char* ERROR_MESSAGE = "Can't share plot because of an error. Please check the plot and try again.";
    static constexpr const char* BUILD_SETTINGS = "BuildSettings/BuildSettings";

    ManuscriptRecordingState(IManuscriptStateHost* host, ManuscriptManager* manager, ChangeManuscriptStateFn changeState,
                             RecorderBase::PreviewGetter preview);
    ~ManuscriptRecordingState() override;

    void EnterState(StatePromise promise, const engine::Json& jsonData, const engine::Json& arguments) override;
    void ExitState() override;
    void OnPause(bool paused) override;
    void OnQuit() override;

    RecorderBase& Recorder() { return *recorder; }
    // Records with another recorder from now on (a stand-in of the tests).
    void UseRecorder(std::unique_ptr<RecorderBase> other) { recorder = std::move(other); }
    bool ApplicationWasPaused() const { return applicationWasPaused; }

private:
    engine::Routine FilmRoutine(StatePromise promise, std::shared_ptr<bool> stateAlive);
    void SetWatermarkOn(PreviewRenderer* renderer);
    void WatermarkToPreview();
    VideoContent* FindPosterVideo(const Manuscript& manuscript) const;

    std::unique_ptr<RecorderBase> recorder;
    RecorderBase::PreviewGetter preview;
    bool applicationWasPaused = false;
    VideoContent* posterVideo = nullptr;
    engine::Ref<Watermark> waterMark;
    // The film this state stashed last; forgotten (its file kept) when the next recording starts.
    std::string lastFilmId;
};

} // namespace qv
