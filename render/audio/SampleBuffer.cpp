/*
 * Keeps a fixed block of floats with a filled range and a read position. A writer puts floats into
 * the block and marks them with Consume, TryConsume then hands them out in pieces by moving
 * position_ towards stop_, and Reset readies the block for its next use. Consume leaves position_
 * alone, so a reused block has to be reset first.
 */
#include "render/audio/SampleBuffer.h"

#include <algorithm>

namespace qv {

SampleBuffer::SampleBuffer(int bufferSize, int timeStamp)
    : samples_(static_cast<std::size_t>(std::max(0, bufferSize)), 0.0f),
      stop_(std::max(0, bufferSize)),
      timeStamp_(timeStamp),
      bufferSize_(std::max(0, bufferSize)) {}

void SampleBuffer::Consume(int start, int stop) {
    start_ = std::clamp(start, 0, bufferSize_);
    // Clamped against the start just set, so the range cannot turn negative.
    stop_ = std::clamp(stop, start_, bufferSize_);
    inUse_ = true;
}

// The old floats stay in place, and SamplesAvailable reports the whole block until Consume narrows
// it.
void SampleBuffer::Reset() {
    inUse_ = false;
    start_ = 0;
    stop_ = bufferSize_;
    position_ = 0;
    Next = nullptr;
    Previous = nullptr;
}

void SampleBuffer::CompleteReset() {
    Reset();
    std::fill(samples_.begin(), samples_.end(), 0.0f);
}

int SampleBuffer::SamplesAvailable() const { return std::max(0, stop_ - position_); }

int SampleBuffer::FillBuffer(std::span<const float> samples, int samplesLeft, int offset) {
    int n = std::min(SamplesAvailable(), samplesLeft);
    // Never past the source.
    const auto from = static_cast<std::size_t>(std::max(0, offset));
    n = std::max(0, std::min<int>(n, static_cast<int>(samples.size() > from ? samples.size() - from : 0)));
    std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(from), n, samples_.begin());
    start_ = 0;
    stop_ = n;
    inUse_ = true;
    position_ = n;
    return n;
}

// With 2048 unread floats and samplesLeft 3000, it copies 2048, leaves 952 and returns true; a
// request for exactly 2048 also returns true, with samplesLeft at 0.
bool SampleBuffer::TryConsume(std::span<float> target, int& offset, int& samplesLeft) {
    const int available = SamplesAvailable();
    const bool usedUp = samplesLeft >= available;
    int n = std::max(0, std::min(samplesLeft, available));
    // Never past the target.
    const auto to = static_cast<std::size_t>(std::max(0, offset));
    n = std::min<int>(n, static_cast<int>(target.size() > to ? target.size() - to : 0));
    std::copy_n(samples_.begin() + position_, n, target.begin() + static_cast<std::ptrdiff_t>(to));
    position_ += n;
    offset += n;
    samplesLeft -= n;
    return usedUp;
}

} // namespace qv
