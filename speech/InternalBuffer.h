#pragma once
// One buffer of a phoneme buffer: phonemes in arrival order and the time span they cover. Ring
// buffers count as full at a fixed span; the complete buffer of a recording just collects.
#include "contentfile/PhonemeContainer.h"

#include <string>
#include <vector>

namespace qv {

class InternalBuffer {
public:
    InternalBuffer(float bufferLength, int expectedPhonemeCount);

    // Appends; true when the buffer now spans at least its length.
    bool AddPhoneme(const PhonemeContainer& phoneme);
    // Appends numberOfPhonemes "sil" phonemes tiling [startTime, startTime + timeSpan).
    void SetDefaultValues(float startTime, float timeSpan, int numberOfPhonemes);
    void Clear();
    int NumberOfItems() const { return static_cast<int>(buffer.size()); }
    // Drops the silence after the last phoneme that is not "sil" (everything when there is none)
    // and, with padding, appends four silence phonemes covering paddingTime.
    void TrimBufferSilence(bool padding, float paddingTime);

    const InternalBuffer* GetNextBuffer() const { return Next; }
    InternalBuffer* GetNextBuffer() { return Next; }
    void SetNextBuffer(InternalBuffer* next) { Next = next; }
    const std::vector<PhonemeContainer>& GetBufferData() const { return buffer; }
    float GetBufferLength() const { return bufferLength; }
    const std::string& GetBufferID() const { return bufferId; }

    float CurrentBufferLength() const { return currentBufferLength; }
    float FirstStartTime() const { return firstStartTime; }
    float LastEndTime() const { return lastEndTime; }

private:
    std::vector<PhonemeContainer> buffer;
    float bufferLength;
    float currentBufferLength = 0.0f;
    float firstStartTime = -10.0f;
    float lastEndTime = -10.0f;
    InternalBuffer* Next = nullptr;  // a buffer of the same ring, owned by its phoneme buffer
    std::string bufferId;
};

} // namespace qv
