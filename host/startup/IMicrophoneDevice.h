#pragma once
// The microphone device: records the user's voice into a WAV file while the phonemes heard arrive
// in a phoneme buffer, keeps the microphone's calibration, and finds the phonemes of WAV files.
// Implemented by speech (StreamedMicrophone), installed by the program at start-up.
#include "host/files/IFileHandle.h"
#include "host/events/RecordingStatus.h"

#include <functional>

namespace qv {

class InternalBuffer;  // speech/InternalBuffer.h: timed phonemes of a phoneme buffer

class IMicrophoneDevice {
public:
    using BufferHandler = std::function<void(const InternalBuffer& buffer)>;
    // (the complete buffer or none, success)
    using WavHandler = std::function<void(const InternalBuffer* buffer, bool success)>;

    virtual ~IMicrophoneDevice() = default;
    // The handlers of the current phoneme buffer; nothing without one. They run on the main
    // thread, inside Update, ProcessRecording and CalculatePhonemesFromWav.
    virtual void AddHandlerToBufferChanged(BufferHandler handler) = 0;
    virtual void AddHandlerToBufferFinished(BufferHandler handler) = 0;
    virtual bool IsMicrophoneAvailible() = 0;
    virtual void InitializeRecording(const FileHandlePtr& calibrationFile) = 0;
    virtual void StartRecording(const FileHandlePtr& filePath) = 0;
    virtual void StopRecording() = 0;
    virtual void DestroyRecording() = 0;
    // Unregisters from the native recorder; at quit.
    virtual void DestroyDevice() = 0;
    virtual RecordingStatus ProcessRecording(const FileHandlePtr& filePath) = 0;
    // Calls the handler before returning; a missing file gives (none, false).
    virtual void CalculatePhonemesFromWav(const FileHandlePtr& filePath, WavHandler handler) = 0;
    // Moves the phonemes heard so far into the phoneme buffer (main thread).
    virtual void Update() = 0;
    virtual void SetCalibrationData(float maxABSMean, float scaleFactor) = 0;
};

} // namespace qv
