// A line recorded through the whole road: the recording states, the microphone device and the
// native recorder playing a spoken WAV in real time as the microphone, with the live lip sync.
#include "speech/BeginRecordingMachine.h"
#include "speech/EndRecordingMachine.h"
#include "speech/StreamedMicrophone.h"
#include "speech/VoiceRecordingAnimation.h"

#include "host/files/NormalFileHandle.h"
#include "native/MicrophoneRecorder.h"
#include "native/MonoWavReader.h"
#include "speech/tests/FakeFacialAnimation.h"
#include "speech/tests/RecordingTestSupport.h"
#include "speech/tests/SpeechTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <thread>

namespace qv {
namespace {

using testing::FakeFacialAnimation;
using testing::FakeFacialClip;
using testing::RecordingDriver;
using testing::RecordingResults;
using testing::SpeechTempDir;

const std::filesystem::path kSpoken = testing::SpeechFixtures() / "recording" / "spoken.wav";

// espeak-ng's first and last spoken moments of the fixture, and the pause between its phrases.
struct SpokenSpan {
    float first = -1, last = -1, pauseStart = 0, pauseEnd = 0;
};
SpokenSpan ReadSpan() {
    std::ifstream in(testing::SpeechFixtures() / "recording" / "spoken.phonemes.json");
    const auto json = nlohmann::json::parse(in);
    SpokenSpan span;
    const auto& phonemes = json.at("phonemes");
    for (std::size_t i = 0; i < phonemes.size(); ++i) {
        const std::string symbol = phonemes[i].at("phoneme");
        const float start = phonemes[i].at("start"), end = phonemes[i].at("end");
        if (symbol[0] != '_') {
            if (span.first < 0) span.first = start;
            span.last = end;
        } else if (symbol == "_:" && i + 2 < phonemes.size()) {
            span.pauseStart = start;
            span.pauseEnd = end;
        }
    }
    return span;
}

class VoiceRecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir.Root() / "save");
        FilePaths::SetApplicationSavePath((dir.Root() / "save").string());
        MicrophoneRecorder_ConfigureSource(kSpoken.c_str(), 1);
        destination = std::make_shared<NormalFileHandle>(dir.Root() / "line.wav");
        RecordingMachineBase::SetRecordingFilePath(destination);
        RecordingMachineBase::SetCalibrationFilePath(std::make_shared<NormalFileHandle>(dir.Root() / "calibration-in.json"));
        RecordingMachineBase::SetRecordingDevice(&device);
    }
    void TearDown() override {
        RecordingMachineBase::SetRecordingDevice(nullptr);
        device.DestroyDevice();
        MicrophoneRecorder_ConfigureSource(nullptr, 0);
    }

    // Starts a recording whose start handler attaches the live lip sync, as the dialogue line does.
    void Begin() {
        begun = std::chrono::steady_clock::now();
        driver.Begin(std::make_shared<BeginRecordingMachine>(RecordingMachineBase::MAX_RECORD_LENGTH), results, [this] {
            device.AddHandlerToBufferChanged([this](const InternalBuffer& front) { animation.UpdateAnimation(front); });
            device.AddHandlerToBufferFinished([this](const InternalBuffer& complete) { animation.FinalizeAnimation(complete); });
        });
    }
    // One frame, then a wait until that frame's moment on the wall clock. The microphone plays in
    // real time: frames that a busy machine delayed are caught up, so the frames counted keep
    // pace with the sound heard.
    bool Frame() {
        if (!driver.Step()) return false;
        ++frames;
        std::this_thread::sleep_until(begun + std::chrono::microseconds(33333) * frames);
        return true;
    }
    // Runs frames for a while; false when the recording ended meanwhile.
    bool RunFor(std::chrono::milliseconds time) {
        const auto until = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < until) {
            if (!Frame()) return false;
        }
        return true;
    }
    // Runs frames until the condition holds; false after timeout.
    bool RunUntil(const std::function<bool()>& condition, std::chrono::seconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (condition()) return true;
            if (!Frame()) return condition();
        }
        return false;
    }

    SpeechTempDir dir;
    StreamedMicrophone device;
    FileHandlePtr destination;
    RecordingDriver driver{1.0f / 30.0f};
    RecordingResults results;
    int frames = 0;
    std::chrono::steady_clock::time_point begun = std::chrono::steady_clock::now();
    engine::Object* actor = driver.scene.CreateObject("actor");
    FakeFacialAnimation* face = actor->AddComponent<FakeFacialAnimation>();
    std::shared_ptr<FakeFacialClip> clip = std::make_shared<FakeFacialClip>();
    int finished = 0;
    AnimationChannelList finalChannels;
    std::vector<PhonemeContainer> finalPhonemes;
    VoiceRecordingAnimation animation{clip, face, nullptr,
                                      [this](const AnimationChannelList& channels, const std::vector<PhonemeContainer>& phonemes,
                                             const FileHandlePtr&) {
                                          ++finished;
                                          finalChannels = channels;
                                          finalPhonemes = phonemes;
                                      }};
};

