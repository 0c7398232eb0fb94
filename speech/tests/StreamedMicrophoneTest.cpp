/*
 * Takes one microphone device per test through starting a recording, feeding phonemes and
 * processing the result, then checks the calibration file, the log and the buffers left behind.
 * Record() is the common path: it starts with a calibration handle, sets the device's values, adds
 * one phoneme and processes. The calibration that comes out is read back through Written(), from a
 * save folder in a temporary directory. Later tests cover how queued phonemes reach the buffer and
 * how whole wav files are analysed.
 */
#include "speech/StreamedMicrophone.h"

#include "engine/Log.h"
#include "host/files/NormalFileHandle.h"
#include "native/MicrophoneRecorder.h"
#include "speech/tests/SpeechTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace qv {
namespace {

using testing::SpeechTempDir;

// The symbol comes first here but last in the container, so the braces must keep the order start,
// end, symbol.
PhonemeContainer P(const char* symbol, float start, float end) { return PhonemeContainer{start, end, std::string(symbol)}; }

class StreamedMicrophoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        FilePaths::SetApplicationSavePath((dir.Root() / "save").string());
        std::filesystem::create_directories(dir.Root() / "save");
    }
    void TearDown() override {
        device.DestroyDevice();
        MicrophoneRecorder_ConfigureSource(nullptr, 0);
    }

    FileHandlePtr WriteCalibration(const std::string& name, const std::string& text) {
        const auto path = dir.Root() / name;
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the handle is used.
        std::ofstream(path) << text;
        return std::make_shared<NormalFileHandle>(path);
    }
    // Parsing throws when the file is absent or empty, so a test cannot pass without a written
    // file. The ordered type keeps the keys in file order, which the check of the first key relies
    // on.
    static nlohmann::ordered_json Written() {
        std::ifstream in(FilePaths::MicrophoneCalibrationPath());
        return nlohmann::ordered_json::parse(in);
    }
    // A recording that heard one phoneme, with the device's values at the end of it.
    RecordingStatus Record(const FileHandlePtr& calibration, float deviceMax, float deviceScale) {
        // Starting comes first, because a phoneme that arrives without a buffer is dropped.
        // Update() is not called here, so ProcessRecording has to count phonemes that are still
        // waiting.
        device.InitializeRecording(calibration);
        device.SetCalibrationData(deviceMax, deviceScale);
        device.AddPhonemeToBuffer(P("a", 0.0f, 0.2f));
        return device.ProcessRecording(nullptr);
    }

    // Declared before the device, so it outlives the device when the members are destroyed.
    SpeechTempDir dir;
    StreamedMicrophone device;
};

TEST_F(StreamedMicrophoneTest, CalibrationValuesAreClamped) {
    struct Case {
        float max, scale, storedMax, storedScale;
    };
    // The mean is held to 0..1 and the factor to 0.4..6, each on its own: {2, 10} becomes {1, 6},
    // while {0.5, 2} passes unchanged.
    for (const Case& c : {Case{2, 10, 1, 6}, Case{-1, 0.1f, 0, 0.4f}, Case{0.5f, 2, 0.5f, 2}}) {
        device.SetCalibrationData(c.max, c.scale);
        EXPECT_EQ(device.CalibrationData(), std::make_pair(c.storedMax, c.storedScale));
    }
}

TEST_F(StreamedMicrophoneTest, ProcessingARecordingMovesTheCalibrationFileTowardTheDevice) {
    struct Case {
        const char* file;
        float deviceMax, deviceScale;
        float writtenMax, writtenScale;
    };
    // The written value is the file's plus 0.216 of the distance to the device's: 0.5 + 0.5 x
    // 0.216 = 0.608 and 2 + 2 x 0.216 = 2.432. From 8 toward 6 that would be 7.568, so the limit
    // of 6 decides.
    const std::vector<Case> cases = {
        {R"({"maxABSMean": 0.5, "scaleFactor": 2})", 1, 4, 0.608f, 2.432f},
        {R"({"maxABSMean": 1, "scaleFactor": 1})", 1, 1, 1, 1},
        {R"({"maxABSMean": 1, "scaleFactor": 8})", 1, 6, 1, 6},  // above the largest factor: capped
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Record(WriteCalibration("calibration-in.json", c.file), c.deviceMax, c.deviceScale), RecordingStatus::Success)
            << c.file;
        const auto written = Written();
        EXPECT_NEAR(written.at("maxABSMean").get<float>(), c.writtenMax, 1e-5) << c.file;
        EXPECT_NEAR(written.at("scaleFactor").get<float>(), c.writtenScale, 1e-5) << c.file;
        EXPECT_EQ(written.begin().key(), "maxABSMean");
    }
    // The device's own values stay.
    EXPECT_EQ(device.CalibrationData(), std::make_pair(1.0f, 6.0f));
    // Read as raw text, because parsing discards the line breaks and indentation checked here.
    std::ifstream in(FilePaths::MicrophoneCalibrationPath());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\n  \"maxABSMean\""), std::string::npos) << "indented: " << text;
}

