/*
 * Records a manuscript to a film file as a routine, in one of two ways. With a worker program set,
 * FilmInSegments splits the frames among processes that write silent videos while this process
 * mixes the sound. Otherwise, or after the workers failed, the film plays here and the render
 * callbacks capture it frame by frame. Both ways meet at the muxer, which joins pictures and
 * sound. A process that is itself a segment worker runs the same code for its own frame range and
 * ends before the muxing. The steps share failureReason and isRecording, which decide whether the
 * result counts as complete.
 */
#include "render/LinuxRecorder.h"

#include "render/AndroidScreenCapture.h"
#include "render/AudioGenerator.h"
#include "render/CaptureRenderer.h"
#include "render/FilmSegmentWorkers.h"
#include "render/FilmWorkerStandbys.h"
#include "render/HardcodedSubtitleDrawer.h"
#include "render/IRecordingPreview.h"
#include "render/Muxer.h"
#include "native/QuorvaneCapture.h"
#include "render/ScreenCaptureBase.h"
#include "render/Watermark.h"

#include "content/VideoContent.h"
#include "host/files/FilePaths.h"
#include "manuscript/IManuscriptStateHost.h"
#include "manuscript/ISubtitleDrawer.h"
#include "manuscript/Manuscript.h"
#include "manuscript/ManuscriptManager.h"
#include "manuscript/RenderTime.h"

#include "engine/Animator.h"
#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Scene.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <limits>
#include <system_error>
#include <thread>

namespace qv {

namespace fs = std::filesystem;

LinuxRecorder::LinuxRecorder(ManuscriptManager* manager_, PreviewGetter preview, IManuscriptStateHost* host_)
    : RecorderBase(manager_, std::move(preview), host_) {
    StartStandbysInTurn(STANDBY_DELAY_SECONDS);
}

// The render callbacks and the pre-roll step capture this, so they have to be taken back before
// the recorder goes.
LinuxRecorder::~LinuxRecorder() { Detach(); }

engine::Routine LinuxRecorder::Record(Manuscript* manuscript, ISubtitleDrawer* subtitleDrawer, VideoContent* posterVideo) {
    return Recording(engine::Ref<Manuscript>(manuscript), subtitleDrawer, posterVideo);
}

// Gives the lack of disk space as the reason when the folder's volume has less than
// LOW_SPACE_BYTES free, and otherwise returns the given text. If the free space cannot be read,
// the given text stands too.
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
        // Removal has its own error code: the loop condition tests ec, so a single file that
        // cannot be deleted would otherwise end the sweep early.
        std::error_code removed;
        // Both tests must hold, so a finished film that merely bears FILM_NAME is kept, as are
        // unrelated partial files in the folder.
        if (ours && partial) fs::remove(it->path(), removed);
    }
}

} // namespace

std::vector<std::string> LinuxRecorder::WorkerEnvironment(int renderThreads) {
    // The worker's allocations go on huge pages where the system allows it: a worker touches a few
    // hundred megabytes once, and fewer page faults start it sooner.
    std::string tunables = "glibc.malloc.hugetlb=1";
    // Settings already in the environment are kept and come first, joined by the colon glibc
    // expects: "a=1" becomes "a=1:glibc.malloc.hugetlb=1".
    if (const char* own = std::getenv("GLIBC_TUNABLES"); own && *own) tunables = std::string(own) + ":" + tunables;
    return {"LP_NUM_THREADS=" + std::to_string(renderThreads), "GLIBC_TUNABLES=" + tunables};
}

namespace {

// Empty until PrepareStandbys first names the folder, and again after EndStandbys. The emptiness
// is what tells both whether there is a folder.
std::string& StandbyFolder() {
    static std::string folder;
    return folder;
}

} // namespace

// One pool serves the whole process and does not end with a recorder, so waiting workers remain
// available to the next one.
FilmWorkerStandbys& LinuxRecorder::Standbys() {
    static FilmWorkerStandbys pool;
    return pool;
}

