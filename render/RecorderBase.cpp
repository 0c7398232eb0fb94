/*
 * Holds the steps recorders share around the filming itself: the recording flag tied to the
 * engine's capture step, the failure report, the preparation with its thumbnail, and the loan of
 * the capture camera to burned-in subtitles. Preparation is a routine stepped frame by frame, and
 * its waits on other components end by a limit, so a missing answer delays it but cannot hang it.
 * Preview and manuscript may vanish between steps, which is why they are looked up or tested again
 * after waiting.
 */
#include "render/RecorderBase.h"

#include "render/CaptureRenderer.h"
#include "render/FilmSegment.h"
#include "render/HardcodedSubtitleDrawer.h"
#include "render/IRecordingPreview.h"

#include "manuscript/ISubtitleDrawer.h"
#include "manuscript/Manuscript.h"
#include "manuscript/ManuscriptManager.h"
#include "manuscript/UpdatePacket.h"
#include "speech/MACManager.h"

#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/Time.h"

#include <chrono>
#include <fstream>
#include <iterator>

namespace qv {

namespace {

// Queues a selection; the flag turns true when it completes, whatever its success.
std::shared_ptr<bool> QueueSelect(ManuscriptManager* manager, std::int32_t index) {
    // The callback shares ownership of the flag, so a selection that completes after the waiting
    // routine has given up still writes to live memory.
    auto done = std::make_shared<bool>(false);
    // Without a manager nothing would ever complete, so the flag starts out true and the caller's
    // wait ends at once.
    if (!manager) {
        *done = true;
        return done;
    }
    manager->AddManuscriptAction(std::make_shared<UpdatePacket>(
        nullptr, index, false, UpdatePacketType::Select, std::nullopt,
        [done](bool, const engine::Json&, Manuscript*) { *done = true; }));
    return done;
}

// A wait of the preparation ends after PREPARE_WAIT_FRAMES frames and PREPARE_WAIT_SECONDS of
// real time, whichever is later: a recording's frames run unpaced, so frames alone say little.
class PrepareWait {
public:
    bool Over() {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The count stands left of && so that it grows on every call. At 2 ms a frame the 601st
        // call comes after about 1.2 s and the wait runs on to 10 s; at 30 frames per second 10 s
        // pass by frame 300 and it runs on to the 601st call, about 20 s.
        return ++frames > RecorderBase::PREPARE_WAIT_FRAMES && elapsed > RecorderBase::PREPARE_WAIT_SECONDS;
    }

private:
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    int frames = 0;
};

// A file that cannot be opened gives an empty string, which PrepareManuscript treats as having no
// thumbnail.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

RecorderBase::RecorderBase(ManuscriptManager* manager_, PreviewGetter preview, IManuscriptStateHost* host_)
    : manager(manager_), previewController(std::move(preview)), host(host_) {
    SetIsRecording(false);
}

RecorderBase::~RecorderBase() {
    // The capture step belongs to the whole engine, so a recorder that is not recording leaves it
    // alone when it is destroyed.
    if (isRecording) SetIsRecording(false);
}

void RecorderBase::Cancel() { SetIsRecording(false); }

void RecorderBase::SetIsRecording(bool recording) {
    isRecording = recording;
    engine::Time::SetCaptureDeltaTime(recording ? 1.0f / static_cast<float>(FRAMERATE) : 0.0f);
}

void RecorderBase::Fail(const std::string& reason) {
    // The first reason is kept, as later failures are often its consequences; those are still
    // logged.
    if (failureReason.empty()) failureReason = reason;
    engine::Log::Error("Recording failed: " + reason);
    if (recordingResult) recordingResult->SetRecordingComplete(false);
}

engine::Routine RecorderBase::PrepareManuscript(engine::Ref<Manuscript> manuscript) {
    if (recordingResult) recordingResult->SetRecordingComplete(false);
    if (IRecordingPreview* preview = previewController ? previewController() : nullptr) {
        preview->TogglePreviewRenderer(false);
        preview->TogglePreviewDisplay(false);
    }
    // The handle is tested on every pass because the manuscript can be destroyed while frames go
    // by. One still updating when the wait runs out is prepared as it is.
    for (PrepareWait wait; manuscript && manuscript->IsUpdating && !wait.Over();) co_await engine::NextFrame{};
    if (!manuscript) co_return;

    // A segment worker's film has no thumbnail of its own: the recording that started it takes one.
    const bool thumbnailed = !FilmSegment::WorkerJob();
    const std::int32_t length = manuscript->TrackLength();
    // Seven instructions select index 3, while none or one select index 0. A segment worker gets
    // no flag, which skips the wait below.
    std::shared_ptr<bool> selected = thumbnailed ? QueueSelect(manager.Get(), length >= 2 ? length / 2 : 0) : nullptr;
    for (PrepareWait wait; selected && !*selected && !wait.Over();) co_await engine::NextFrame{};

    IRecordingPreview* preview = previewController ? previewController() : nullptr;
    CaptureRenderer* capture = preview ? preview->CaptureRenderingComponent() : nullptr;
    // A segment worker needs the capture renderer active too, so this does not depend on the
    // thumbnail.
    if (preview && capture) preview->SetActiveRenderingComponent(capture);
    if (preview && capture && thumbnailed) {
        // Both holders are shared with the callback, since a thumbnail may arrive after the wait
        // has ended and this routine has moved on. A null file is told from no answer by the
        // second one, though both end in the warning.
        auto thumbnail = std::make_shared<std::shared_ptr<FileContainer>>();
        auto delivered = std::make_shared<bool>(false);
        capture->CaptureThumbnail(AspectRatio::w16h9, THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT,
                                  [thumbnail, delivered](std::shared_ptr<FileContainer> file) {
                                      *thumbnail = std::move(file);
                                      *delivered = true;
                                  });
        for (PrepareWait wait; !*delivered && !wait.Over();) co_await engine::NextFrame{};
        if (*thumbnail) {
            // The bytes are read before the container deletes its file below; the film's result
            // gets them as Base64 text.
            const std::string png = ReadBytes((*thumbnail)->GetFilePath());
            if (recordingResult && !png.empty()) recordingResult->SetThumbnail(MACManager::Base64Encode(png));
            (*thumbnail)->Delete();
        } else {
            engine::Log::Warning("The film's thumbnail could not be taken.");
        }
    }

    selected = QueueSelect(manager.Get(), 0);
    for (PrepareWait wait; !*selected && !wait.Over();) co_await engine::NextFrame{};

    co_await engine::EndOfFrame{};
    if (IRecordingPreview* p = previewController ? previewController() : nullptr) {
        p->TogglePreviewRenderer(true);
        p->TogglePreviewDisplay(true);
    }
    co_await engine::NextFrame{};
}

std::function<void()> RecorderBase::SetupSubtitlesWithTeardown(ISubtitleDrawer* subtitleDrawer) {
    if (!subtitleDrawer) return [] {};
    // Other kinds of drawer give null here: they keep their camera, and the returned action then
    // does nothing.
    auto* hardcoded = dynamic_cast<HardcodedSubtitleDrawer*>(subtitleDrawer);
    engine::Ref<HardcodedSubtitleDrawer> drawer(hardcoded);
    if (hardcoded) {
        IRecordingPreview* preview = previewController ? previewController() : nullptr;
        CaptureRenderer* capture = preview ? preview->CaptureRenderingComponent() : nullptr;
        if (capture) hardcoded->SetCurrentCamera(capture->CameraComponent());
    }
    subtitleDrawer->StartSubtitleExporter();
    // The action captures copies of the getter and the drawer's handle instead of this, so it can
    // run after the recorder is gone and does nothing if the drawer or the preview no longer
    // exists.
    PreviewGetter getter = previewController;
    return [drawer, getter] {
        HardcodedSubtitleDrawer* d = drawer.Get();
        IRecordingPreview* preview = getter ? getter() : nullptr;
        PreviewRenderer* renderer = preview ? preview->PreviewRenderingComponent() : nullptr;
        if (d && renderer) d->SetCurrentCamera(renderer->CameraComponent());
    };
}

} // namespace qv
