/*
 * Collects arriving phonemes twice: in a ring of short windows for live use and in one buffer for
 * the whole recording. AddPhoneme reports each full window and moves on to the next, and Finalize
 * ends the collection and detaches the handlers.
 */
#include "speech/PhonemeBuffer.h"

#include <algorithm>

namespace qv {
namespace {
constexpr int kPhonemesPerBuffer = 4;
constexpr int kExpectedCompletePhonemes = 100;
constexpr int kMaxBuffers = 64;
} // namespace

PhonemeBuffer::PhonemeBuffer(float bufferLength, int numberOfBuffers)
    : completeBuffer(std::make_unique<InternalBuffer>(bufferLength, kExpectedCompletePhonemes)) {
    const int n = std::clamp(numberOfBuffers, 0, kMaxBuffers);
    for (int i = 0; i < n; ++i) phonemeBuffers.push_back(std::make_unique<InternalBuffer>(bufferLength, kPhonemesPerBuffer));
    // The last buffer links back to the first; a single buffer links to itself.
    for (int i = 0; i < n; ++i) phonemeBuffers[i]->SetNextBuffer(phonemeBuffers[(i + 1) % n].get());
    for (int i = 0; i < n; ++i) {
        // The windows lie end to end up to time 0: four buffers of 0.5 s start at -2, -1.5, -1 and
        // -0.5.
        phonemeBuffers[i]->SetDefaultValues(static_cast<float>(i - n) * bufferLength, bufferLength, kPhonemesPerBuffer);
    }
    if (n > 0) {
        phonemeBuffers[0]->Clear();
        currentBuffer = phonemeBuffers[0].get();
    }
}

void PhonemeBuffer::AddPhoneme(const PhonemeContainer& phoneme) {
    // Without a ring nothing is collected, not even in the complete buffer.
    if (currentBuffer == nullptr) return;
    completeBuffer->AddPhoneme(phoneme);
    if (currentBuffer->AddPhoneme(phoneme)) {
        // The handler must run before the swap, which clears the oldest window for reuse.
        if (OnBufferChanged) OnBufferChanged(*currentBuffer);
        SwapBuffers();
    }
}

void PhonemeBuffer::SwapBuffers() {
    if (currentBuffer == nullptr) return;
    currentBuffer = currentBuffer->GetNextBuffer();
    currentBuffer->Clear();
}

PhonemeBuffer::InternalBuffer& PhonemeBuffer::Finalize(bool trim, float paddingTime) {
    if (trim) completeBuffer->TrimBufferSilence(true, paddingTime);
    // Taken out first: the handler may replace either slot.
    Handler finished = std::move(OnFinished);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly.
    OnFinished = nullptr;
    OnBufferChanged = nullptr;
    if (finished && completeBuffer->NumberOfItems() > 0) finished(*completeBuffer);
    return *completeBuffer;
}

} // namespace qv