// Raises the number of waiting workers by at most atMost, up to the count a long film would use.
// With 2 waiting, atMost 1 and a count of 4, Fill is given a target of 3. A negative atMost counts
// as 0.
void LinuxRecorder::PrepareStandbys(int atMost) {
    // A segment worker must not start workers of its own, and without a program there is nothing
    // to start.
    if (workerProgram.empty() || FilmSegment::WorkerJob()) return;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // As many as a long film is recorded in, with their render threads.
    const int count = SegmentsFor(std::numeric_limits<int>::max() / 2);
    if (StandbyFolder().empty()) {
        // The process id keeps the folders of several running editors apart, so that EndStandbys
        // removes only the one named here.
        StandbyFolder() = (fs::path(FilePaths::TemporaryCachePath()) / "FilmStandbys" / std::to_string(::getpid())).string();
    }
    Standbys().Fill(workerProgram, std::min(count, Standbys().Waiting() + std::max(0, atMost)),
                    WorkerEnvironment(FilmSegment::RenderThreadsFor(count, cores)), StandbyFolder());
}

void LinuxRecorder::StartStandbysInTurn(double delaySeconds) {
    if (workerProgram.empty() || FilmSegment::WorkerJob()) return;
    // The delay and the spacing need a component to run the routine. Without one, a single direct
    // call fills the pool instead.
    if (engine::Component* runner = host ? host->RoutineRunner() : nullptr) {
        runner->StartRoutine(StandbysInTurn(delaySeconds));
    } else {
        PrepareStandbys();
    }
}

// Starts the standbys one by one with a pause after each, which spreads their start-up load
// instead of letting it fall on one moment.
engine::Routine LinuxRecorder::StandbysInTurn(double delaySeconds) {
    co_await engine::SecondsRealtime(delaySeconds);
    for (int turn = 0; turn < FilmSegment::MAX_SEGMENTS; ++turn) {
        const int before = Standbys().Waiting();
        PrepareStandbys(1);
        // No growth means that the pool is full or the start did not succeed; in both cases
        // further turns would bring nothing.
        if (Standbys().Waiting() <= before) co_return;
        co_await engine::SecondsRealtime(STANDBY_INTERVAL_SECONDS);
    }
}

// The processes end before their folder is deleted. Clearing the name afterwards lets a later
// PrepareStandbys name it again.
void LinuxRecorder::EndStandbys() {
    Standbys().KillAll();
    if (!StandbyFolder().empty()) {
        std::error_code ec;
        fs::remove_all(StandbyFolder(), ec);
        StandbyFolder().clear();
    }
}

// Rounds up, so a begun frame counts as a whole one: at 30 frames a second 1000 ms give 30 frames
// and 1001 ms give 31. The product is taken in 64 bits because at that rate it would leave the
// range of int beyond about 71.5 million ms.
int LinuxRecorder::FramesFor(int durationMS) {
    return static_cast<int>((static_cast<std::int64_t>(durationMS) * FRAMERATE + 999) / 1000);
}

int LinuxRecorder::SegmentsFor(int frames) {
    if (const char* fixed = std::getenv(SEGMENTS_SETTING); fixed && *fixed) {
        char* end = nullptr;
        const long n = std::strtol(fixed, &end, 10);
        // The whole text must be a number of at least 1, so "4x" and "0" are both refused and the
        // automatic choice below applies.
        if (end && *end == '\0' && n >= 1) {
            // The limit is applied while the number is still a long, so a huge setting is capped
            // and not cut off by the cast. What counts is the number of pieces Split really makes,
            // not the number asked for.
            return static_cast<int>(FilmSegment::Split(frames, static_cast<int>(std::min<long>(n, FilmSegment::MAX_SEGMENTS)),
                                                       ScreenCaptureBase::FILM_KEY_FRAME_INTERVAL).size());
        }
        engine::Log::Warning(std::string(SEGMENTS_SETTING) + " is not a number of segments; it is left aside.");
    }
    return FilmSegment::ChooseCount(frames, std::thread::hardware_concurrency());
}

// Has a value only while workers do the filming, since segmentFramesFilmed is -1 otherwise. With
// 300 of 1200 frames filmed it is 0.25.
std::optional<double> LinuxRecorder::FilmProgress() const {
    if (segmentFramesFilmed < 0 || frameBudget <= 0) return std::nullopt;
    return static_cast<double>(segmentFramesFilmed) / frameBudget;
}