TEST_F(VoiceRecordingTest, ASpokenLineIsRecordedWithLiveAndFinalLipSync) {
    const SpokenSpan span = ReadSpan();
    std::string error;
    const auto spoken = native::MonoWavReader::Read(kSpoken.string(), error);
    ASSERT_TRUE(spoken && spoken->rate > 0) << error;
    const auto lineLength = std::chrono::milliseconds(spoken->samples.size() * 1000 / spoken->rate);
    Begin();
    const auto liveKeys = [this] { return clip->channels[0]->GetLength(); };
    // The lips move while the line is spoken: the first phrase is animated before the line ends.
    ASSERT_TRUE(RunUntil([&] { return liveKeys() >= 20; }, std::chrono::seconds(30)));
    EXPECT_EQ(results.started, 1);
    EXPECT_EQ(face->played.size(), 1u);
    ASSERT_TRUE(RunUntil([&] { return liveKeys() >= static_cast<int>(span.last * 30) - 20; }, std::chrono::seconds(30)));
    // The rest of the line and some silence after it, by the clock the microphone plays to.
    ASSERT_TRUE(RunUntil([&] { return std::chrono::steady_clock::now() >= begun + lineLength + std::chrono::milliseconds(700); },
                         std::chrono::seconds(30)));
    driver.current->Stop();
    ASSERT_TRUE(RunUntil([&] { return driver.finished; }, std::chrono::seconds(30)));

    // One result: the length of the frames recorded.
    ASSERT_EQ(results.stopped.size(), 1u);
    EXPECT_GT(results.stopped[0], 2500);
    EXPECT_NEAR(results.stopped[0], (frames - 3) * 33, 5 * 33);
    ASSERT_NE(dynamic_cast<EndRecordingMachine*>(driver.current.get()), nullptr);
    EXPECT_EQ(driver.current->GetRecordingStatus(), RecordingStatus::Success);
    EXPECT_FALSE(RecordingMachineBase::TempWaveFilePath->Exists());

    // The destination holds the spoken sound, then what the microphone heard after it.
    const auto recorded = native::MonoWavReader::Read(destination->FullName(), error);
    ASSERT_TRUE(recorded) << error;
    EXPECT_EQ(recorded->rate, spoken->rate);
    ASSERT_GT(recorded->samples.size(), spoken->samples.size());
    EXPECT_TRUE(std::equal(spoken->samples.begin(), spoken->samples.end(), recorded->samples.begin()));

    // The final phonemes: speech where espeak-ng spoke, the pause heard, trailing silence cut and
    // 0.35 s of silence after the last spoken phoneme.
    ASSERT_EQ(finished, 1);
    ASSERT_GT(finalPhonemes.size(), 10u);
    const auto firstSpoken = std::find_if(finalPhonemes.begin(), finalPhonemes.end(), [](const auto& p) { return p.Phoneme != "sil"; });
    ASSERT_NE(firstSpoken, finalPhonemes.end());
    EXPECT_NEAR(firstSpoken->Start, span.first, 0.1);
    const PhonemeContainer& lastSpoken = finalPhonemes[finalPhonemes.size() - 5];
    EXPECT_NE(lastSpoken.Phoneme, "sil");
    EXPECT_NEAR(lastSpoken.End, span.last, 0.15);
    for (std::size_t i = finalPhonemes.size() - 4; i < finalPhonemes.size(); ++i) EXPECT_EQ(finalPhonemes[i].Phoneme, "sil");
    EXPECT_NEAR(finalPhonemes.back().End, lastSpoken.End + 0.35f, 1e-4);
    const float pause = (span.pauseStart + span.pauseEnd) / 2;
    const auto inPause = std::find_if(finalPhonemes.begin(), finalPhonemes.end(), [&](const auto& p) { return p.Start <= pause && pause < p.End; });
    ASSERT_NE(inPause, finalPhonemes.end());
    EXPECT_EQ(inPause->Phoneme, "sil");

    // Final channels cover the whole line; the live ones ran alongside the recording.
    ASSERT_EQ(finalChannels.size(), 7u);
    EXPECT_NEAR(finalChannels[0]->GetLength(), finalPhonemes.back().End * 30, 2);
    EXPECT_GE(liveKeys(), static_cast<int>(span.last * 30) - 20);

    // The calibration moved from the defaults toward what the recorder measured.
    std::ifstream in(FilePaths::MicrophoneCalibrationPath());
    ASSERT_TRUE(in);
    const auto calibration = nlohmann::json::parse(in);
    EXPECT_GT(calibration.at("maxABSMean").get<float>(), 0.0f);
    EXPECT_LT(calibration.at("maxABSMean").get<float>(), 1.0f);
}

TEST_F(VoiceRecordingTest, ASilentMicrophoneEndsWithNoSoundHeard) {
    MicrophoneRecorder_ConfigureSource("silence", 1);
    Begin();
    ASSERT_TRUE(RunFor(std::chrono::seconds(1)));
    driver.current->Stop();
    ASSERT_TRUE(RunUntil([&] { return driver.finished; }, std::chrono::seconds(30)));
    EXPECT_EQ(driver.current->GetRecordingStatus(), RecordingStatus::Error);
    EXPECT_EQ(driver.current->GetAbortMessage().Message, "No sound was heard, check microphone.");
    EXPECT_EQ(results.stopped, (std::vector<std::int32_t>{0}));
    EXPECT_FALSE(destination->Exists());
    EXPECT_FALSE(RecordingMachineBase::TempWaveFilePath->Exists());
    EXPECT_EQ(finished, 0) << "nothing spoken, no final lip sync";
    EXPECT_FALSE(std::filesystem::exists(FilePaths::MicrophoneCalibrationPath()));
}

} // namespace
} // namespace qv
