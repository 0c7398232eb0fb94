/*
 * Plays the stored sound from a thread of its own, one block per 10 ms tick, then blocks of zeros
 * until Stop clears the flag and joins.
 */
#include "native/PacedInput.h"

#include <algorithm>
#include <chrono>

namespace native {

PacedInput::PacedInput(int rate, std::vector<std::int16_t> sound) : rate_(rate), sound_(std::move(sound)) {}

PacedInput::~PacedInput() { Stop(); }

bool PacedInput::Start(Deliver deliver, std::string& error) {
    if (thread_.joinable()) {
        error = "the source is already running";
        return false;
    }
    running_ = true;
    thread_ = std::thread([this, deliver = std::move(deliver)] {
        const std::size_t block = static_cast<std::size_t>(std::max(1, rate_ / 100));
        const std::vector<std::int16_t> silence(block, 0);
        std::size_t position = 0;
        auto next = std::chrono::steady_clock::now();
        while (running_) {
            // Counting from the last deadline, not from now, keeps the time spent in deliver from
            // adding up.
            next += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(next);
            if (!running_) break;
            if (position < sound_.size()) {
                // The last block may be short: at 16000 Hz, 400 samples go out as 160, 160 and 80.
                const std::size_t n = std::min(block, sound_.size() - position);
                deliver(std::span<const std::int16_t>(sound_.data() + position, n));
                position += n;
            } else {
                deliver(silence);
            }
        }
    });
    return true;
}

void PacedInput::Stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
}

} // namespace native
