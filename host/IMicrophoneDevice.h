#pragma once
// The microphone device with live phoneme recognition.
#include "contentfile/PhonemeContainer.h"

#include <functional>
#include <string>
#include <vector>

namespace qv {

using PhonemeBuffer = std::vector<PhonemeContainer>;

class IMicrophoneDevice {
public:
    using BufferHandler = std::function<void(const PhonemeBuffer& buffer)>;
    // (phonemes or none, success)
    using WavHandler = std::function<void(const PhonemeBuffer* buffer, bool success)>;

    virtual ~IMicrophoneDevice() = default;
    // Calls the handler before returning; a missing file gives (none, false).
    virtual void CalculatePhonemesFromWav(const std::string& file, WavHandler handler) = 0;
    // Handlers run on the main thread.
    virtual void AddHandlerToBufferChanged(BufferHandler handler) = 0;
    virtual void AddHandlerToBufferFinished(BufferHandler handler) = 0;
    // Releases the native recorder.
    virtual void DestroyDevice() = 0;
};

} // namespace qv
