#include "render/LinuxRecorder.h"

#include "render/AndroidScreenCapture.h"
#include "render/AudioGenerator.h"
#include "render/CaptureRenderer.h"
#include "render/IRecordingPreview.h"
#include "render/Muxer.h"

#include "content/VideoContent.h"
#include "host/files/FilePaths.h"
#include "manuscript/IManuscriptStateHost.h"
#include "manuscript/ISubtitleDrawer.h"
#include "manuscript/Manuscript.h"
#include "manuscript/ManuscriptManager.h"
#include "manuscript/RenderTime.h"

#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Scene.h"

#include <exception>
#include <filesystem>
#include <system_error>

namespace qv {

namespace fs = std::filesystem;

LinuxRecorder::LinuxRecorder(ManuscriptManager* manager_, PreviewGetter preview, IManuscriptStateHost* host_)
    : RecorderBase(manager_, std::move(preview), host_) {}

LinuxRecorder::~LinuxRecorder() { Detach(); }

engine::Routine LinuxRecorder::Record(Manuscript* manuscript, ISubtitleDrawer* subtitleDrawer, VideoContent* posterVideo) {
    return Recording(engine::Ref<Manuscript>(manuscript), subtitleDrawer, posterVideo);
}

std::string LinuxRecorder::WriteFailure(const std::string& what, const std::string& folder) {
    std::error_code ec;
    const fs::space_info space = fs::space(folder, ec);
    if (!ec && space.available < LOW_SPACE_BYTES) {
        return "Not enough disk space to record the film (" + std::to_string(space.available / (1024 * 1024)) +
               " MB free in " + folder + ").";
    }
    return what;
}

namespace {

// What a recording that failed leaves in the data folder: the picture and sound it made and the
// partial files of the writers (their names start with the file's own and end in .tmp or .part*).
void RemoveRecordingLeftovers(const std::string& folder) {
    std::error_code ec;
    for (const char* name : {RecorderBase::TEMP_VIDEO, RecorderBase::TEMP_AUDIO}) fs::remove(fs::path(folder) / name, ec);
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const bool ours = name.starts_with(RecorderBase::TEMP_VIDEO) || name.starts_with(RecorderBase::TEMP_AUDIO) ||
                          name.starts_with(RecorderBase::FILM_NAME);
        const bool partial = name.ends_with(".tmp") || name.find(".part") != std::string::npos;
        std::error_code removed;
        if (ours && partial) fs::remove(it->path(), removed);
    }
}

} // namespace

void LinuxRecorder::OnPreRenderFrame() {
    if (capturer) capturer->BeginCaptureFrame();
}

void LinuxRecorder::OnPostRenderFrame() {
    if (!capturer || !capturer->IsRunning() || !capturer->ReadyForNewFrame()) return;
    RenderTime::UpdateCurrentTimeMS(1.0f / static_cast<float>(FRAMERATE));
    if (capturedFrames >= frameBudget) return;
    capturer->CaptureFrame();
    capturer->EndCaptureFrame();
    ++capturedFrames;
}

void LinuxRecorder::Detach() {
    if (PreviewRenderer* renderer = hooked.Get()) {
        renderer->RemoveOnPreRenderCallback(preHandle);
        renderer->RemoveOnPostRenderCallback(postHandle);
    }
    hooked = engine::Ref<PreviewRenderer>();
    preHandle = postHandle = 0;
}

