#pragma once
// A source that plays a sound in real time, 10 ms at a time, as if it were spoken into the
// microphone, and silence after it (silence alone for an empty sound).
#include "native/AudioInput.h"

#include <atomic>
#include <thread>
#include <vector>

namespace native {

class PacedInput : public AudioInput {
public:
    PacedInput(int rate, std::vector<std::int16_t> sound);
    ~PacedInput() override;

    int Rate() const override { return rate_; }
    bool Start(Deliver deliver, std::string& error) override;
    void Stop() override;

private:
    int rate_;
    std::vector<std::int16_t> sound_;
    std::atomic<bool> running_{false};
    std::thread thread_;
};

} // namespace native
