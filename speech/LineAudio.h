#pragma once
// One line's float samples in memory, as a voice speaks them: the voice appends the pieces (from
// any thread) and then ends the line; the speech job follows the pieces as they come, so the voice
// effect runs on them meanwhile, and waits (bounded) for the end.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace qv {

class LineAudio {
public:
    using Follower = std::function<void(const float* samples, std::size_t count)>;
    using EndFollower = std::function<void(bool spoken)>;

    // Pieces after the end are dropped.
    void Append(const float* samples, std::size_t count);
    // spoken false: the line failed, whatever came of it.
    void End(bool spoken);

    // Hands the follower what came so far at once, then each later piece and the end as they come,
    // on the voice's thread. One follower at a time.
    void Follow(Follower onSamples, EndFollower onEnd);
    // Once it returns, the follower is called no more.
    void StopFollowing();

    // True once ended; waits at most `limit`.
    bool WaitEnded(std::chrono::duration<double> limit);
    bool Ended() const;
    // Ended, spoken, and at least one sample.
    bool Spoken() const;
    // After the end: every sample of the line.
    std::vector<float> Samples() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable endedSignal_;
    std::vector<float> samples_;
    bool ended_ = false;
    bool spoken_ = false;
    Follower follower_;
    EndFollower endFollower_;
};

} // namespace qv
