#pragma once
// A microphone-like source of 16-bit mono samples for the recorder, delivered in blocks as they
// are captured, on a thread of the source.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace native {

class AudioInput {
public:
    using Deliver = std::function<void(std::span<const std::int16_t> samples)>;

    virtual ~AudioInput() = default;
    virtual int Rate() const = 0;
    // False, with the reason, when the source cannot start.
    virtual bool Start(Deliver deliver, std::string& error) = 0;
    // No block is delivered after this returns.
    virtual void Stop() = 0;
};

} // namespace native
