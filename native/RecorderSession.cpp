/*
 * Carries samples from the audio input through a locked queue to one worker thread. The input's
 * callback only queues; the worker's decoder asks Pull for samples, and Pull writes them to the
 * WAV file and measures them before handing over a scaled copy. Stopping has a fixed order: the
 * input stops, the queue is marked as ended, the worker drains it and is joined, and only then are
 * the worker's own fields read and the file closed.
 */
#include "native/RecorderSession.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>

namespace native {
namespace {

// Ten minutes and a little more of 44100 Hz: a worker that falls that far behind drops the oldest.
constexpr std::size_t kMaxQueued = 44100u * 660;

} // namespace

RecorderSession::RecorderSession(std::unique_ptr<AudioInput> input, std::string wavPath, float calibrationFactor,
                                 bool calibrate, Sinks sinks)
    : input_(std::move(input)), wavPath_(std::move(wavPath)), calibrationFactor_(calibrationFactor),
      calibrate_(calibrate), sinks_(std::move(sinks)) {}

// Joins the worker before the members it uses are destroyed.
RecorderSession::~RecorderSession() { Finish(); }

bool RecorderSession::Start() {
    // Opened before the worker exists, because the worker appends to it.
    if (!wav_.Open(wavPath_, input_->Rate())) {
        sinks_.log("cannot write the recording to " + wavPath_);
        return false;
    }
    worker_ = std::thread([this] { Work(); });
    std::string error;
    if (!input_->Start([this](std::span<const std::int16_t> samples) { OnBlock(samples); }, error)) {
        sinks_.log("the microphone did not start: " + error);
        // The worker is already waiting for samples here, so it has to be released and joined.
        Stop();
        return false;
    }
    return true;
}

void RecorderSession::OnBlock(std::span<const std::int16_t> samples) {
    {
        std::lock_guard lock(mutex_);
        // Nothing is queued after the end, so an empty queue is then final for Pull.
        if (inputEnded_) return;
        queue_.insert(queue_.end(), samples.begin(), samples.end());
        // Samples dropped here are missing from the WAV file too, as it is written from what Pull
        // takes out.
        if (queue_.size() > kMaxQueued) queue_.erase(queue_.begin(), queue_.begin() + (queue_.size() - kMaxQueued));
    }
    changed_.notify_all();
}

// Runs on the worker. Answering 0 tells the decoder that the input is over, so an empty queue is
// waited out until the end is marked.
std::size_t RecorderSession::Pull(std::int16_t* out, std::size_t max) {
    std::vector<std::int16_t> taken;
    {
        std::unique_lock lock(mutex_);
        while (queue_.empty() && !inputEnded_) changed_.wait_for(lock, std::chrono::milliseconds(100));
        if (cancelled_) {
            // Written, not decoded.
            taken.assign(queue_.begin(), queue_.end());
            queue_.clear();
            // The file is written without the lock, so a slow disk doesn't hold up OnBlock.
            lock.unlock();
            wav_.Append(taken);
            Measure(taken);
            return 0;
        }
        const std::size_t n = std::min(max, queue_.size());
        taken.assign(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
    }
    wav_.Append(taken);
    Measure(taken);
    for (std::size_t i = 0; i < taken.size(); ++i) {
        // The factor applies only to the decoder's copy; the file and the measurement get the raw
        // samples. Clamping keeps the cast in range: 20000 * 2 becomes 32767, not 40000.
        const float v = std::clamp(taken[i] * calibrationFactor_, -32768.0f, 32767.0f);
        out[i] = static_cast<std::int16_t>(std::lround(v));
    }
    return taken.size();
}

void RecorderSession::Measure(std::span<const std::int16_t> samples) {
    // A tenth of a second, 4410 samples at 44100 Hz. The fill and peak carry over between calls,
    // so a block may span several pulls.
    const int blockLength = std::max(1, input_->Rate() / 10);
    for (std::int16_t s : samples) {
        blockPeak_ = std::max(blockPeak_, std::abs(static_cast<float>(s)) / 32768.0f);
        if (++blockFill_ == blockLength) {
            blockPeaks_.push_back(blockPeak_);
            blockPeak_ = 0;
            blockFill_ = 0;
        }
    }
}

void RecorderSession::Work() {
    std::string error;
    const bool decoded = PhoneRecognizer::Decode(
        input_->Rate(), [this](std::int16_t* out, std::size_t max) { return Pull(out, max); }, true, sinks_.phone,
        error);
    if (!decoded) {
        sinks_.log("phonemes are not recognised: " + error);
        // Without a decoder the worker still pulls everything, so the recording and its level stay
        // complete.
        std::vector<std::int16_t> scratch(4096);
        while (Pull(scratch.data(), scratch.size()) > 0) {
        }
    }
    {
        std::lock_guard lock(mutex_);
        workerDone_ = true;
    }
    changed_.notify_all();
}

void RecorderSession::Stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return;
        stopped_ = true;
    }
    // Called without the mutex, which OnBlock needs: an input that waits for its running callback
    // would otherwise deadlock.
    input_->Stop();
    {
        std::unique_lock lock(mutex_);
        inputEnded_ = true;
        changed_.notify_all();
        // The wait releases the mutex, so the worker can go on pulling meanwhile.
        if (worker_.joinable() &&
            !changed_.wait_for(lock, std::chrono::milliseconds(StopWaitMs), [this] { return workerDone_; })) {
            // Makes the next Pull write the whole rest at once and answer 0, which ends the
            // decoder's input.
            cancelled_ = true;
            changed_.notify_all();
            lock.unlock();
            sinks_.log("the phoneme decoder fell behind; the end of the recording is not analysed");
        }
    }
    if (worker_.joinable()) worker_.join();
    if (calibrate_ && sinks_.calibration) {
        // The last, partly filled block counts like a full one.
        if (blockFill_ > 0) blockPeaks_.push_back(blockPeak_);
        const auto [mean, scale] = Calibration(blockPeaks_);
        sinks_.calibration(mean, scale);
    }
}

void RecorderSession::Finish() {
    Stop();
    if (finished_) return;
    finished_ = true;
    if (wav_.IsOpen() && !wav_.Close()) sinks_.log("the recording could not be written completely to " + wavPath_);
}

// Averages the blocks at or above SilenceLevel, or all of them when none reaches it. Peaks 0.01,
// 0.2 and 0.3 give a mean of 0.25 and a scale of 0.5 / 0.25 = 2.
std::pair<float, float> RecorderSession::Calibration(const std::vector<float>& blockPeaks) {
    std::vector<float> voiced;
    std::copy_if(blockPeaks.begin(), blockPeaks.end(), std::back_inserter(voiced),
                 [](float p) { return p >= SilenceLevel; });
    const std::vector<float>& used = voiced.empty() ? blockPeaks : voiced;
    const float mean = used.empty() ? 0.0f : std::accumulate(used.begin(), used.end(), 0.0f) / used.size();
    // Silence asks for the most gain; the device clamps.
    const float scale = mean > 0 ? TargetLevel / mean : TargetLevel / SilenceLevel;
    return {mean, scale};
}

} // namespace native
