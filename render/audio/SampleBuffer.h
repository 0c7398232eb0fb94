#pragma once
// A block of decoded float samples, linked into a chain of blocks (oldest to newest) by the
// players and reused through their pools.
#include <span>
#include <vector>

namespace qv {

class SampleBuffer {
public:
    SampleBuffer(int bufferSize, int timeStamp);

    SampleBuffer* Next = nullptr;
    SampleBuffer* Previous = nullptr;

    // Marks [start, stop) as filled and the block as in use.
    void Consume(int start, int stop);
    // Unused, empty range reset to the whole block, read position 0, links cleared.
    void Reset();
    // Reset, and every float set to 0.
    void CompleteReset();

    int SamplesAvailable() const;

    // Copies min(available, samplesLeft) floats of samples from offset to the start of the block
    // and marks them read. Returns that count.
    int FillBuffer(std::span<const float> samples, int samplesLeft, int offset);

    // Copies up to samplesLeft unread floats to target at offset, advancing offset and the read
    // position and lowering samplesLeft. True when the request used the block up (samplesLeft was
    // at least the available count).
    bool TryConsume(std::span<float> target, int& offset, int& samplesLeft);

    int GetTimeStamp() const { return timeStamp_; }
    int GetStopIndex() const { return stop_; }
    int GetStartIndex() const { return start_; }
    int GetPosition() const { return position_; }
    bool InUse() const { return inUse_; }
    float* GetBuffer() { return samples_.data(); }
    const float* GetBuffer() const { return samples_.data(); }
    int GetBufferSize() const { return bufferSize_; }

private:
    std::vector<float> samples_;
    int start_ = 0;
    int stop_ = 0;
    int position_ = 0;
    bool inUse_ = false;
    int timeStamp_ = 0;
    int bufferSize_ = 0;
};

} // namespace qv
