#pragma once
// One recording of the recorder: the source's blocks are written to the WAV file as they arrive
// and decoded on a worker, which reports phones while the recording runs. The level is measured
// for calibration.
#include "native/AudioInput.h"
#include "native/MonoWavWriter.h"
#include "native/PhoneRecognizer.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace native {

class RecorderSession {
public:
    struct Sinks {
        PhoneRecognizer::Sink phone;
        std::function<void(float maxABSMean, float scaleFactor)> calibration;
        std::function<void(const std::string& text)> log;
    };

    // Level the measured mean of block peaks is scaled toward, and the level below which a block
    // counts as silence for the measurement.
    static constexpr float TargetLevel = 0.5f;
    static constexpr float SilenceLevel = 0.02f;
    // At most this long is waited at the stop for the decoder to catch up; then the rest is
    // written but not decoded.
    static constexpr int StopWaitMs = 20000;

    RecorderSession(std::unique_ptr<AudioInput> input, std::string wavPath, float calibrationFactor, bool calibrate,
                    Sinks sinks);
    ~RecorderSession();
    RecorderSession(const RecorderSession&) = delete;
    RecorderSession& operator=(const RecorderSession&) = delete;

    bool Start();
    // Ends the input, lets the worker decode what is left and report the calibration. Once.
    void Stop();
    // Stops, and completes the WAV file.
    void Finish();

    // (maxABSMean, scaleFactor) of peaks measured per 0.1 s block.
    static std::pair<float, float> Calibration(const std::vector<float>& blockPeaks);

private:
    void OnBlock(std::span<const std::int16_t> samples);
    std::size_t Pull(std::int16_t* out, std::size_t max);
    void Work();
    void Measure(std::span<const std::int16_t> samples);

    std::unique_ptr<AudioInput> input_;
    std::string wavPath_;
    float calibrationFactor_;
    bool calibrate_;
    Sinks sinks_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::int16_t> queue_;
    bool inputEnded_ = false;
    bool cancelled_ = false;
    bool workerDone_ = false;
    bool stopped_ = false;
    bool finished_ = false;
    std::thread worker_;

    // Worker only.
    MonoWavWriter wav_;
    std::vector<float> blockPeaks_;
    float blockPeak_ = 0;
    int blockFill_ = 0;
};

} // namespace native
