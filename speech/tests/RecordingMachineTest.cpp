/*
 * Runs the recording states against a fake microphone, from Begin through Record to End, or to
 * Invalid when something goes wrong. The states find the device, the temporary WAV and the
 * destination in static members of RecordingMachineBase, so the fixture sets these before a test
 * and withdraws the device afterwards. A driver steps the states frame by frame and collects the
 * start and stop callbacks. The tests expect one stop result for a recording: its length in
 * milliseconds, or 0 if nothing was kept.
 */
#include "speech/BeginRecordingMachine.h"
#include "speech/EndRecordingMachine.h"
#include "speech/InvalidRecordingMachine.h"
#include "speech/RecordRecordingMachine.h"

#include "engine/Time.h"
#include "host/files/NormalFileHandle.h"
#include "speech/tests/RecordingTestSupport.h"
#include "speech/tests/SpeechTestSupport.h"

#include <gtest/gtest.h>

#include <clocale>

namespace qv {
namespace {

using testing::Bytes;
using testing::RecordingDriver;
using testing::RecordingResults;
using testing::SpeechTempDir;

// Records what the states ask of it; "records" by writing a few bytes into the temporary WAV.
class FakeDevice : public IMicrophoneDevice {
public:
    // Holds the calls in order, with a run of updates folded into one entry, so expected lists do
    // not depend on the number of frames.
    std::vector<std::string> calls;
    // The verdict that ProcessRecording returns; a test sets it before the recording ends.
    RecordingStatus status = RecordingStatus::Success;
    // When false, the device starts normally but leaves no file, which separates a good status
    // from an existing WAV.
    bool writesFile = true;
    Bytes sound = {'R', 'I', 'F', 'F', 1, 2, 3, 4};

    void AddHandlerToBufferChanged(BufferHandler) override {}
    void AddHandlerToBufferFinished(BufferHandler) override {}
    bool IsMicrophoneAvailible() override { return true; }
    void InitializeRecording(const FileHandlePtr&) override { calls.push_back("init"); }
    void StartRecording(const FileHandlePtr& file) override {
        calls.push_back("start");
        // Writes at the start, so the temporary file already exists while the recording runs and
        // an abort has something to remove.
        if (writesFile) testing::WriteBytes(file->FullName(), sound);
    }
    void StopRecording() override { calls.push_back("stop"); }
    void DestroyRecording() override { calls.push_back("destroy"); }
    void DestroyDevice() override {}
    RecordingStatus ProcessRecording(const FileHandlePtr&) override {
        calls.push_back("process");
        return status;
    }
    void CalculatePhonemesFromWav(const FileHandlePtr&, WavHandler) override {}
    void Update() override {
        if (calls.empty() || calls.back() != "update") calls.push_back("update");
    }
    void SetCalibrationData(float, float) override {}
};

class RecordingMachineTest : public ::testing::Test {
protected:
    void SetUp() override {
        destination = std::make_shared<NormalFileHandle>(dir.Root() / "line.wav");
        // Also chooses the temporary WAV and deletes a leftover one, so it belongs before any
        // state is run.
        RecordingMachineBase::SetRecordingFilePath(destination);
        RecordingMachineBase::SetCalibrationFilePath(std::make_shared<NormalFileHandle>(dir.Root() / "calibration.json"));
        RecordingMachineBase::SetRecordingDevice(&device);
    }
    // The static pointer refers to a member of this fixture and would dangle once the test object
    // is destroyed.
    void TearDown() override { RecordingMachineBase::SetRecordingDevice(nullptr); }

    bool TempExists() const { return RecordingMachineBase::TempWaveFilePath->Exists(); }
    // Records for the given frames, then asks the recording to stop; runs it to its end.
    void RecordAndStop(int frames) {
        driver.Begin(std::make_shared<BeginRecordingMachine>(RecordingMachineBase::MAX_RECORD_LENGTH), results);
        // One step more than the counted frames: with 25 frames, 26 steps are run and 2500 ms are
        // reported.
        ASSERT_FALSE(driver.Run(frames + 1)) << "still recording";
        driver.current->Stop();
        // Ten steps are an upper limit for reaching the end. A failed assertion here leaves only
        // this helper, and the test body goes on.
        ASSERT_TRUE(driver.Run(10));
    }

