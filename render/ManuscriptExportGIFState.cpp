/*
 * Plays the selected instruction through the capture renderer, encodes the frames as a GIF and
 * saves it. EnterState starts one coroutine that does the work from set-up to clean-up, while
 * leaving, pausing and quitting just lower isRecording, which the coroutine reads once per frame.
 * Two render callbacks feed the capturer and advance the manuscript's clock, so film time follows
 * captured frames and not real time. The steps taken before playback (fixed frame time, swapped
 * renderer, manual time, hooks) are undone in the same coroutine before the result is reported.
 */
#include "render/ManuscriptExportGIFState.h"

#include "render/AndroidScreenCapture.h"
#include "render/CaptureRenderer.h"
#include "render/IRecordingPreview.h"
#include "render/Watermark.h"

#include "manuscript/IManuscriptStateHost.h"
#include "manuscript/Manuscript.h"
#include "manuscript/ManuscriptManager.h"
#include "manuscript/RenderTime.h"

#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/JsonParse.h"

namespace qv {

ManuscriptExportGIFState::ManuscriptExportGIFState(IManuscriptStateHost* host_, ManuscriptManager* manager_,
                                                   ChangeManuscriptStateFn changeState_, RecorderBase::PreviewGetter preview_)
    : ManuscriptBaseState(ManuscriptState::ExportGIFState, host_, manager_, std::move(changeState_)),
      capturer(std::make_unique<AndroidScreenCapture>(TEMP_VIDEO, RecorderBase::TEMP_AUDIO)),
      preview(std::move(preview_)) {}

// The render callbacks capture this, so they have to be gone before the members are. The capture
// frame time is an engine-wide setting and is reset here when the state dies in mid-recording,
// since the coroutine then returns without reaching its own clean-up.
ManuscriptExportGIFState::~ManuscriptExportGIFState() {
    Unhook();
    if (isRecording) engine::Time::SetCaptureDeltaTime(0.0f);
}

// The watermark is looked up by object name at first need and kept. A failed lookup is not
// remembered, so the next call tries again.
void ManuscriptExportGIFState::SetWatermarkOn(PreviewRenderer* renderer) {
    if (!waterMark && host && host->RoutineRunner()) {
        if (engine::Object* container = host->RoutineRunner()->GetScene().Find(Watermark::OBJECT_NAME)) {
            waterMark = engine::Ref<Watermark>(container->GetComponent<Watermark>());
        }
    }
    if (Watermark* mark = waterMark.Get(); mark && renderer) mark->SetRenderer(renderer);
}

// May be called repeatedly: once hooked is empty no callback is removed. The coroutine and the
// destructor both rely on that.
void ManuscriptExportGIFState::Unhook() {
    if (PreviewRenderer* renderer = hooked.Get()) {
        renderer->RemoveOnPreRenderCallback(preHandle);
        renderer->RemoveOnPostRenderCallback(postHandle);
    }
    hooked = engine::Ref<PreviewRenderer>();
    preHandle = postHandle = 0;
}

void ManuscriptExportGIFState::EnterState(StatePromise promise, const engine::Json&, const engine::Json&) {
    engine::Log::Info("Enter Recording State");
    engine::Component* runner = host ? host->RoutineRunner() : nullptr;
    if (!runner) {
        Reject(promise, {{"message", "Unsupported"}});
        Feed(ManuscriptAction::Edit);
        return;
    }
    // The coroutine gets its own share of the alive flag, so it can still read the flag after this
    // state has been destroyed.
    runner->StartRoutine(ImageRoutine(std::move(promise), alive));
}

// Lowering the flag is enough: the playback loop sees it on its next round, stops playback, and
// the routine then restores the preview and rejects with "Cancelled".
void ManuscriptExportGIFState::ExitState() {
    isRecording = false;
    engine::Log::Info("Exit GIF export State");
}

void ManuscriptExportGIFState::OnPause(bool paused) {
    if (paused) isRecording = false;
}

void ManuscriptExportGIFState::OnQuit() { isRecording = false; }

// Each co_await may outlive this object, so stateAlive is tested after every one before a member
// is touched. It is a parameter by value and lives in the coroutine's frame.
engine::Routine ManuscriptExportGIFState::ImageRoutine(StatePromise promise, std::shared_ptr<bool> stateAlive) {
    engine::Log::Info("Start exporting GIF");
    ManuscriptManager* library = manager;
    Manuscript* active = library ? library->GetActiveManuscript() : nullptr;
    IRecordingPreview* p = preview ? preview() : nullptr;
    CaptureRenderer* capture = p ? p->CaptureRenderingComponent() : nullptr;
    // Saved under the manuscript's name, as its films are.
    const std::string imageName = active && !active->Name.empty() ? active->Name : std::string(DEFAULT_NAME);
    // Refused before anything has been switched, so there is nothing to restore on this path.
    if (!active || !createGIF || !capture) {
        Reject(promise, {{"message", "Unsupported"}});
        Feed(ManuscriptAction::Edit);
        co_return;
    }

    isRecording = true;
    capturedFrames = 0;
    // At 20 frames per second each engine frame counts as 0.05 s, however long it takes to render
    // and encode.
    engine::Time::SetCaptureDeltaTime(1.0f / static_cast<float>(FRAMERATE));
    SetWatermarkOn(capture);
    capturer->InitCapturer(capture->Width(), capture->Height(), FRAMERATE, ScreenCaptureBase::GIF_BIT_RATE,
                           ScreenCaptureBase::GIF_KEY_FRAME_INTERVAL);
    capturer->SetReadbackDepth(2);
    // The preview is switched off around the exchange of the rendering component and on again
    // afterwards; the way back below does the same.
    p->TogglePreviewRenderer(false);
    p->SetActiveRenderingComponent(capture);
    p->TogglePreviewRenderer(true);

    co_await engine::Frames(5);
    if (!*stateAlive) co_return;

    // Fetched again because the preview may have changed or gone during the five frames.
    p = preview ? preview() : nullptr;
    PreviewRenderer* screen = p ? p->ActiveScreenRenderer() : nullptr;
    if (p) p->ToggleManualTimeIncrements(true);
    if (screen) {
        hooked = engine::Ref<PreviewRenderer>(screen);
        preHandle = screen->AddOnPreRenderCallback([this] {
            if (isRecording) capturer->BeginCaptureFrame();
        });
        postHandle = screen->AddOnInternalPostRenderCallback([this] {
            // The clock moves only when a frame is really captured. While the capturer is not
            // ready the film time stands still, so no step of the animation is skipped: 40
            // captured frames are 2 s.
            if (!capturer->IsRunning() || !capturer->ReadyForNewFrame() || stopCapturing) return;
            RenderTime::UpdateCurrentTimeMS(1.0f / static_cast<float>(FRAMERATE));
            capturer->CaptureFrame();
            capturer->EndCaptureFrame();
            ++capturedFrames;
        });
        capturer->SetRenderTexture(hooked);
    }
    stopCapturing = false;
    capturer->StartCapturing();

    const std::int32_t selected = library->GetSelectedIndex();
    engine::Ref<ManuscriptManager> libraryRef(library);
    // Playback runs on into the following instruction. The first report of another running index
    // ends it, and stopCapturing keeps frames of that neighbour out of the image.
    library->StartPlayback(true, library->GetActiveSubtitleDrawer(),
                           [this, selected, libraryRef, stateAlive](PlayHeadState state, std::int32_t index) {
                               if (!*stateAlive) return;
                               ManuscriptManager* m = libraryRef.Get();
                               if (state == PlayHeadState::Running && index != selected && m && m->IsPlaybackRunning()) {
                                   m->StopPlayback();
                                   stopCapturing = true;
                               }
                           });
    // A stop for playback that does not end by itself: the play time in frames plus 30 s. For 5000
    // ms that is 100 + 600 = 700 frames.
    const int frameLimit = active->GetPlayTimeMS() * FRAMERATE / 1000 + 30 * FRAMERATE;
    for (int frames = 0; library && library->IsPlaybackRunning(); ++frames) {
        if (!isRecording || capturer->HasFailed() || frames > frameLimit) library->StopPlayback();
        co_await engine::NextFrame{};
        if (!*stateAlive) co_return;
        // The manager may go away during the frame; a null library ends the loop.
        library = libraryRef.Get();
    }

    // Read before stopping, because the argument tells the capturer whether there was a good
    // encoding to finish.
    const bool encoderFailed = capturer->HasFailed();
    {
        engine::Routine stop = capturer->StopCapturing(!encoderFailed);
        co_await stop;
    }
    if (!*stateAlive) co_return;
    Unhook();
    p = preview ? preview() : nullptr;
    if (p) {
        p->TogglePreviewRenderer(false);
        p->SetActiveRenderingComponent(p->PreviewRenderingComponent());
        p->TogglePreviewRenderer(true);
        SetWatermarkOn(p->PreviewRenderingComponent());
        p->ToggleManualTimeIncrements(false);
    }
    engine::Time::SetCaptureDeltaTime(0.0f);

    // A lowered flag means cancelled, even if frames were encoded. A raised one with a failed
    // encoder or no frames is an encoding error.
    if (isRecording && !capturer->HasFailed() && capturedFrames > 0) {
        FileContainer image;
        image.SetName(TEMP_VIDEO);
        image.SetFilePath(capturer->VideoFilePath());
        FilmSaveHandler::SaveAction save = saveHandler.SaveFile("Quorvane", imageName, "gif", DEFAULT_NAME);
        save(image, [&promise](FilmSaveHandler::Status status, const std::string& answer) {
            engine::Json parsed = engine::ParseJson(answer, false);
            // An answer that is no JSON object is replaced by an empty one, so that a message can
            // be added below.
            if (!parsed.is_object()) parsed = engine::Json::object();
            if (status == FilmSaveHandler::Status::Success) {
                parsed["message"] = "Success";
                Resolve(promise, parsed);
            } else {
                if (!parsed.contains("message")) parsed["message"] = "The animation could not be saved.";
                Reject(promise, parsed);
            }
        });
    } else if (isRecording) {
        Reject(promise, {{"message", "The animation could not be encoded."}});
    } else {
        Reject(promise, {{"message", "Cancelled"}});
    }
    isRecording = false;
    Feed(ManuscriptAction::Edit);
}

} // namespace qv
