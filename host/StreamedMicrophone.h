#pragma once
// The streamed microphone device as start-up needs it. Until speech lands nothing is recognised:
// a WAV gives no phonemes and the buffer handlers are never called.
#include "host/IMicrophoneDevice.h"

#include <mutex>
#include <vector>

namespace qv {

class StreamedMicrophone : public IMicrophoneDevice {
public:
    // Becomes the instance.
    StreamedMicrophone();
    ~StreamedMicrophone() override;

    static StreamedMicrophone* Instance();

    void CalculatePhonemesFromWav(const std::string& file, WavHandler handler) override;
    void AddHandlerToBufferChanged(BufferHandler handler) override;
    void AddHandlerToBufferFinished(BufferHandler handler) override;
    void DestroyDevice() override;
    bool IsDestroyed() const { return destroyed_; }

    float gain = 1.0f;
    float inputGain = 1.0f;

private:
    std::mutex lock_;
    PhonemeBuffer queue_;
    std::vector<BufferHandler> changed_;
    std::vector<BufferHandler> finished_;
    bool destroyed_ = false;
};

} // namespace qv
