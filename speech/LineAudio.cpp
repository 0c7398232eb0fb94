/*
 * One mutex guards the samples, the end flags and the followers, and followers are called with it
 * held. That keeps the pieces in order and makes StopFollowing wait out a call in progress, but a
 * follower that calls back into the same LineAudio would deadlock.
 */
#include "speech/LineAudio.h"

namespace qv {

void LineAudio::Append(const float* samples, std::size_t count) {
    std::lock_guard lock(mutex_);
    if (ended_ || count == 0) return;
    samples_.insert(samples_.end(), samples, samples + count);
    if (follower_) follower_(samples, count);
}

void LineAudio::End(bool spoken) {
    {
        std::lock_guard lock(mutex_);
        // The first end counts; a later one cannot change spoken_.
        if (ended_) return;
        ended_ = true;
        spoken_ = spoken;
        if (endFollower_) endFollower_(spoken);
    }
    endedSignal_.notify_all();
}

void LineAudio::Follow(Follower onSamples, EndFollower onEnd) {
    std::lock_guard lock(mutex_);
    follower_ = std::move(onSamples);
    endFollower_ = std::move(onEnd);
    // Catch-up and registration share one lock, so no piece is missed or handed over twice.
    if (follower_ && !samples_.empty()) follower_(samples_.data(), samples_.size());
    if (ended_ && endFollower_) endFollower_(spoken_);
}

void LineAudio::StopFollowing() {
    std::lock_guard lock(mutex_);
    follower_ = nullptr;
    endFollower_ = nullptr;
}

bool LineAudio::WaitEnded(std::chrono::duration<double> limit) {
    std::unique_lock lock(mutex_);
    return endedSignal_.wait_for(lock, limit, [this] { return ended_; });
}

bool LineAudio::Ended() const {
    std::lock_guard lock(mutex_);
    return ended_;
}

bool LineAudio::Spoken() const {
    std::lock_guard lock(mutex_);
    return ended_ && spoken_ && !samples_.empty();
}

std::vector<float> LineAudio::Samples() const {
    std::lock_guard lock(mutex_);
    return samples_;
}

} // namespace qv
