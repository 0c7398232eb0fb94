#include "speech/TTSObject.h"

#include "speech/WavClipLoader.h"

#include "engine/Guid.h"
#include "engine/Log.h"
#include "engine/MainThread.h"
#include "engine/Time.h"
#include "host/files/FilePaths.h"
#include "host/files/NormalFileHandle.h"
#include "speech/FileRemover.h"
#include "speech/LineAudio.h"
#include "speech/MobileSoXPipeline.h"
#include "speech/WavObject.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

namespace qv {
namespace {

constexpr const char* kTag = "TTSObject::RequestLipAndAudioResponse";
// How long the frame that starts a job waits for a line spoken into memory: a 3 s line takes
// about 5 ms, a 30 s line 50 ms, which then go on across frames without holding any.
constexpr std::chrono::milliseconds kInFrameWait{10};

bool FileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

void RemoveFile(const std::string& path) {
    if (path.empty()) return;
    FileRemover::Remove(path);
}

// One job's state. Whatever intermediate file is still owned when the job ends without
// delivering (a failure, or the routine abandoned) is removed here.
struct Job {
    std::shared_ptr<TTSVoiceBase> voice;
    std::shared_ptr<const VoiceEffect> effect;
    std::string text;
    InstructionTrack* track = nullptr;
    std::string cacheDir;
    TTSObject::ResultCallback callback;

    TTSLinePtr line = std::make_shared<TTSLine>();
    std::string audioOutPath;
    bool ownsAudioOut = false; // the synthesized file is ours to remove
    std::unique_ptr<ISoXPipeline> pipeline;
    std::string streamedInput; // the growing file the pipeline was begun on, if it was
    bool streamTried = false;
    bool reported = false;  // the pipeline has answered (or the wait for it ended)
    JobStatus status = JobStatus::Processing;
    std::string outputFile; // the effect output, ours to remove
    engine::AudioClipPtr audioClip;

    ~Job() {
        StopPipeline();
        RemoveIntermediateFiles();
    }

    // Once destroyed, a pipeline calls back no more and leaves no output of a chain it had begun.
    void StopPipeline() {
        if (pipeline == nullptr) return;
        pipeline->Destroy();
        pipeline.reset();
        streamedInput.clear();
    }

    void RemoveIntermediateFiles() {
        if (ownsAudioOut) RemoveFile(audioOutPath);
        ownsAudioOut = false;
        RemoveFile(outputFile);
        outputFile.clear();
    }

    void Fail() {
        StopPipeline();
        RemoveIntermediateFiles();
        if (callback) callback(track, nullptr, nullptr, text);
        callback = nullptr;
    }
};

// Steps a routine once; false when it has ended (or thrown).
bool StepOnce(engine::Routine& routine, const char* what) {
    try {
        return routine.Step();
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string(kTag) + " " + what + " failed: " + e.what());
    } catch (...) {
        engine::Log::Warning(std::string(kTag) + " " + what + " failed");
    }
    return false;
}

// The effect's output as a clip, named by a fresh GUID as the effect's output files are.
engine::AudioClipPtr ClipOf(std::vector<float> samples, int channels) {
    if (channels <= 0 || samples.size() < static_cast<std::size_t>(channels)) return nullptr;
    return engine::AudioClip::CreateWithData(engine::Guid::NewGuid().ToString(), channels, MobileSoXPipeline::OUTPUT_SAMPLE_RATE,
                                             std::move(samples));
}

// Writes a line spoken into memory as the float file a voice would have written; empty on failure.
std::string WriteRawFile(const LineAudio& audio) {
    const std::vector<float> samples = audio.Samples();
    std::error_code ec;
    std::filesystem::create_directories(FilePaths::PersistentDataPath(), ec);
    const std::string path =
        (std::filesystem::path(FilePaths::PersistentDataPath()) / (engine::Guid::NewGuid().ToString() + ".raw")).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(float)));
    out.close();
    if (!out) {
        std::filesystem::remove(path, ec);
        return {};
    }
    return path;
}

// Steps a voice routine once per frame until it ends. A routine that throws ends the step.
engine::Routine StepToEnd(engine::Routine routine, std::string what) {
    for (;;) {
        bool running = false;
        try {
            running = routine.Step();
        } catch (const std::exception& e) {
            engine::Log::Warning(std::string(kTag) + " " + what + " failed: " + e.what());
            co_return;
        } catch (...) {
            engine::Log::Warning(std::string(kTag) + " " + what + " failed");
            co_return;
        }
        if (!running) co_return;
        co_await engine::NextFrame{};
    }
}

} // namespace