engine::Routine LinuxRecorder::Recording(engine::Ref<Manuscript> manuscript, engine::Ref<ISubtitleDrawer> subtitleDrawer,
                                         VideoContent* posterVideo) {
    failureReason.clear();
    capturedFrames = 0;
    if (!recordingResult) recordingResult = std::make_shared<FileContainer>();
    recordingResult->SetRecordingComplete(false);
    if (posterVideo && !posterVideo->Validate()) {
        Fail("The poster video is missing or damaged.");
        co_return;
    }
    SetIsRecording(true);

    const std::string folder = FilePaths::PersistentDataPath();
    Manuscript* m = manuscript.Get();
    if (!m) {
        Fail("The manuscript was closed.");
        SetIsRecording(false);
        co_return;
    }

    // The whole sound track, before the first frame; silence when no instruction sounds.
    {
        engine::Object* cameraObject = m->GetScene().Find(CaptureRenderer::PREVIEW_CAMERA);
        AudioGenerator* generator = cameraObject ? cameraObject->GetComponent<AudioGenerator>() : nullptr;
        if (cameraObject && !generator) generator = cameraObject->AddComponent<AudioGenerator>();
        const int durationMS = m->GetPlayTimeMS();
        frameBudget = static_cast<int>((static_cast<std::int64_t>(durationMS) * FRAMERATE + 999) / 1000);
        std::vector<std::shared_ptr<AudioCurve>> curves = m->GatherAudioCurves();
        std::error_code ec;
        fs::remove(fs::path(folder) / TEMP_AUDIO, ec);
        if (!generator) {
            Fail("There is no preview camera to mix the sound on.");
        } else {
            try {
                generator->GenerateAudio(durationMS, TEMP_AUDIO, curves);
            } catch (const std::exception& e) {
                Fail(WriteFailure(std::string("The film's sound could not be written: ") + e.what(), folder));
            }
        }
        if (!failureReason.empty()) {
            RemoveRecordingLeftovers(folder);
            SetIsRecording(false);
            co_return;
        }
    }

    IRecordingPreview* preview = previewController ? previewController() : nullptr;
    CaptureRenderer* capture = preview ? preview->CaptureRenderingComponent() : nullptr;
    if (!preview || !capture) {
        Fail("There is no capture renderer to record with.");
        SetIsRecording(false);
        co_return;
    }
    capturer = std::make_unique<AndroidScreenCapture>(TEMP_VIDEO, TEMP_AUDIO);
    capturer->InitCapturer(capture->Width(), capture->Height(), ScreenCaptureBase::FILM_FRAME_RATE,
                           ScreenCaptureBase::FILM_BIT_RATE, ScreenCaptureBase::FILM_KEY_FRAME_INTERVAL);
    if (capturer->HasFailed()) {
        Fail(WriteFailure("The video encoder could not be started.", folder));
        capturer.reset();
        SetIsRecording(false);
        co_return;
    }
    capturer->SetReadbackDepth(READBACK_DEPTH);
    if (posterVideo && posterVideo->FilePath) capturer->AddEndFrameVideo(posterVideo->FilePath->FullName());

    {
        engine::Routine prepare = PrepareManuscript(manuscript);
        co_await prepare;
    }
    std::function<void()> teardown = SetupSubtitlesWithTeardown(subtitleDrawer.Get());
    preview = previewController ? previewController() : nullptr;
    if (preview) preview->ToggleManualTimeIncrements(true);

    if (ManuscriptManager* library = manager.Get()) library->StartPlayback(true, subtitleDrawer.Get(), nullptr);
    PreviewRenderer* active = preview ? preview->ActiveScreenRenderer() : nullptr;
    if (active) {
        hooked = engine::Ref<PreviewRenderer>(active);
        preHandle = active->AddOnPreRenderCallback([this] { OnPreRenderFrame(); });
        postHandle = active->AddOnInternalPostRenderCallback([this] { OnPostRenderFrame(); });
        capturer->SetRenderTexture(hooked);
    }
    capturer->StartCapturing();

    // Playback ends on its own; the limit only guards against a playback that never does.
    const int frameLimit = (manuscript ? manuscript->GetPlayTimeMS() : 0) * FRAMERATE / 1000 + PLAY_MARGIN_FRAMES;
    int frames = 0;
    for (;;) {
        ManuscriptManager* library = manager.Get();
        if (!library || !library->IsPlaybackRunning()) break;
        if (!isRecording || capturer->HasFailed()) library->StopPlayback();
        if (++frames > frameLimit) {
            Fail("The manuscript did not finish playing.");
            library->StopPlayback();
            break;
        }
        co_await engine::NextFrame{};
    }
    if (capturer->HasFailed()) Fail(WriteFailure("The video encoder stopped taking frames.", folder));
    if (!active) Fail("There was no renderer to record from.");

    {
        const bool keep = isRecording && failureReason.empty();
        engine::Routine stop = capturer->StopCapturing(keep);
        co_await stop;
        if (keep && (capturer->HasFailed() || !capturer->EncoderFinished())) {
            Fail(WriteFailure("The video encoder could not finish the film.", folder));
        }
    }

    Detach();
    preview = previewController ? previewController() : nullptr;
    if (preview) {
        preview->TogglePreviewRenderer(false);
        preview->SetActiveRenderingComponent(preview->PreviewRenderingComponent());
        preview->TogglePreviewRenderer(true);
        preview->ToggleManualTimeIncrements(false);
    }

    const std::string output = (fs::path(folder) / FILM_NAME).string();
    Muxer muxer;
    muxer.AddVideoFile(0, capturer->VideoFilePath());
    muxer.AddAudioFile(0, capturer->AudioFilePath());
    if (!isRecording || !failureReason.empty() || !muxer.IsValid()) {
        if (!isRecording) Fail("The recording was cancelled.");
        Fail(WriteFailure("The film's picture or sound is missing.", folder));
        if (teardown) teardown();
        capturer.reset();
        RemoveRecordingLeftovers(folder);
        SetIsRecording(false);
        co_return;
    }

    if (host) host->RaisePageEvent("muxingStarted", engine::Json::array());
    {
        engine::Routine mux = muxer.Start(output);
        co_await mux;
    }
    std::error_code ec;
    if (muxer.Result() != 0) {
        Fail(WriteFailure("The film could not be written.", folder));
    } else if (!fs::is_regular_file(output, ec) || fs::file_size(output, ec) == 0 || ec) {
        Fail(WriteFailure("The film file is missing after muxing.", folder));
    } else {
        recordingResult->SetName(FILM_NAME);
        recordingResult->SetFilePath(output);
        recordingResult->SetRecordingComplete(true);
        engine::Log::Info("Export done:" + output);
    }

    if (teardown) teardown();
    capturer.reset();
    if (!failureReason.empty()) {
        RemoveRecordingLeftovers(folder);
        fs::remove(fs::path(output).string() + ".part.mp4", ec);
    }
    SetIsRecording(false);
}

} // namespace qv