// Mixes the whole film's sound into TEMP_AUDIO, using the generator on the preview camera and
// adding one if there is none. Exceptions end here: they become a failure reason and a false
// return.
bool LinuxRecorder::MakeSound(Manuscript& m, const std::string& folder) {
    engine::Object* cameraObject = m.GetScene().Find(CaptureRenderer::PREVIEW_CAMERA);
    AudioGenerator* generator = cameraObject ? cameraObject->GetComponent<AudioGenerator>() : nullptr;
    if (cameraObject && !generator) generator = cameraObject->AddComponent<AudioGenerator>();
    if (!generator) {
        Fail("There is no preview camera to mix the sound on.");
        return false;
    }
    try {
        std::vector<std::shared_ptr<AudioCurve>> curves = m.GatherAudioCurves();
        generator->GenerateAudio(m.GetPlayTimeMS(), TEMP_AUDIO, curves);
        // Remembered so that a recording that falls back from the workers to this process does not
        // mix the same sound twice.
        soundMade = true;
    } catch (const std::exception& e) {
        Fail(WriteFailure(std::string("The film's sound could not be written: ") + e.what(), folder));
        return false;
    }
    return true;
}

// Moves the clock by one film frame without capturing anything, so that a worker reaches its
// segment at the same film time as a recording in one piece would. With segmentStart 300 it runs
// 300 times and then removes itself.
void LinuxRecorder::PreRollFrame() {
    RenderTime::UpdateCurrentTimeMS(1.0f / static_cast<float>(FRAMERATE));
    if (++filmFrame >= segmentStart) FilmSegment::SetPreRollStep(nullptr);
}

void LinuxRecorder::OnPreRenderFrame() {
    if (capturer) capturer->BeginCaptureFrame();
}

void LinuxRecorder::OnPostRenderFrame() {
    // While the capturer cannot take a frame the clock is left alone too. Moving it regardless
    // would drop that moment from the film and shift the picture against the sound.
    if (!capturer || !capturer->IsRunning() || !capturer->ReadyForNewFrame()) return;
    RenderTime::UpdateCurrentTimeMS(1.0f / static_cast<float>(FRAMERATE));
    // The clock has already moved on here, so after the last frame of the range playback can still
    // run towards its end without anything more being captured.
    if (filmFrame >= segmentEnd) return;
    capturer->CaptureFrame();
    capturer->EndCaptureFrame();
    ++capturedFrames;
    ++filmFrame;
    if (filmFrame >= segmentEnd) FilmSegment::SetFilming(false);
    // A segment worker tells the recording that started it how far it is.
    if (FilmSegment::WorkerJob()) {
        // The number counts this segment's own frames, not the film's. The flush matters because
        // output to a pipe is otherwise held back in a buffer and the progress would arrive late.
        std::printf("frames %d\n", capturedFrames);
        std::fflush(stdout);
    }
}

// May be called repeatedly: it runs after the filming and again from the destructor. The second
// time hooked is empty, so no handle is removed twice.
void LinuxRecorder::Detach() {
    FilmSegment::SetPreRollStep(nullptr);
    FilmSegment::SetFilming(false);
    if (PreviewRenderer* renderer = hooked.Get()) {
        renderer->RemoveOnPreRenderCallback(preHandle);
        renderer->RemoveOnPostRenderCallback(postHandle);
    }
    hooked = engine::Ref<PreviewRenderer>();
    preHandle = postHandle = 0;
}

