#pragma once
// The recorder of this system, on the desktop road: the engine steps 1/30 s per frame from the
// poster check on, and the screen and background settings are left alone. Frames go to the
// working H.264 capture over the native encoder, read back after each render of the capture
// renderer. Whatever the native side reports is checked: a film is complete only when the
// encoder and the muxer succeeded and the film file is there.
//
// With the worker program installed, the frames are filmed by processes of the same program
// (FilmSegment), a long film in segments side by side, a short one in one piece: this process
// mixes the sound and takes the thumbnail as always and the muxer joins the workers' videos
// without re-encoding. A worker starts afresh, so the film depends on the manuscript alone. In a
// segment worker the recorder films only its segment into the job's file, without sound or
// muxing. A film whose subtitles are written out as a file is filmed here, in one piece.
#include "render/RecorderBase.h"

#include "render/FilmSegment.h"
#include "render/RenderEvent.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class AndroidScreenCapture;
class FilmWorkerStandbys;
class PreviewRenderer;

class LinuxRecorder : public RecorderBase {
public:
    // Free space below which a failed write is put down to a full disk.
    static constexpr std::uintmax_t LOW_SPACE_BYTES = 32u * 1024u * 1024u;
    // Frames the play loop runs beyond the manuscript's length before it gives up on playback.
    static constexpr int PLAY_MARGIN_FRAMES = 30 * FRAMERATE;
    // Frames whose read-back is in flight while the next ones are drawn.
    static constexpr int READBACK_DEPTH = 3;

    // The setting that fixes the number of segments (1: one piece).
    static constexpr const char* SEGMENTS_SETTING = "QV_FILM_SEGMENTS";
    // How long the segments' files are waited for in all, beyond the film's own length.
    static constexpr double SEGMENTS_DEADLINE_SECONDS = 600.0;

    LinuxRecorder(ManuscriptManager* manager, PreviewGetter preview, IManuscriptStateHost* host);
    ~LinuxRecorder() override;

    // The program a segment worker runs (this program's own file); none records in one piece.
    static void SetWorkerProgram(std::string path) { workerProgram = std::move(path); }
    static const std::string& WorkerProgram() { return workerProgram; }
    // How many segments a film of frames frames is recorded in here (the setting, or by the
    // cores and the length).
    static int SegmentsFor(int frames);
    // The frames of a film of that length: rounded up, so the last frame and the tail of the last
    // sound are in it.
    static int FramesFor(int durationMS);
    // What a segment worker's environment adds to this process's.
    static std::vector<std::string> WorkerEnvironment(int renderThreads);
    // Workers waiting for the next recording's segments: as many as the longest films are
    // recorded in, started when a manuscript opens for editing and after each recording.
    static FilmWorkerStandbys& Standbys();
    // Starts standbys until they are enough, at most atMost of them now.
    static void PrepareStandbys(int atMost = FilmSegment::MAX_SEGMENTS);
    static void EndStandbys();
    // Standbys start one at a time, the first that long after a manuscript opens or a recording
    // ends: each loads the program on a core of its own while the editor goes on.
    static constexpr double STANDBY_DELAY_SECONDS = 1.0;
    static constexpr double STANDBY_INTERVAL_SECONDS = 0.2;

    engine::Routine Record(Manuscript* manuscript, ISubtitleDrawer* subtitleDrawer, VideoContent* posterVideo) override;

    void OnPreRenderFrame();
    void OnPostRenderFrame();

    // Frames handed to the capture in the last recording.
    int CapturedFrames() const { return capturedFrames; }
    // Segments the last recording was made of.
    int SegmentCount() const { return segmentCount; }
    std::optional<double> FilmProgress() const override;

private:
    // The standbys started in turn by the host's routines (at once without a host).
    void StartStandbysInTurn(double delaySeconds);
    static engine::Routine StandbysInTurn(double delaySeconds);
    engine::Routine Recording(engine::Ref<Manuscript> manuscript, engine::Ref<ISubtitleDrawer> subtitleDrawer, VideoContent* posterVideo);
    void Detach();
    void PreRollFrame();
    // The frames of the film filmed by workers into segment files, joined by the muxer.
    engine::Routine FilmInSegments(engine::Ref<Manuscript> manuscript, bool burnedSubtitles, std::vector<std::string>& files);
    // The film's whole sound track as TEMP_AUDIO; false (the failure said) when it can't be made.
    bool MakeSound(Manuscript& manuscript, const std::string& folder);
    bool soundMade = false;
    // The message of a write that failed in folder.
    static std::string WriteFailure(const std::string& what, const std::string& folder);

    std::unique_ptr<AndroidScreenCapture> capturer;
    engine::Ref<PreviewRenderer> hooked;
    RenderEvent::Handle preHandle = 0;
    RenderEvent::Handle postHandle = 0;
    int capturedFrames = 0;
    // Frames the film holds: its length at the frame rate. Playback notices its end a few frames
    // late; those frames still move the clock but are not filmed.
    int frameBudget = 0;
    // Frames the film's clock has passed (filmed or stepped before a worker's segment), and the
    // film frames this recording films: [segmentStart, segmentEnd).
    int filmFrame = 0;
    int segmentStart = 0;
    int segmentEnd = 0;
    int segmentCount = 1;
    int segmentFramesFilmed = -1;

    static inline std::string workerProgram;
};

} // namespace qv