void TTSObject::TriggerSpeakRequest(std::shared_ptr<TTSVoiceBase> voice, std::shared_ptr<const VoiceEffect> voiceEffect,
                                    std::string text, ResultCallback callback, InstructionTrack* mainTrack,
                                    std::string cacheDir) {
    StartRoutine(RequestLipAndAudioResponse(std::move(voice), std::move(voiceEffect), std::move(text), mainTrack,
                                            std::move(cacheDir), std::move(callback)));
}

engine::Routine TTSObject::RequestLipAndAudioResponse(std::shared_ptr<TTSVoiceBase> voice,
                                                      std::shared_ptr<const VoiceEffect> voiceEffect, std::string text,
                                                      InstructionTrack* mainTrack, std::string cacheDir,
                                                      ResultCallback callback) {
    auto job = std::make_shared<Job>();
    job->voice = std::move(voice);
    job->effect = std::move(voiceEffect);
    job->text = std::move(text);
    job->track = mainTrack;
    job->cacheDir = std::move(cacheDir);
    job->callback = std::move(callback);

    std::weak_ptr<Job> weak = job;
    ISoXPipeline::CompleteCallback onReport = [this, weak](const std::optional<std::string>& outPath) {
        auto j = weak.lock();
        if (j == nullptr || j->reported) return;  // the job is gone, or this is a second report
        j->reported = true;
        if (outPath && FileExists(*outPath)) {
            if (j->ownsAudioOut) {
                RemoveFile(j->audioOutPath);
                j->ownsAudioOut = false;
            }
            j->outputFile = *outPath;
            StartRoutine(ReadAudioClip(*outPath, [weak](engine::AudioClipPtr clip) {
                auto k = weak.lock();
                if (k == nullptr) return;
                k->status = clip != nullptr ? JobStatus::Success : JobStatus::Failure;
                k->audioClip = std::move(clip);
            }));
        } else {
            engine::Log::Info(std::string(kTag) + " no outsoxfile found: " + outPath.value_or(""));
            j->status = JobStatus::Failure;
        }
    };
    // A report from another thread is handled on the main thread.
    const ISoXPipeline::CompleteCallback report = [onReport](const std::optional<std::string>& outPath) {
        if (engine::MainThread::IsMainThread()) {
            onReport(outPath);
        } else {
            engine::MainThread::Post([onReport, outPath] { onReport(outPath); });
        }
    };
    const auto newPipeline = [this] {
        return pipelineFactory_ ? pipelineFactory_() : std::unique_ptr<ISoXPipeline>(std::make_unique<MobileSoXPipeline>());
    };

    // Synthesis, one step per frame; the status it reports plays no part, the output tells.
    // A voice that writes its samples as it speaks has the effect begin on them meanwhile; one that
    // speaks into memory has the effect follow the pieces in memory.
    if (job->voice != nullptr) {
        engine::Routine synthesis = job->voice->GenerateTTS(job->text, job->cacheDir, job->line, nullptr);
        bool running = StepOnce(synthesis, "synthesis");
        if (const auto audio = job->line->audio; audio != nullptr) {
            if (job->effect != nullptr) {
                auto pipeline = newPipeline();
                pipeline->Initialize("", job->effect, job->line->channels, job->line->sampleRate,
                                     job->line->sampleFormat, job->voice->GetSoxOutputPath(), report);
                if (pipeline->BeginInMemory(audio)) job->pipeline = std::move(pipeline);
            }
            // A short line is spoken within a few milliseconds: waiting for it here ends the job in
            // this frame, where waiting for the next frame would take several times as long.
            if (running && audio->WaitEnded(kInFrameWait)) running = StepOnce(synthesis, "synthesis");
        }
        while (running) {
            const TTSLine& line = *job->line;
            if (!job->streamTried && job->effect != nullptr && !line.growingSampleDataPath.empty()) {
                job->streamTried = true;
                auto pipeline = newPipeline();
                pipeline->Initialize(line.growingSampleDataPath, job->effect, line.channels, line.sampleRate,
                                     line.sampleFormat, job->voice->GetSoxOutputPath(), report);
                if (pipeline->BeginWhileInputGrows()) {
                    job->pipeline = std::move(pipeline);
                    job->streamedInput = line.growingSampleDataPath;
                }
            }
            co_await engine::NextFrame{};
            running = StepOnce(synthesis, "synthesis");
        }
    }

    // Spoken into memory, with the effect following it: the rest of the job in this frame.
    if (job->pipeline != nullptr && job->line->audio != nullptr && job->streamedInput.empty()) {
        if (!job->line->audio->Spoken()) {
            engine::Log::Info(std::string(kTag) + " no audioout file found: ");
            job->Fail();
            co_return;
        }
        std::optional<std::vector<float>> output = job->pipeline->FinishInMemory();
        job->StopPipeline();
        if (!output || output->empty()) {
            engine::Log::Info(std::string(kTag) + " no outsoxfile found: ");
            engine::Log::Info(std::string(kTag) + "/JobStatus.Failure");
            job->Fail();
            co_return;
        }
        job->audioClip = ClipOf(std::move(*output), job->line->channels);
        if (job->audioClip == nullptr) {
            engine::Log::Info("Error getting audio clip: the voice effect gave no whole sample frame");
            engine::Log::Info(std::string(kTag) + "/JobStatus.Failure");
            job->Fail();
            co_return;
        }
        engine::Routine analysis = job->voice->GenerateAnimationData("", job->line);
        while (StepOnce(analysis, "phoneme analysis")) co_await engine::NextFrame{};
        engine::Log::Info("Phoneme analysis done");
        auto deliver = std::move(job->callback);
        job->callback = nullptr;
        if (deliver) deliver(job->track, job->line->animationData, job->audioClip, job->text);
        co_return;
    }
    // Spoken into memory without the effect following it: the samples go to a file, as a voice
    // writing its own would have left them, and the effect runs on that.
    job->StopPipeline();
    if (job->line->audio != nullptr && job->line->audio->Spoken() && job->line->sampleDataPath.empty()) {
        job->line->sampleDataPath = WriteRawFile(*job->line->audio);
    }

    job->audioOutPath = job->line->sampleDataPath;
    const std::string soxOutputPath = job->voice != nullptr ? job->voice->GetSoxOutputPath() : std::string();
    if (!FileExists(job->audioOutPath)) {
        engine::Log::Info(std::string(kTag) + " no audioout file found: " + job->audioOutPath);
        job->Fail();
        co_return;
    }
    job->ownsAudioOut = !job->voice->FromCache(job->audioOutPath);

    // Voice effect. The pipeline may report during ApplyEffect or in a later frame (see
    // ISoXPipeline); it stays alive until it has reported, or until the wait for it times out.
    // One begun on the growing output finishes now, unless the output ended up elsewhere.
    if (job->pipeline != nullptr && job->streamedInput != job->audioOutPath) job->StopPipeline();
    if (job->pipeline == nullptr) {
        job->pipeline = newPipeline();
        job->pipeline->Initialize(job->audioOutPath, job->effect, job->line->channels, job->line->sampleRate,
                                  job->line->sampleFormat, soxOutputPath, report);
    }
    job->status = JobStatus::Processing;
    job->reported = false;
    job->outputFile.clear();
    job->audioClip = nullptr;
    job->pipeline->ApplyEffect();
    const double deadline = engine::Time::RealtimeSinceStartup() + effectTimeoutSeconds_;
    while (!job->reported) {
        if (engine::Time::RealtimeSinceStartup() >= deadline) {
            engine::Log::Warning(std::string(kTag) + " the voice effect did not report within " +
                                 std::to_string(effectTimeoutSeconds_) + " s");
            job->reported = true;
            job->status = JobStatus::Failure;
            break;
        }
        co_await engine::NextFrame{};
    }
    job->StopPipeline();

    while (job->status == JobStatus::Processing) co_await engine::NextFrame{};
    if (job->status == JobStatus::Failure) {
        engine::Log::Info(std::string(kTag) + "/JobStatus.Failure");
        job->Fail();
        co_return;
    }

    // Phoneme analysis of the audio as it will be heard; its failure does not fail the line.
    engine::Routine analysis = StepToEnd(job->voice->GenerateAnimationData(job->outputFile, job->line), "phoneme analysis");
    co_await analysis;
    engine::Log::Info("Phoneme analysis done");

    RemoveFile(job->outputFile);
    job->outputFile.clear();
    auto deliver = std::move(job->callback);
    job->callback = nullptr;
    if (deliver) deliver(job->track, job->line->animationData, job->audioClip, job->text);
}

engine::Routine TTSObject::ReadAudioClip(std::string file, ClipCallback OnDone) {
    return WavClipLoader::Load(std::move(file), [OnDone = std::move(OnDone)](engine::AudioClipPtr clip, const std::string& error) {
        if (!error.empty()) engine::Log::Info("Error getting audio clip: " + error);
        if (OnDone) OnDone(std::move(clip));
    });
}

} // namespace qv