// Fills files with one video path per segment, in film order. Failure is reported through
// failureReason, with files left empty. The vector is used across suspensions, so it has to live
// in the caller for as long as this routine runs.
engine::Routine LinuxRecorder::FilmInSegments(engine::Ref<Manuscript> manuscript, bool burnedSubtitles,
                                              std::vector<std::string>& files) {
    // This plain pointer is used only up to the first suspension. After that the manuscript may
    // have been closed, so it is asked for again through the reference.
    Manuscript* m = manuscript.Get();
    IRecordingPreview* preview = previewController ? previewController() : nullptr;
    CaptureRenderer* capture = preview ? preview->CaptureRenderingComponent() : nullptr;
    if (!m || !capture) {
        Fail("The manuscript or its capture renderer is gone.");
        co_return;
    }
    // Nothing is drawn here meanwhile: the cores are the workers'.
    preview->TogglePreviewRenderer(false);

    const std::string folder = FilePaths::PersistentDataPath();
    const fs::path cacheRoot = fs::path(FilePaths::TemporaryCachePath()) / "FilmSegments";
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::vector<FilmSegment> segments = FilmSegment::Split(frameBudget, segmentCount, ScreenCaptureBase::FILM_KEY_FRAME_INTERVAL);
    // Split may settle on another number of pieces than was asked for, and the thread share below
    // has to fit the real one.
    segmentCount = static_cast<int>(segments.size());
    const int threads = FilmSegment::RenderThreadsFor(segmentCount, cores);
    engine::Object* markObject = m->GetScene().Find(Watermark::OBJECT_NAME);
    const Watermark* mark = markObject ? markObject->GetComponent<Watermark>() : nullptr;
    const bool watermark = mark && mark->IsActive();
    engine::Log::Info("Recording the film in " + (segmentCount == 1 ? std::string("1 piece") : std::to_string(segmentCount) + " segments") +
                      " by workers, " + std::to_string(threads) + " render threads each");

    std::vector<FilmSegmentWorkers::Job> jobs;
    std::error_code ec;
    fs::remove_all(cacheRoot, ec);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const FilmSegment& segment = segments[i];
        // The name starts with TEMP_VIDEO and contains ".part", the two marks by which
        // RemoveRecordingLeftovers finds such a file after a failure.
        const std::string output = (fs::path(folder) / (std::string(TEMP_VIDEO) + ".part-" + std::to_string(i) + ".mp4")).string();
        const fs::path cache = cacheRoot / std::to_string(i);
        fs::create_directories(cache, ec);
        files.push_back(output);
        FilmSegmentWorkers::Job job;
        job.arguments = {workerProgram, "--film-segment", "--manuscript", m->ID,
                         "--first", std::to_string(segment.first), "--count", std::to_string(segment.count),
                         "--output", output, "--size", std::to_string(capture->Width()) + "x" + std::to_string(capture->Height()),
                         "--data", folder, "--cache", cache.string()};
        // The last worker films up to the end by its own timing of the manuscript and is not held
        // to the count given here.
        if (segment.last) job.arguments.push_back("--last");
        if (burnedSubtitles) job.arguments.push_back("--burned-subtitles");
        if (watermark) job.arguments.push_back("--watermark");
        job.environment = WorkerEnvironment(threads);
        job.logPath = (cache / "worker.log").string();
        job.frames = segment.count;
        job.toTheEnd = segment.last;
        jobs.push_back(std::move(job));
    }

    FilmSegmentWorkers workers;
    std::string error;
    const double seconds = static_cast<double>(frameBudget) / FRAMERATE;
    // Made before the thread, the flag outlives it: a routine ended early joins the thread on its way out.
    std::atomic<bool> soundEncoded{false};
    std::jthread soundAhead;
    if (!workers.Start(std::move(jobs), error, &Standbys())) {
        Fail(error);
    } else {
        segmentFramesFilmed = 0;
        // While the workers film: the thumbnail, the sound track and its encoding for the muxer.
        {
            engine::Routine prepare = PrepareManuscript(manuscript);
            co_await prepare;
        }
        // The getter is asked again after the wait, as the preview may be gone by now. Its
        // renderer is switched off once more to leave the cores to the workers.
        if (IRecordingPreview* p = previewController ? previewController() : nullptr) p->TogglePreviewRenderer(false);
        if (!manuscript.Get()) {
            workers.KillAll();
            Fail("The manuscript was closed.");
        } else if (!MakeSound(*manuscript.Get(), folder)) {
            workers.KillAll();
        } else {
            // The encoding runs beside the frame loop. Path and length are copied into the thread,
            // and only the flag is shared, which is why it is atomic.
            soundAhead = std::jthread([&soundEncoded, seconds, sound = (fs::path(folder) / TEMP_AUDIO).string()] {
                native::PrepareMuxAudio(sound.c_str(), seconds);
                soundEncoded = true;
            });
        }
        // The time allowed grows with the film: one of 60 seconds gets 1200 seconds on top of the
        // fixed share.
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::duration<double>(SEGMENTS_DEADLINE_SECONDS + 20.0 * seconds);
        for (;;) {
            // isRecording can be cleared from outside while this routine is suspended, so each
            // turn looks at it before asking the workers.
            if (!isRecording) {
                workers.KillAll();
                Fail("The recording was cancelled.");
                break;
            }
            const FilmSegmentWorkers::State state = workers.Poll(error);
            segmentFramesFilmed = workers.FramesFilmed();
            if (state == FilmSegmentWorkers::State::Failed) {
                Fail(error);
                break;
            }
            if (state == FilmSegmentWorkers::State::Done) break;
            // Tested after Done, so workers that have finished are not failed for being late.
            if (std::chrono::steady_clock::now() > deadline) {
                workers.KillAll();
                Fail("The film's segments took too long.");
                break;
            }
            // The frame loop runs unpaced while a film records; this process only waits.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            co_await engine::NextFrame{};
        }
    }
    // The encoding takes a fraction of the film's time; it is waited for, not left behind.
    while (soundAhead.joinable() && !soundEncoded.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        co_await engine::NextFrame{};
    }
    // The loop above has waited for the flag, so the join has next to nothing left to wait for and
    // does not hold up a frame.
    if (soundAhead.joinable()) soundAhead.join();
    // A piece is useless without the others, so after a failure they are all removed and the list
    // is emptied for the caller.
    if (!failureReason.empty()) {
        for (const std::string& file : files) fs::remove(file, ec);
        files.clear();
    }
    // The workers end before the logs and cache folders they write to are removed.
    workers.KillAll();
    for (const std::string& log : workers.LogPaths()) fs::remove(log, ec);
    fs::remove_all(cacheRoot, ec);
    // The next recording's workers start while this one is joined and shown.
    StartStandbysInTurn(STANDBY_INTERVAL_SECONDS);
}

