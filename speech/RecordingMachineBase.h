#pragma once
// One state of a voice recording. The states start the microphone device, let it record frame by
// frame, finish the phonemes and the calibration and move the recorded WAV to its destination,
// or end with an abort message for the screens. The driver steps the current state once per frame
// while its status is Running, then calls its ExitState; every path reports exactly one result
// to the stop handler (the length, or 0 when nothing usable was recorded).
#include "host/files/IFileHandle.h"
#include "host/startup/IMicrophoneDevice.h"
#include "host/events/RecordingStatus.h"
#include "speech/AbortMessage.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace qv {

class RecordingMachineBase {
public:
    using StartHandler = std::function<void()>;
    using StopHandler = std::function<void(std::int32_t lengthMS)>;

    // Seconds added to a line's estimated speaking time.
    static constexpr float RECORD_PADDING = 0.5f;
    static constexpr std::int32_t MAX_RECORD_LENGTH = 600000;
    static constexpr std::int32_t SYLLABLES_PER_MINUTE = 200;

    // Shared by the states of the recording in progress; each recording sets them anew. The device
    // is owned by the program and lives from start-up to quit.
    static inline IMicrophoneDevice* Device = nullptr;
    static inline FileHandlePtr WaveFilePath;
    static inline FileHandlePtr TempWaveFilePath;
    static inline FileHandlePtr CalibrationFilePath;

    // The destination, and a fresh WAV in the temporary cache folder for the device to record into.
    static void SetRecordingFilePath(const FileHandlePtr& filePath);
    static void SetCalibrationFilePath(const FileHandlePtr& filePath) { CalibrationFilePath = filePath; }
    static void SetRecordingDevice(IMicrophoneDevice* device) { Device = device; }
    // The temporary WAV's name for a time: its FloatText and ".wav".
    static std::string TempWaveFileName(float seconds);
    // The shortest text that reads back as the same float ("600", "12.5"), whatever the locale.
    static std::string FloatText(float value);
    // Why a recording gave nothing usable.
    static inline const std::string NoSoundMessage = "No sound was heard, check microphone.";

    explicit RecordingMachineBase(std::int32_t recordLengthMS = 0) : recordLengthMS(recordLengthMS) {}
    virtual ~RecordingMachineBase() = default;
    RecordingMachineBase(const RecordingMachineBase&) = delete;
    RecordingMachineBase& operator=(const RecordingMachineBase&) = delete;

    virtual void EnterState() = 0;
    virtual void ExitState() = 0;
    // Called once per frame; the next state, or none to stay.
    virtual std::shared_ptr<RecordingMachineBase> HandleState() = 0;
    // Stores the message and asks the state to end the recording.
    virtual void Abort(const qv::AbortMessage& abortMessage, bool forceAbort);
    // Asks the state to end the recording normally.
    virtual void Stop() = 0;

    void SetStartCallback(StartHandler handler) { StartRecording = std::move(handler); }
    void SetStopCallback(StopHandler handler) { StopRecording = std::move(handler); }
    void SetRecordingStatus(qv::RecordingStatus status) { RecordingStatus = status; }
    const qv::AbortMessage& GetAbortMessage() const { return AbortMessage; }
    void SetAbortMessage(const qv::AbortMessage& message) { AbortMessage = message; }
    qv::RecordingStatus GetRecordingStatus() const { return RecordingStatus; }
    std::int32_t RecordLengthMS() const { return recordLengthMS; }
    bool AbortRequested() const { return abortRecording; }

protected:
    // A state made by this one carries on its handlers.
    template <class State, class... Args>
    std::shared_ptr<RecordingMachineBase> Next(Args&&... args) const {
        auto next = std::make_shared<State>(std::forward<Args>(args)...);
        next->StartRecording = StartRecording;
        next->StopRecording = StopRecording;
        next->resultReported = resultReported;
        return next;
    }
    // The recording's one result: the states of a recording share whether it was reported, so a
    // later state never reports a second one.
    void CallStop(std::int32_t lengthMS) const {
        if (*resultReported) return;
        *resultReported = true;
        if (StopRecording) StopRecording(lengthMS);
    }
    // Deletes the temporary WAV when there is one.
    static void DeleteTempWave();

    StartHandler StartRecording;
    StopHandler StopRecording;
    std::int32_t recordLengthMS;
    bool abortRecording = false;
    qv::AbortMessage AbortMessage{"", false, false};
    qv::RecordingStatus RecordingStatus = qv::RecordingStatus::Running;

private:
    std::shared_ptr<bool> resultReported = std::make_shared<bool>(false);
};

using RecordingStatePtr = std::shared_ptr<RecordingMachineBase>;

} // namespace qv
