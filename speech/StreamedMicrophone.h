#pragma once
// The microphone device over the native recorder: the recorder's callbacks (any thread) queue
// phonemes and calibration values under one lock; Update moves the phonemes into the phoneme
// buffer on the main thread, where the live lip sync picks them up.
#include "host/startup/IMicrophoneDevice.h"
#include "speech/PhonemeBuffer.h"

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace qv {

class StreamedMicrophone : public IMicrophoneDevice {
public:
    static constexpr float AVERAGE_FACTOR = 0.3f;
    static constexpr float MIN_ABS_VAL = 0.0f;
    static constexpr float MAX_ABS_VAL = 1.0f;
    static constexpr float MIN_CALIBRATION_VAL = 0.4f;
    static constexpr float MAX_CALIBRATION_VAL = 6.0f;
    // Span and count of the live buffers, and the silence after the last phoneme of a recording.
    static constexpr float BufferLength = 0.1f;
    static constexpr int NumberOfBuffers = 4;
    static constexpr float FinalPadding = 0.35f;

    // Becomes the instance and registers the recorder's callbacks.
    StreamedMicrophone();
    ~StreamedMicrophone() override;
    StreamedMicrophone(const StreamedMicrophone&) = delete;
    StreamedMicrophone& operator=(const StreamedMicrophone&) = delete;

    // The device the recorder's callbacks reach; none before the first construction.
    static StreamedMicrophone* Instance();

    void AddHandlerToBufferChanged(BufferHandler handler) override;
    void AddHandlerToBufferFinished(BufferHandler handler) override;
    bool IsMicrophoneAvailible() override;
    void InitializeRecording(const FileHandlePtr& calibrationFile) override;
    void StartRecording(const FileHandlePtr& filePath) override;
    void StopRecording() override;
    void DestroyRecording() override;
    void DestroyDevice() override;
    RecordingStatus ProcessRecording(const FileHandlePtr& filePath) override;
    void CalculatePhonemesFromWav(const FileHandlePtr& filePath, WavHandler handler) override;
    void Update() override;
    void SetCalibrationData(float maxABSMean, float scaleFactor) override;

    // Queues a phoneme heard by the recorder (any thread).
    void AddPhonemeToBuffer(PhonemeContainer phoneme);
    // (maxABSMean, scaleFactor), read under the lock.
    std::pair<float, float> CalibrationData();
    const PhonemeBuffer* CurrentPhonemeBuffer() const { return phonemeBuffer.get(); }

    // b × h + a × (1 − h), h = 3t² − 2t³ for t clamped to 0..1.
    static float Smoothstep(float a, float b, float t);

private:
    std::unique_ptr<PhonemeBuffer> phonemeBuffer;
    std::deque<PhonemeContainer> eventQueue;
    std::mutex locker;
    FileHandlePtr calibrationFile;
    float maxABSMean = 1.0f;
    float scaleFactor = 1.0f;
};

} // namespace qv
