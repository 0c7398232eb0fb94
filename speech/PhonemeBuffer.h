#pragma once
// The phonemes of one recording or WAV analysis, as they arrive: a ring of short buffers, each
// handed to OnBufferChanged as soon as it spans its length (the live lip sync animates from
// them), and one complete buffer handed to OnFinished at the end. The ring starts with silence
// before time 0 so the first live window already has history.
#include "speech/InternalBuffer.h"

#include <functional>
#include <memory>
#include <vector>

namespace qv {

class PhonemeBuffer {
public:
    using InternalBuffer = qv::InternalBuffer;
    using Handler = std::function<void(const InternalBuffer& buffer)>;

    PhonemeBuffer(float bufferLength, int numberOfBuffers);
    PhonemeBuffer(const PhonemeBuffer&) = delete;
    PhonemeBuffer& operator=(const PhonemeBuffer&) = delete;

    void AddPhoneme(const PhonemeContainer& phoneme);
    void SwapBuffers();
    // Trims the complete buffer (with trim), hands it to OnFinished when it holds a phoneme,
    // clears both handlers and returns it.
    InternalBuffer& Finalize(bool trim, float paddingTime);
    void SubscribeBuffersChanged(Handler handler) { OnBufferChanged = std::move(handler); }
    void SubscribeOnFinished(Handler handler) { OnFinished = std::move(handler); }

    const std::vector<std::unique_ptr<InternalBuffer>>& Buffers() const { return phonemeBuffers; }
    const InternalBuffer* CurrentBuffer() const { return currentBuffer; }
    const InternalBuffer& CompleteBuffer() const { return *completeBuffer; }

    Handler OnBufferChanged;
    Handler OnFinished;

private:
    std::vector<std::unique_ptr<InternalBuffer>> phonemeBuffers;
    InternalBuffer* currentBuffer = nullptr;
    std::unique_ptr<InternalBuffer> completeBuffer;
};

} // namespace qv
