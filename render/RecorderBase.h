#pragma once
// Turns the active manuscript into a film: it plays once through the capture renderer at a fixed
// 30 frames per second, whatever the real rendering time, every frame goes to the frame capture,
// the sound is mixed off-line and both are muxed into "untitled_video.mp4". The outcome goes to
// the FileContainer given with SetCaptureObject. One recorder per platform derives from this.
#include "render/FileContainer.h"

#include "engine/Ref.h"
#include "engine/Routine.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qv {

class IManuscriptStateHost;
class IRecordingPreview;
class ISubtitleDrawer;
class Manuscript;
class ManuscriptManager;
class VideoContent;

class RecorderBase {
public:
    static constexpr int FRAMERATE = 30;
    static constexpr const char* TEMP_AUDIO = "tempAudio.wav";
    static constexpr const char* TEMP_VIDEO = "tempVideo.mp4";
    static constexpr const char* FILM_NAME = "untitled_video.mp4";
    static constexpr int THUMBNAIL_WIDTH = 854;
    static constexpr int THUMBNAIL_HEIGHT = 480;
    // Frames and real seconds a preparation step waits (both) for the manuscript, a selection or
    // the thumbnail.
    static constexpr int PREPARE_WAIT_FRAMES = 600;
    static constexpr double PREPARE_WAIT_SECONDS = 10.0;

    using PreviewGetter = std::function<IRecordingPreview*()>;

    // host raises the page events and keeps the screen awake; preview is looked up at each use.
    RecorderBase(ManuscriptManager* manager, PreviewGetter preview, IManuscriptStateHost* host);
    virtual ~RecorderBase();
    RecorderBase(const RecorderBase&) = delete;
    RecorderBase& operator=(const RecorderBase&) = delete;

    // The recording routine; the caller steps it to its end, then reads the container. Neither
    // subtitleDrawer nor posterVideo is needed.
    virtual engine::Routine Record(Manuscript* manuscript, ISubtitleDrawer* subtitleDrawer, VideoContent* posterVideo) = 0;
    // The running routine notices at its next step and winds down without a film.
    virtual void Cancel();
    // How far the film is made (0 to 1) when the film's clock does not tell it.
    virtual std::optional<double> FilmProgress() const { return std::nullopt; }

    bool GetIsRecording() const { return isRecording; }
    void SetCaptureObject(std::shared_ptr<FileContainer> result) { recordingResult = std::move(result); }
    // Why the last recording ended without a film; empty after a film.
    const std::string& FailureReason() const { return failureReason; }

    // Selects the middle instruction, takes the film's thumbnail from it, then selects the first.
    engine::Routine PrepareManuscript(engine::Ref<Manuscript> manuscript);
    // Burned-in subtitles are drawn by the capture camera while recording; the action gives the
    // preview camera back.
    std::function<void()> SetupSubtitlesWithTeardown(ISubtitleDrawer* subtitleDrawer);

protected:
    // Also the engine's fixed capture step: 1/FRAMERATE s while set, real time otherwise.
    void SetIsRecording(bool recording);
    void Fail(const std::string& reason);

    engine::Ref<ManuscriptManager> manager;
    PreviewGetter previewController;
    IManuscriptStateHost* host;
    bool isRecording = false;
    std::shared_ptr<FileContainer> recordingResult;
    std::string failureReason;
};

} // namespace qv
