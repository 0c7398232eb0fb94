#pragma once
// One imported audio file's conversion on a thread of its own, so the frame loop goes on while
// the file is decoded and resampled. The main thread polls IsDone once per frame; a conversion it
// gives up on is abandoned and deletes what it wrote when it ends, without anyone waiting for it.
#include "engine/Worker.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace qv {

class AudioConversionWorker {
public:
    // (input, output, mono) -> 0 or more on success.
    using Converter = std::function<int(const std::string& input, const std::string& output, bool mono)>;

    // Throws std::system_error when no thread can be started.
    AudioConversionWorker(Converter converter, std::string input, std::string output, bool mono);
    // An unfinished conversion is abandoned.
    ~AudioConversionWorker();
    AudioConversionWorker(const AudioConversionWorker&) = delete;
    AudioConversionWorker& operator=(const AudioConversionWorker&) = delete;

    bool IsDone() const;
    // The converter's answer once done; -1 before, and when it threw.
    int Result() const;
    // Gives up on the conversion: false once abandoned; true when it had finished first, whose
    // result then stands.
    bool Abandon();

private:
    enum : int { Running = 0, Finished = 1, Abandoned = 2 };
    struct State {
        std::atomic<int> phase{Running};
        std::atomic<int> result{-1};
    };
    std::shared_ptr<State> state_;
    engine::Worker worker_;
};

} // namespace qv