    SpeechTempDir dir;
    FakeDevice device;
    FileHandlePtr destination;
    // Seconds per frame, so ten frames make one second of recording.
    RecordingDriver driver{0.1f};
    RecordingResults results;
};

TEST_F(RecordingMachineTest, AStoppedRecordingEndsWithItsLengthAndTheWavAtItsDestination) {
    RecordAndStop(25);
    EXPECT_EQ(results.started, 1);
    EXPECT_EQ(results.stopped, (std::vector<std::int32_t>{2500})) << "25 frames of 100 ms";
    // The recorder is stopped and destroyed before its file is processed.
    EXPECT_EQ(device.calls, (std::vector<std::string>{"init", "start", "update", "stop", "destroy", "process"}));
    auto* end = dynamic_cast<EndRecordingMachine*>(driver.current.get());
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->RecordLengthMS(), 2500);
    EXPECT_EQ(end->GetRecordingStatus(), RecordingStatus::Success);
    EXPECT_EQ(testing::ReadBytes(destination->FullName()), device.sound);
    // The bytes are now at the destination, and no copy may stay behind in the cache folder.
    EXPECT_FALSE(TempExists());
}

TEST_F(RecordingMachineTest, TheEndKeepsTheWavOnlyForAUsableStatus) {
    struct Case {
        RecordingStatus status;
        bool kept;
    };
    // The statuses combine as flags: BadCalibration next to Success keeps the file, but on its own
    // it does not. ShortLength is enough to keep it.
    const std::vector<Case> cases = {
        {RecordingStatus::Success, true},        {RecordingStatus::ShortLength, true},
        {RecordingStatus::Success | RecordingStatus::BadCalibration, true},
        {RecordingStatus::Error, false},         {RecordingStatus::BadCalibration, false},
        {RecordingStatus::Running, false},
    };
    for (const Case& c : cases) {
        const int status = static_cast<int>(c.status);
        // The file kept in the previous round would otherwise make a rejected status look as if it
        // had been saved.
        std::filesystem::remove(destination->FullName());
        results = {};
        device.status = c.status;
        RecordAndStop(3);
        // A status still Running keeps the driver stepping: the aborted End moves on to Invalid.
        auto& end = *driver.current;
        EXPECT_EQ(dynamic_cast<InvalidRecordingMachine*>(&end) != nullptr, c.status == RecordingStatus::Running) << status;
        // Three frames of 100 ms give 300 for a kept file; a rejected one reports 0.
        EXPECT_EQ(results.stopped, (std::vector<std::int32_t>{c.kept ? 300 : 0})) << status << ": one result";
        EXPECT_EQ(destination->Exists(), c.kept) << status;
        EXPECT_FALSE(TempExists()) << status;
        if (!c.kept) {
            EXPECT_EQ(end.GetAbortMessage().Message, "No sound was heard, check microphone.");
            EXPECT_TRUE(end.GetAbortMessage().Error);
            EXPECT_TRUE(end.GetAbortMessage().DisplayError);
            EXPECT_FALSE(IsUsableRecording(end.GetRecordingStatus())) << status;
        } else {
            EXPECT_EQ(end.GetRecordingStatus(), c.status);
        }
    }
}

TEST_F(RecordingMachineTest, AUsableStatusWithoutTheWavIsAnError) {
    device.writesFile = false;
    RecordAndStop(3);
    // The device answered Success, but with no file to deliver the end state replaces that with
    // Error.
    EXPECT_EQ(driver.current->GetRecordingStatus(), RecordingStatus::Error);
    EXPECT_EQ(results.stopped, (std::vector<std::int32_t>{0}));
    EXPECT_EQ(driver.current->GetAbortMessage().Message, "No sound was heard, check microphone.");
    EXPECT_FALSE(destination->Exists());
}

TEST_F(RecordingMachineTest, ATooLongRecordingIsRefusedBeforeTheDeviceStarts) {
    // One millisecond above the limit of 600000 is enough to be refused.
    driver.Begin(std::make_shared<BeginRecordingMachine>(RecordingMachineBase::MAX_RECORD_LENGTH + 1), results);
    ASSERT_TRUE(driver.Run(5));
    auto* invalid = dynamic_cast<InvalidRecordingMachine*>(driver.current.get());
    ASSERT_NE(invalid, nullptr);
    EXPECT_EQ(invalid->GetAbortMessage().Message, "Recording is too long. Keep it below 600 seconds.");
    EXPECT_TRUE(invalid->GetAbortMessage().Error);
    EXPECT_TRUE(invalid->GetAbortMessage().DisplayError);
    EXPECT_EQ(invalid->GetRecordingStatus(), RecordingStatus::Error);
    EXPECT_TRUE(device.calls.empty());
    EXPECT_EQ(results.started, 0);
    // The stop callback reports 0 although the start callback never ran, so a listener must not
    // count on getting them in pairs.
    EXPECT_EQ(results.stopped, (std::vector<std::int32_t>{0}));
}

TEST_F(RecordingMachineTest, WithoutADeviceTheRecordingIsAborted) {
    // Undoes what SetUp installed before any state asks for the device.
    RecordingMachineBase::SetRecordingDevice(nullptr);
    driver.Begin(std::make_shared<BeginRecordingMachine>(1000), results);
    ASSERT_TRUE(driver.Run(5));
    EXPECT_EQ(driver.current->GetRecordingStatus(), RecordingStatus::Error);
    EXPECT_EQ(results.stopped, (std::vector<std::int32_t>{0}));
}

TEST_F(RecordingMachineTest, AnAbortWhileRecordingStopsTheRecorderOnceAndKeepsNothing) {
    // Without force the recorder is stopped by a later step of the driver; with force it is
    // already stopped and destroyed when Abort returns. Leaving the state afterwards must not stop
    // it a second time.
    for (const bool force : {false, true}) {
        device.calls.clear();
        results = {};
        driver.Begin(std::make_shared<BeginRecordingMachine>(RecordingMachineBase::MAX_RECORD_LENGTH), results);
        driver.Run(4);
        auto* record = dynamic_cast<RecordRecordingMachine*>(driver.current.get());
        ASSERT_NE(record, nullptr);
        ASSERT_TRUE(TempExists());
        record->Abort(AbortMessage("stopped by the user", false, true), force);
        if (force) {
            EXPECT_FALSE(record->IsRecording());
            EXPECT_EQ(device.calls.back(), "destroy") << "stopped at once";
        }
        ASSERT_TRUE(driver.Run(5));
        auto* invalid = dynamic_cast<InvalidRecordingMachine*>(driver.current.get());
        ASSERT_NE(invalid, nullptr) << force;
        EXPECT_EQ(invalid->GetAbortMessage().Message, "stopped by the user");
        EXPECT_EQ(std::count(device.calls.begin(), device.calls.end(), "stop"), 1) << force;
        EXPECT_EQ(std::count(device.calls.begin(), device.calls.end(), "destroy"), 1) << force;
        // An aborted recording is never evaluated, so the device's status cannot turn it into a
        // kept one.
        EXPECT_EQ(std::count(device.calls.begin(), device.calls.end(), "process"), 0) << force;
        EXPECT_EQ(results.stopped, (std::vector<std::int32_t>{0})) << force;
        EXPECT_FALSE(TempExists()) << force;
        EXPECT_FALSE(destination->Exists()) << force;
    }
}

TEST_F(RecordingMachineTest, TheRecordingEndsOnTheFirstFrameAboveTheMaximum) {
    const float maximumStep = engine::Time::MaximumDeltaTime();
    // The engine limits the length of a frame, so the limit is raised first; otherwise a step of
    // 100 s would be cut down.
    engine::Time::SetMaximumDeltaTime(100.0f);
    driver.stepper.SetDelta(100.0f);  // 100000 ms a frame
    driver.Begin(std::make_shared<BeginRecordingMachine>(RecordingMachineBase::MAX_RECORD_LENGTH), results);
    const bool ended = driver.Run(20);
    // Restored before the assertion, because a failing one leaves the test at once and the raised
    // limit would carry over into later tests.
    engine::Time::SetMaximumDeltaTime(maximumStep);
    ASSERT_TRUE(ended);
    // 600000 ms still records one more frame; 700000 ms ends it.
    EXPECT_EQ(results.stopped, (std::vector<std::int32_t>{700000}));
}

TEST_F(RecordingMachineTest, AnEndMadeDirectlyReportsItsLength) {
    driver.Begin(std::make_shared<BeginRecordingMachine>(RecordingMachineBase::MAX_RECORD_LENGTH), results);
    driver.Run(3);
    // The length comes from the constructor and not from the frames that were run: 5000 is
    // reported after only a few steps.
    auto end = std::make_shared<EndRecordingMachine>(5000);
    // This End was not created by the Record state, so it has to be given its callback by hand.
    end->SetStopCallback([this](std::int32_t ms) { results.stopped.push_back(ms); });
    driver.Set(end);  // exits the Record state: the recorder stops first
    ASSERT_TRUE(driver.Run(3));
    EXPECT_EQ(device.calls, (std::vector<std::string>{"init", "start", "update", "stop", "destroy", "process"}));
    EXPECT_EQ(results.stopped, (std::vector<std::int32_t>{5000}));
    EXPECT_TRUE(destination->Exists());
}

TEST_F(RecordingMachineTest, AnAbortedEndReportsOneResult) {
    RecordAndStop(3);
    auto& end = *driver.current;
    // Aborting and then leaving a state that has already reported must not add a second result.
    end.Abort(AbortMessage("again", true, true), false);
    end.ExitState();
    EXPECT_EQ(results.stopped, (std::vector<std::int32_t>{300})) << "the end already reported";

    // An End that aborts reports 0 and nothing more, whatever follows.
    results = {};
    device.status = RecordingStatus::Error;
    // Stepped by hand without the driver, so that each transition can be checked. The Error status
    // makes HandleState return a following state, and entering and leaving that one adds no result
    // either.
    auto failed = std::make_shared<EndRecordingMachine>(1200);
    failed->SetStopCallback([this](std::int32_t ms) { results.stopped.push_back(ms); });
    failed->EnterState();
    RecordingStatePtr invalid = failed->HandleState();
    ASSERT_NE(invalid, nullptr);
    failed->ExitState();
    invalid->EnterState();
    invalid->ExitState();
    EXPECT_EQ(results.stopped, (std::vector<std::int32_t>{0}));
}

TEST_F(RecordingMachineTest, TheTemporaryWavIsNamedTheSameInEveryLocale) {
    EXPECT_EQ(RecordingMachineBase::TempWaveFileName(12.5f), "12.5.wav");
    EXPECT_EQ(RecordingMachineBase::TempWaveFileName(0.0f), "0.wav");
    // The shortest digits that still give back the same float: a third needs eight of them.
    EXPECT_EQ(RecordingMachineBase::TempWaveFileName(1.0f / 3.0f), "0.33333334.wav");
    for (const char* locale : {"de_DE.UTF-8", "fr_FR.UTF-8", "C.UTF-8"}) {
        // A locale that is not installed is skipped. Where it exists, a German or French decimal
        // comma must not get into the file name.
        if (std::setlocale(LC_ALL, locale) == nullptr) continue;
        EXPECT_EQ(RecordingMachineBase::TempWaveFileName(12.5f), "12.5.wav") << locale;
    }
    // Puts back the locale a C program starts with, so later tests are not affected.
    std::setlocale(LC_ALL, "C");

    // A new recording starts from a fresh temporary file in the cache folder.
    const auto temp = RecordingMachineBase::TempWaveFilePath;
    // Stands for the remains of an earlier recording. At the same scene time the name is the same
    // again, so setting the path has to delete the old file, or its bytes could be taken for the
    // new sound.
    testing::WriteBytes(temp->FullName(), {1, 2, 3});
    RecordingMachineBase::SetRecordingFilePath(destination);
    EXPECT_EQ(RecordingMachineBase::TempWaveFilePath->FullName(), temp->FullName()) << "same scene time";
    EXPECT_FALSE(temp->Exists());
    EXPECT_EQ(std::filesystem::path(temp->FullName()).parent_path(), dir.Cache());
    EXPECT_EQ(RecordingMachineBase::WaveFilePath, destination);
}

} // namespace
} // namespace qv