TEST_F(StreamedMicrophoneTest, WithoutACalibrationFileTheSmoothingStartsFromTheDefaults) {
    engine::LogCapture log;
    EXPECT_EQ(Record(std::make_shared<NormalFileHandle>(dir.Root() / "missing.json"), 1, 4), RecordingStatus::Success);
    EXPECT_TRUE(log.Contains("No calibration file found!"));
    const auto written = Written();
    EXPECT_NEAR(written.at("maxABSMean").get<float>(), 1.0f, 1e-6);
    // Both defaults are 1, so the factor goes to 1 + 3 x 0.216 = 1.648 and the mean stays where it
    // is.
    EXPECT_NEAR(written.at("scaleFactor").get<float>(), 1.0f + 3.0f * 0.216f, 1e-5);
}

// The text stops after the colon and cannot be parsed. The values set beforehand must survive, not
// give way to the defaults.
TEST_F(StreamedMicrophoneTest, AnUnreadableCalibrationFileKeepsTheValuesInForce) {
    device.SetCalibrationData(0.7f, 3);
    engine::LogCapture log;
    device.InitializeRecording(WriteCalibration("broken.json", "{\"maxABSMean\": "));
    EXPECT_EQ(device.CalibrationData(), std::make_pair(0.7f, 3.0f));
    EXPECT_TRUE(log.Contains("Unable to read microphone calibration data"));
}

TEST_F(StreamedMicrophoneTest, AFailedCalibrationWriteIsReported) {
    std::filesystem::create_directories(FilePaths::MicrophoneCalibrationPath());  // a folder in the way
    engine::LogCapture log;
    // The status carries two facts at once: the phonemes are usable, and the calibration was not
    // saved.
    const RecordingStatus status = Record(WriteCalibration("calibration-in.json", R"({"maxABSMean": 0.5, "scaleFactor": 2})"), 1, 4);
    EXPECT_TRUE(IsUsableRecording(status));
    EXPECT_TRUE(HasCalibrationFailure(status));
    EXPECT_TRUE(log.Contains("Unable to write microphone calibration data: "));
}

TEST_F(StreamedMicrophoneTest, ARecordingWithoutPhonemesIsAnErrorAndLeavesTheCalibrationAlone) {
    // Silence alone counts as nothing heard, the same as an empty list. Both runs end without a
    // buffer and without a written file, although a readable calibration was given.
    for (const std::vector<PhonemeContainer>& heard :
         {std::vector<PhonemeContainer>{}, std::vector<PhonemeContainer>{P("sil", 0, 0.5f), P("sil", 0.5f, 1)}}) {
        device.InitializeRecording(WriteCalibration("calibration-in.json", R"({"maxABSMean": 0.5, "scaleFactor": 2})"));
        for (const auto& p : heard) device.AddPhonemeToBuffer(p);
        EXPECT_EQ(device.ProcessRecording(nullptr), RecordingStatus::Error);
        EXPECT_FALSE(std::filesystem::exists(FilePaths::MicrophoneCalibrationPath()));
        EXPECT_EQ(device.CurrentPhonemeBuffer(), nullptr);
    }
    EXPECT_EQ(device.ProcessRecording(nullptr), RecordingStatus::Error) << "no recording at all";
}

