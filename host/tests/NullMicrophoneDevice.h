#pragma once
// A microphone device for tests that does nothing: no microphone, no recording, no phonemes in any
// WAV. Tests override what they need of it.
#include "host/startup/IMicrophoneDevice.h"

namespace qv {

class NullMicrophoneDevice : public IMicrophoneDevice {
public:
    void AddHandlerToBufferChanged(BufferHandler) override {}
    void AddHandlerToBufferFinished(BufferHandler) override {}
    bool IsMicrophoneAvailible() override { return false; }
    void InitializeRecording(const FileHandlePtr&) override {}
    void StartRecording(const FileHandlePtr&) override {}
    void StopRecording() override {}
    void DestroyRecording() override {}
    void DestroyDevice() override {}
    RecordingStatus ProcessRecording(const FileHandlePtr&) override { return RecordingStatus::Error; }
    void CalculatePhonemesFromWav(const FileHandlePtr&, WavHandler handler) override {
        if (handler) handler(nullptr, false);
    }
    void Update() override {}
    void SetCalibrationData(float, float) override {}
};

} // namespace qv
