#include "render/ManuscriptRecordingState.h"

#include "render/CaptureRenderer.h"
#include "render/IRecordingPreview.h"
#include "render/LinuxRecorder.h"
#include "render/RenderCaptureStorage.h"
#include "render/Watermark.h"

#include "content/ContentBase.h"
#include "content/VideoContent.h"
#include "host/startup/CaptureRenderingService.h"
#include "host/startup/ContentServiceProvider.h"
#include "host/startup/IContentManager.h"
#include "host/platform/QuorvaneBuildSettings.h"
#include "host/platform/RuntimePlatform.h"
#include "manuscript/IManuscriptStateHost.h"
#include "manuscript/ISubtitleDrawer.h"
#include "manuscript/Manuscript.h"
#include "manuscript/ManuscriptManager.h"
#include "manuscript/RenderTime.h"
#include "manuscript/UpdatePacket.h"

#include "engine/AudioListener.h"
#include "engine/Guid.h"
#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/Time.h"

#include <algorithm>
#include <chrono>
#include <exception>

namespace qv {

ManuscriptRecordingState::ManuscriptRecordingState(IManuscriptStateHost* host_, ManuscriptManager* manager_,
                                                   ChangeManuscriptStateFn changeState_, RecorderBase::PreviewGetter preview_)
    : ManuscriptBaseState(ManuscriptState::RecordingState, host_, manager_, std::move(changeState_)),
      recorder(std::make_unique<LinuxRecorder>(manager_, preview_, host_)),
      preview(std::move(preview_)) {}

ManuscriptRecordingState::~ManuscriptRecordingState() {
    if (recorder && recorder->GetIsRecording()) recorder->Cancel();
}

void ManuscriptRecordingState::SetWatermarkOn(PreviewRenderer* renderer) {
    if (!waterMark && host && host->RoutineRunner()) {
        if (engine::Object* container = host->RoutineRunner()->GetScene().Find(Watermark::OBJECT_NAME)) {
            waterMark = engine::Ref<Watermark>(container->GetComponent<Watermark>());
        }
    }
    if (Watermark* mark = waterMark.Get(); mark && renderer) mark->SetRenderer(renderer);
}

void ManuscriptRecordingState::WatermarkToPreview() {
    IRecordingPreview* p = preview ? preview() : nullptr;
    SetWatermarkOn(p ? p->PreviewRenderingComponent() : nullptr);
}

void ManuscriptRecordingState::EnterState(StatePromise promise, const engine::Json&, const engine::Json&) {
    IRecordingPreview* p = preview ? preview() : nullptr;
    SetWatermarkOn(p ? static_cast<PreviewRenderer*>(p->CaptureRenderingComponent()) : nullptr);
    engine::Component* runner = host ? host->RoutineRunner() : nullptr;
    if (!runner) {
        Reject(promise, {{"status", "ERROR"}, {"message", ERROR_MESSAGE}, {"reason", "Nothing runs the recording."}});
        Feed(ManuscriptAction::CancelRecording);
        return;
    }
    runner->StartRoutine(FilmRoutine(std::move(promise), alive));
}

void ManuscriptRecordingState::ExitState() {
    WatermarkToPreview();
    if (recorder->GetIsRecording()) recorder->Cancel();
}

void ManuscriptRecordingState::OnPause(bool paused) {
    WatermarkToPreview();
    if (paused && recorder->GetIsRecording()) {
        applicationWasPaused = true;
        Feed(ManuscriptAction::CancelRecording);
    }
}

void ManuscriptRecordingState::OnQuit() {
    WatermarkToPreview();
    if (recorder->GetIsRecording()) recorder->Cancel();
}

VideoContent* ManuscriptRecordingState::FindPosterVideo(const Manuscript& manuscript) const {
    std::shared_ptr<QuorvaneBuildSettings> settings = QuorvaneBuildSettings::Load();
    const BuildSetting* active = settings ? settings->GetActiveBuildSetting() : nullptr;
    if (!active) return nullptr;
    const std::string id = active->GetPosterVideoID(CurrentPlatform(), manuscript.AspectRatio);
    IContentManager<ContentBase>* content = ContentServiceProvider::ContentDatabase();
    if (id.empty() || !content) return nullptr;
    return dynamic_cast<VideoContent*>(content->GetContentData(id));
}

namespace {

// Lives in the film routine's frame: a routine that is dropped before it answered (its machine
// gone, its runner's routines stopped) still settles the page's promise.
struct SettleOnDrop {
    StatePromise& promise;
    ~SettleOnDrop() {
        ManuscriptBaseState::Reject(promise, {{"status", "ERROR"},
                                              {"message", ManuscriptRecordingState::ERROR_MESSAGE},
                                              {"reason", "The recording was stopped."}});
    }
};

// The longest a film may take to record: generous for a software renderer, but a bound.
double RecordingDeadlineSeconds(double playSeconds) { return 600.0 + 20.0 * playSeconds; }
// The page hears of the recording's progress at most this often.
constexpr double PROGRESS_INTERVAL_SECONDS = 0.1;

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// How long a cancelled recording gets to wind down before it is left.
constexpr double WIND_DOWN_SECONDS = 30.0;

} // namespace

engine::Routine ManuscriptRecordingState::FilmRoutine(StatePromise promise, std::shared_ptr<bool> stateAlive) {
    SettleOnDrop settle{promise};
    applicationWasPaused = false;
    ManuscriptManager* library = manager;
    const std::int32_t selectedIndex = library ? library->GetSelectedIndex() : 0;
    auto result = std::make_shared<FileContainer>();
    recorder->SetCaptureObject(result);
    Manuscript* active = library ? library->GetActiveManuscript() : nullptr;
    engine::Ref<Manuscript> manuscript(active);
    ISubtitleDrawer* subtitleDrawer = library ? library->GetActiveSubtitleDrawer() : nullptr;
    RenderCaptureStorage* storage = CaptureRenderingService::GetCaptureStorage();
    if (storage && !lastFilmId.empty()) storage->Forget(lastFilmId);
    lastFilmId.clear();
    std::string reason;

    if (!active || active->GetPlayTimeMS() <= 0) {
        reason = active ? "The manuscript has no length." : "No manuscript is open.";
    } else {
        const float volume = engine::AudioListener::Volume();
        engine::AudioListener::SetVolume(0.0f);
        posterVideo = FindPosterVideo(*active);
        engine::Log::Info(std::string("Poster video == null? ") + (posterVideo ? "False" : "True"));

        engine::Routine recording = recorder->Record(active, subtitleDrawer, posterVideo);
        // Real seconds: the recording's frames run unpaced, as fast as they are made.
        double lastProgress = -1.0e9;
        const double total = static_cast<double>(active->GetPlayTimeMS());
        const double deadline = engine::Time::RealtimeSinceStartup() + RecordingDeadlineSeconds(total / 1000.0);
        bool first = true;
        for (;;) {
            const double now = engine::Time::RealtimeSinceStartup();
            if (now > deadline && reason.empty()) {
                reason = "The recording took too long.";
                engine::Log::Error(reason);
                if (recorder->GetIsRecording()) recorder->Cancel();
            }
            if (now > deadline + WIND_DOWN_SECONDS) {
                engine::Log::Error("The recording did not wind down; it is left.");
                break;
            }
            if (!first) {
                const double ratio = recorder->FilmProgress().value_or(static_cast<double>(RenderTime::GetCurrentTimeMS()) / total);
                const double wall = WallSeconds();
                if (wall - lastProgress >= PROGRESS_INTERVAL_SECONDS && ratio < 1.1) {
                    const engine::Json progress = {{"progress", std::clamp(ratio, 0.0, 1.0)}};
                    if (host) host->RaisePageEvent("RenderProgress", engine::Json::array({progress.dump()}));
                    lastProgress = wall;
                }
            }
            first = false;
            bool running = false;
            try {
                running = recording.Advance();
            } catch (const std::exception& e) {
                reason = std::string("The recording stopped: ") + e.what();
                engine::Log::Error(reason);
                if (recorder->GetIsRecording()) recorder->Cancel();
            }
            if (!running) break;
            co_await engine::NextFrame{};
            // The machine that owns this state was dropped: the recorder went with it (the guard answers).
            if (!*stateAlive) co_return;
        }
        if (ISubtitleDrawer* drawer = library ? library->GetActiveSubtitleDrawer() : nullptr) {
            result->SetSubtitleFile(drawer->StopSubtitleExporter());
        }
        engine::AudioListener::SetVolume(volume);
        if (reason.empty()) reason = recorder->FailureReason();
    }

    if (result->IsRecordingComplete()) {
        engine::Log::Info("Success in recording movie!");
        const std::string id = engine::Guid::NewGuid().ToString('D');
        if (storage) {
            storage->Stash(id, result);
            lastFilmId = id;
        }
        Feed(ManuscriptAction::RecordingCompleted);
        Resolve(promise, {{"status", "SUCCESS"},
                          {"thumbnail", result->GetThumbnail()},
                          {"length", (library ? library->GetPlayLength() : 0) / 1000},
                          {"id", id},
                          {"filename", result->GetName()},
                          {"filepath", result->GetFilePath()}});
    } else {
        engine::Log::Error("Failed to record movie!");
        WatermarkToPreview();
        const bool paused = applicationWasPaused;
        Feed(ManuscriptAction::CancelRecording);
        engine::Json error = {{"status", "ERROR"}, {"message", paused ? BACKGROUNDED_MESSAGE : ERROR_MESSAGE}};
        if (!reason.empty()) error["reason"] = reason;
        Reject(promise, error);
    }
    if (ManuscriptManager* m = manager) {
        m->AddManuscriptAction(
            std::make_shared<UpdatePacket>(nullptr, selectedIndex, false, UpdatePacketType::Select, std::nullopt, nullptr));
    }
}

} // namespace qv