TEST_F(StreamedMicrophoneTest, UpdateFeedsTheBufferOnTheMainThreadAndDropsWhatArrivesWithoutOne) {
    int changed = 0;
    device.AddHandlerToBufferChanged([&](const InternalBuffer&) { ++changed; });  // no buffer yet: nothing
    device.AddPhonemeToBuffer(P("a", 0, 0.2f));
    device.Update();
    EXPECT_EQ(changed, 0);

    device.InitializeRecording(nullptr);
    std::vector<float> starts;
    device.AddHandlerToBufferChanged([&](const InternalBuffer& front) { starts.push_back(front.FirstStartTime()); });
    device.AddPhonemeToBuffer(P("b", 0.0f, 0.05f));
    EXPECT_TRUE(starts.empty()) << "nothing before Update";
    device.AddPhonemeToBuffer(P("c", 0.05f, 0.1f));
    device.AddPhonemeToBuffer(P("d", 0.1f, 0.3f));
    device.Update();
    // Three phonemes give two notifications, with fronts starting at 0.0 and 0.1. The one at 0.05
    // brings no notification of its own, yet the complete buffer counts it.
    EXPECT_EQ(starts, (std::vector<float>{0.0f, 0.1f})) << "in arrival order; the earlier phoneme was dropped";
    ASSERT_NE(device.CurrentPhonemeBuffer(), nullptr);
    EXPECT_EQ(device.CurrentPhonemeBuffer()->CompleteBuffer().NumberOfItems(), 3);
}

TEST_F(StreamedMicrophoneTest, TheRecordersCallbacksReachTheNewestDevice) {
    // Built after the fixture's device, so it is the one Instance() returns. The bridge function
    // takes no device argument.
    StreamedMicrophone newer;
    EXPECT_EQ(StreamedMicrophone::Instance(), &newer);
    newer.InitializeRecording(nullptr);
    engine::LogCapture log;
    Bridge_CalulcatePhonemesFromWav((dir.Root() / "missing.wav").c_str());
    EXPECT_TRUE(log.Contains("Native Log: cannot analyse"));
}

TEST_F(StreamedMicrophoneTest, AnalysisOfASpokenFileReportsItsPhonemes) {
    const auto wav = std::make_shared<NormalFileHandle>(testing::SpeechFixtures() / "recording" / "spoken.wav");
    int calls = 0;
    std::vector<PhonemeContainer> phonemes;
    bool succeeded = false;
    device.CalculatePhonemesFromWav(wav, [&](const InternalBuffer* complete, bool success) {
        ++calls;
        // A failed assertion leaves only this lambda, not the test; succeeded then stays false and
        // the checks below fail too.
        ASSERT_NE(complete, nullptr);
        phonemes = complete->GetBufferData();
        succeeded = success;
    });
    EXPECT_EQ(calls, 1) << "answered before the call returns";
    EXPECT_TRUE(succeeded);
    ASSERT_GT(phonemes.size(), 10u);
    EXPECT_EQ(phonemes.back().Phoneme, "ii") << "untrimmed, unpadded: the file's last phoneme ends it";
    EXPECT_NEAR(phonemes.back().End, 2.28f, 0.05f);
    ASSERT_NE(device.CurrentPhonemeBuffer(), nullptr) << "the analysis's buffer stays";
}

TEST_F(StreamedMicrophoneTest, AnalysisWithoutPhonemesFails) {
    struct Case {
        const char* name;
        std::string bytes;  // none: no file
        bool buffer;
    };
    // A file that does not exist gives a null buffer, while one that holds no sound gives an empty
    // buffer. A handler has to cope with both.
    const std::vector<Case> cases = {{"missing.wav", "", false}, {"text.wav", "not a sound", true}};
    for (const Case& c : cases) {
        const auto path = dir.Root() / c.name;
        if (c.buffer) std::ofstream(path) << c.bytes;
        int calls = 0;
        device.CalculatePhonemesFromWav(std::make_shared<NormalFileHandle>(path), [&](const InternalBuffer* complete, bool success) {
            ++calls;
            EXPECT_EQ(complete != nullptr, c.buffer) << c.name;
            if (complete) {
                EXPECT_EQ(complete->NumberOfItems(), 0) << c.name;
            }
            EXPECT_FALSE(success) << c.name;
        });
        EXPECT_EQ(calls, 1) << c.name;
    }
}

} // namespace
} // namespace qv