// Runs one recording from start to finish. Once SetIsRecording(true) has been called, every way
// out sets it back to false, and a new early exit has to do the same. Pointers to the preview are
// fetched again after longer waits.
engine::Routine LinuxRecorder::Recording(engine::Ref<Manuscript> manuscript, engine::Ref<ISubtitleDrawer> subtitleDrawer,
                                         VideoContent* posterVideo) {
    failureReason.clear();
    soundMade = false;
    capturedFrames = 0;
    filmFrame = 0;
    segmentCount = 1;
    // -1 means that no workers are filming, which FilmProgress answers with no value; 0 would
    // already mean progress of nothing.
    segmentFramesFilmed = -1;
    const std::optional<FilmSegment> job = FilmSegment::WorkerJob();
    if (!recordingResult) recordingResult = std::make_shared<FileContainer>();
    recordingResult->SetRecordingComplete(false);
    // Checked before the recording state is switched on, so this exit has nothing to undo.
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
    // The film does not depend on how long the stage stood in the editor before: every animation
    // starts over, and from here on the engine steps exactly one film frame per frame.
    for (engine::Animator* animator : m->GetScene().FindObjectsOfType<engine::Animator>(true)) animator->RestartStates();

    {
        const int durationMS = m->GetPlayTimeMS();
        frameBudget = FramesFor(durationMS);
        // The clamps keep the range inside the film as timed here. With 300 frames, a segment
        // starting at 250 with a count of 100 ends at 300, and one starting at 320 becomes empty
        // instead of negative.
        segmentStart = job ? std::min(job->first, frameBudget) : 0;
        // The last segment runs to the end of the film as this process times it.
        segmentEnd = job && !job->last ? std::min(job->first + job->count, frameBudget) : frameBudget;
        std::error_code ec;
        // A worker leaves the sound file alone: it is given the data folder of the recording that
        // started it, which may be writing the sound there at this moment.
        if (!job) fs::remove(fs::path(folder) / TEMP_AUDIO, ec);
    }

    IRecordingPreview* preview = previewController ? previewController() : nullptr;
    CaptureRenderer* capture = preview ? preview->CaptureRenderingComponent() : nullptr;
    if (!preview || !capture) {
        Fail("There is no capture renderer to record with.");
        SetIsRecording(false);
        co_return;
    }

    // Subtitles written out as a file are gathered while the film plays here: such a film is
    // recorded in one piece.
    auto* burned = dynamic_cast<HardcodedSubtitleDrawer*>(subtitleDrawer.Get());
    const bool subtitleFile = subtitleDrawer.Get() && !burned;
    // The film is made by worker processes, one or more: what it shows then depends on the
    // manuscript alone, not on what the editor did before (a worker starts afresh).
    bool byWorkers = !job && !workerProgram.empty() && !subtitleFile;
    // Further processes are started only by a recording that is not itself a worker. Burned-in
    // subtitles do not stand in the way, since the workers can draw them.
    segmentCount = byWorkers ? SegmentsFor(frameBudget) : 1;
    std::vector<std::string> videoFiles;
    std::function<void()> teardown;

    if (byWorkers) {
        // From now on the page hears of the workers' frames, not of this process's clock.
        segmentFramesFilmed = 0;
        engine::Routine film = FilmInSegments(manuscript, burned != nullptr, videoFiles);
        co_await film;
        preview = previewController ? previewController() : nullptr;
        if (preview) {
            preview->TogglePreviewRenderer(false);
            preview->SetActiveRenderingComponent(preview->PreviewRenderingComponent());
            preview->TogglePreviewRenderer(true);
        }
        // A worker sees the manuscript afresh and can see it otherwise (a platform that went away
        // meanwhile changes what loads): the film is then made here, as the editor shows it.
        if (!failureReason.empty() && isRecording) {
            // Reached only while isRecording still holds: a cancelled recording is not tried again
            // here.
            engine::Log::Warning("Recording the film in this process instead, after: " + failureReason);
            // The film now takes longer: the editor says why.
            if (host) host->RaisePageEvent("RecordingFallback", engine::Json::array({failureReason}));
            // The old reason has to go, because any text left in failureReason would make the
            // checks after the filming reject the new film. soundMade is kept, so sound that was
            // already mixed is used again.
            failureReason.clear();
            if (recordingResult) recordingResult->SetRecordingComplete(false);
            videoFiles.clear();
            byWorkers = false;
            segmentCount = 1;
            segmentFramesFilmed = -1;
        }
    }
    // The whole sound track, before the first frame; silence when no instruction sounds. A
    // segment worker films pictures only: the recording that started it has the sound.
    if (!byWorkers && !job && !soundMade && !MakeSound(*m, folder)) {
        RemoveRecordingLeftovers(folder);
        SetIsRecording(false);
        co_return;
    }
    if (!byWorkers) {
        // A worker writes to the path it was given, and a recording in one piece to TEMP_VIDEO.
        capturer = std::make_unique<AndroidScreenCapture>(job ? job->output : TEMP_VIDEO, TEMP_AUDIO);
        capturer->InitCapturer(capture->Width(), capture->Height(), ScreenCaptureBase::FILM_FRAME_RATE,
                               ScreenCaptureBase::FILM_BIT_RATE, ScreenCaptureBase::FILM_KEY_FRAME_INTERVAL);
        if (capturer->HasFailed()) {
            Fail(WriteFailure("The video encoder could not be started.", folder));
            capturer.reset();
            SetIsRecording(false);
            co_return;
        }
        capturer->SetReadbackDepth(READBACK_DEPTH);
        // The poster video belongs at the end of the film, so among the workers only the one with
        // the last segment adds it.
        if (posterVideo && posterVideo->FilePath && (!job || job->last)) {
            capturer->AddEndFrameVideo(posterVideo->FilePath->FullName());
        }

        {
            engine::Routine prepare = PrepareManuscript(manuscript);
            co_await prepare;
        }
        // Kept to be called on each way out from here on. It stays empty when workers made the
        // film, hence the tests before the calls.
        teardown = SetupSubtitlesWithTeardown(subtitleDrawer.Get());
        preview = previewController ? previewController() : nullptr;
        if (preview) preview->ToggleManualTimeIncrements(true);

        if (ManuscriptManager* library = manager.Get()) library->StartPlayback(true, subtitleDrawer.Get(), nullptr);
        PreviewRenderer* active = preview ? preview->ActiveScreenRenderer() : nullptr;
        if (active) {
            // The renderer is remembered together with both handles, because Detach can take the
            // callbacks back only from the renderer they were added to.
            hooked = engine::Ref<PreviewRenderer>(active);
            preHandle = active->AddOnPreRenderCallback([this] { OnPreRenderFrame(); });
            postHandle = active->AddOnInternalPostRenderCallback([this] { OnPostRenderFrame(); });
            capturer->SetRenderTexture(hooked);
        }
        // The frames before a worker's segment are stepped without being drawn, from this frame on.
        if (segmentStart > 0) FilmSegment::SetPreRollStep([this] { PreRollFrame(); });
        capturer->StartCapturing();
        FilmSegment::SetFilming(true);

        // Playback ends on its own; the limit only guards against a playback that never does.
        const int frameLimit = (manuscript ? manuscript->GetPlayTimeMS() : 0) * FRAMERATE / 1000 + PLAY_MARGIN_FRAMES;
        // Counts the turns of this loop, not captured frames, so it also grows while nothing is
        // being captured and a stalled playback still reaches the limit.
        int frames = 0;
        for (;;) {
            ManuscriptManager* library = manager.Get();
            if (!library || !library->IsPlaybackRunning()) break;
            // This only asks for the stop; the loop is left when the test above finds playback no
            // longer running. A worker stops as soon as its range is filmed and does not play the
            // rest.
            if (!isRecording || capturer->HasFailed() || (job && filmFrame >= segmentEnd)) library->StopPlayback();
            if (++frames > frameLimit) {
                Fail("The manuscript did not finish playing.");
                library->StopPlayback();
                break;
            }
            co_await engine::NextFrame{};
        }
        if (capturer->HasFailed()) Fail(WriteFailure("The video encoder stopped taking frames.", folder));
        if (!active) Fail("There was no renderer to record from.");
        // The pieces are joined end to end, so a single missing frame would move everything after
        // it against the sound. A range from 300 to 600 needs exactly 300 captures.
        if (job && failureReason.empty() && capturedFrames != segmentEnd - segmentStart) {
            Fail("The segment has " + std::to_string(capturedFrames) + " of its " + std::to_string(segmentEnd - segmentStart) +
                 " frames.");
        }

        {
            // Decided before the stop, since the capturer has to know whether the video is to be
            // finished or dropped. The encoder's ending is judged only for a film that is kept.
            const bool keep = isRecording && failureReason.empty();
            engine::Routine stop = capturer->StopCapturing(keep);
            co_await stop;
            if (keep && (capturer->HasFailed() || !capturer->EncoderFinished())) {
                Fail(WriteFailure("The video encoder could not finish the film.", folder));
            }
        }

        // The callbacks go before the renderer is switched back, so that frames of the ordinary
        // preview do not reach them.
        Detach();
        preview = previewController ? previewController() : nullptr;
        if (preview) {
            preview->TogglePreviewRenderer(false);
            preview->SetActiveRenderingComponent(preview->PreviewRenderingComponent());
            preview->TogglePreviewRenderer(true);
            preview->ToggleManualTimeIncrements(false);
        }
        videoFiles.push_back(capturer->VideoFilePath());

        // A segment worker's film is its segment's silent video; the others' files are not its own.
        if (job) {
            // Cancelling is turned into a failure first, so that the branch below deletes the
            // unfinished piece.
            if (!isRecording) Fail("The recording was cancelled.");
            if (failureReason.empty()) {
                recordingResult->SetName(fs::path(capturer->VideoFilePath()).filename().string());
                recordingResult->SetFilePath(capturer->VideoFilePath());
                recordingResult->SetRecordingComplete(true);
            } else {
                std::error_code removed;
                fs::remove(capturer->VideoFilePath(), removed);
            }
            if (teardown) teardown();
            capturer.reset();
            SetIsRecording(false);
            co_return;
        }
    }

    const std::string output = (fs::path(folder) / FILM_NAME).string();
    Muxer muxer;
    // Here both ways meet: the list holds one file per segment in film order, or the single file
    // recorded in this process.
    muxer.AddVideoSegments(0, videoFiles);
    muxer.AddAudioFile(0, (fs::path(folder) / TEMP_AUDIO).string());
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
        // ec has to be tested as well: on an error file_size returns the largest possible value
        // and not 0, so the size test alone would let it pass.
        Fail(WriteFailure("The film file is missing after muxing.", folder));
    } else {
        recordingResult->SetName(FILM_NAME);
        recordingResult->SetFilePath(output);
        recordingResult->SetRecordingComplete(true);
        engine::Log::Info("Export done:" + output);
    }

    if (teardown) teardown();
    capturer.reset();
    if (byWorkers) {
        // The pieces go whether the muxing succeeded or not, as a later recording films its own.
        for (const std::string& file : videoFiles) fs::remove(file, ec);
    }
    if (!failureReason.empty()) {
        RemoveRecordingLeftovers(folder);
        fs::remove(fs::path(output).string() + ".part.mp4", ec);
    }
    // Comes last, so that whoever sees the recording end finds the result and the failure reason
    // already settled.
    SetIsRecording(false);
}

} // namespace qv
