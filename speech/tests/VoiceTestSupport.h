#pragma once
// Helpers of the engine, device and cloud voice tests: a stage with the speech component that runs
// frames in real time (engine and service threads answer on their own clock), a microphone device
// whose analysis finds a fixed pair of phonemes in any readable WAV, what a WAV holds, and a voice
// folder with its meta and icons.
#include "SpeechTestSupport.h"
#include "engine/FrameStepper.h"
#include "engine/Loop.h"
#include "engine/MainThread.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "host/startup/MicrophoneService.h"
#include "host/files/NormalFileHandle.h"
#include "host/tests/NullMicrophoneDevice.h"
#include "speech/InternalBuffer.h"
#include "speech/TTSObject.h"
#include "speech/WavObject.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

namespace qv::testing {

struct JobResult {
    int calls = 0;
    AnimationChannelListPtr channels;
    engine::AudioClipPtr clip;

    TTSObject::ResultCallback Callback() {
        return [this](InstructionTrack*, AnimationChannelListPtr c, engine::AudioClipPtr a, const std::string&) {
            ++calls;
            channels = std::move(c);
            clip = std::move(a);
        };
    }
    std::vector<float> Samples() const {
        std::vector<float> data(static_cast<std::size_t>(clip->Samples() * clip->Channels()));
        clip->GetData(data, 0);
        return data;
    }
};

class VoiceStage {
public:
    SpeechTempDir dir;
    engine::Scene scene;
    engine::Loop loop{scene};
    engine::FrameStepper stepper{loop};
    engine::Object* object = scene.CreateObject("speaker");
    TTSObject* tts = object->AddComponent<TTSObject>();

    // Frames until done() or the real-time limit; false on the limit.
    bool RunUntil(const std::function<bool()>& done, double seconds = 20.0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            stepper.Step(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Steps a routine by hand, draining the main-thread queue between steps.
    bool Run(engine::Routine routine, double seconds = 20.0) {
        return RunUntil([&] {
            engine::MainThread::Drain();
            return !routine.Step();
        }, seconds);
    }
    JobResult Speak(std::shared_ptr<TTSVoiceBase> voice, const std::string& text, const std::string& cacheDir = "") {
        JobResult result;
        tts->TriggerSpeakRequest(std::move(voice), std::make_shared<VoiceEffect>(), text, result.Callback(), nullptr,
                                 cacheDir);
        EXPECT_TRUE(RunUntil([&] { return result.calls > 0; }));
        return result;
    }
};

// Finds "h" then "@" in every readable WAV, as a recogniser would in a short word.
class TwoPhonemeMicrophone : public NullMicrophoneDevice {
public:
    TwoPhonemeMicrophone() { MicrophoneService::ProvideMicrophoneService(this); }
    ~TwoPhonemeMicrophone() override { MicrophoneService::ProvideMicrophoneService(nullptr); }
    void CalculatePhonemesFromWav(const FileHandlePtr& file, WavHandler handler) override {
        analysed.push_back(file->InternalPath());
        WavObject wav(file, WavFileMode::ReadWav);
        if (!wav.ReadWav() || findNothing) {
            handler(nullptr, false);
            return;
        }
        InternalBuffer buffer(0.5f, 2);
        buffer.AddPhoneme({0.0f, 0.2f, "h"});
        buffer.AddPhoneme({0.2f, 0.5f, "@"});
        handler(&buffer, true);
    }

    bool findNothing = false;
    std::vector<std::string> analysed;
};

struct WavStats {
    bool read = false;
    int rate = 0;
    int channels = 0;
    int bits = 0;
    double seconds = 0.0;
    double rms = 0.0;
    double peak = 0.0;
};

inline WavStats StatsOf(const fs::path& path) {
    WavStats stats;
    WavObject wav(std::make_shared<NormalFileHandle>(path.string()), WavFileMode::ReadWav);
    if (!wav.ReadWav()) return stats;
    const WavFileData& data = *wav.FileData();
    stats.read = true;
    stats.rate = static_cast<int>(data.SAMPLE_RATE);
    stats.channels = static_cast<int>(data.CHANNELS);
    stats.bits = static_cast<int>(data.BITS_PER_SAMPLE);
    stats.seconds = stats.rate > 0 && stats.channels > 0
                        ? static_cast<double>(data.SAMPLES.size()) / stats.channels / stats.rate
                        : 0.0;
    stats.rms = Rms(data.SAMPLES);
    for (const float s : data.SAMPLES) stats.peak = std::max(stats.peak, static_cast<double>(std::fabs(s)));
    return stats;
}

// Keys of a channel list in total; 0 for none.
inline std::size_t KeyCount(const AnimationChannelListPtr& channels) {
    std::size_t keys = 0;
    if (channels == nullptr) return 0;
    for (const auto& channel : *channels) keys += static_cast<std::size_t>(channel->GetLength());
    return keys;
}

// Writes a voice meta (and the named icon files) into folder; answers the meta's path.
inline fs::path WriteVoiceFolder(const fs::path& folder, const engine::Json& meta, const std::vector<std::string>& icons) {
    fs::create_directories(folder);
    const fs::path path = folder / "voice.voicemeta";
    const std::string text = meta.dump();
    WriteBytes(path, Bytes(text.begin(), text.end()));
    for (const auto& icon : icons) WriteBytes(folder / icon, Bytes{0x89, 'P', 'N', 'G'});
    return path;
}

} // namespace qv::testing
