#pragma once
// The input of a soxwrapper stream: a file of raw little-endian 32-bit float samples that is
// still being written. Its libsox effect reads the file as it grows, on the stream's thread, and
// waits for more until it is told that the file is complete (or cancelled). Samples come out as
// libsox's own raw reader makes them, so a followed file and a finished one flow alike. Made
// without a file, it takes the samples handed to Append instead, from any thread.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

struct sox_effect_handler_t;
struct sox_effect_t;

namespace native {

class GrowingRawInput {
public:
    // Longer than any writer pauses between two pieces of one line: then the input counts as
    // broken and the chain ends.
    static constexpr std::chrono::seconds kStallLimit{30};

    // Takes the descriptor.
    explicit GrowingRawInput(int fd);
    // Samples in memory, through Append.
    GrowingRawInput();
    ~GrowingRawInput();
    GrowingRawInput(const GrowingRawInput&) = delete;
    GrowingRawInput& operator=(const GrowingRawInput&) = delete;

    // From any thread.
    void Append(const float* samples, std::size_t count);
    void Complete();
    void Cancel();
    bool Cancelled();
    // Read failed or the writer stalled; on the reading thread.
    bool Broken() const { return broken_; }

    // Up to `wanted` samples (whole frames); 0 at the end: the complete file read, cancelled or
    // broken. A partial frame at the very end is dropped, as libsox does.
    std::size_t Read(std::int32_t* out, std::size_t wanted, std::size_t channels, std::uint64_t& clips);

    // The chain's first effect; Bind gives an effect made from it its input.
    static const sox_effect_handler_t* Effect();
    static void Bind(sox_effect_t* effect, GrowingRawInput* input);

private:
    std::size_t ReadMemory(std::int32_t* out, std::size_t wanted, std::size_t channels, std::uint64_t& clips);

    int fd_;
    bool memory_ = false;
    std::vector<float> appended_; // memory: what came and is not read yet, from appendedAt_
    std::size_t appendedAt_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool complete_ = false;
    bool cancelled_ = false;
    bool broken_ = false;
    std::vector<char> bytes_;
    std::size_t carried_ = 0; // bytes of a frame still waiting for the rest
};

} // namespace native
