#pragma once
// The desktop's device voices through the speech helper program, started once per request with
// an argument vector (never through a shell): "list" for the voices, "speak --file --text --voice"
// for a line. The helper runs and is read on a worker thread; its answers reach the wrapper and
// the caller on the main thread through the callback queue.
#include "speech/NativeTTSWrapper.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qv {

class WindowsNativeTTSWrapper : public NativeTTSWrapper {
public:
    // The helper beside the program's executable.
    static std::string DefaultHelperPath();
    // How long one helper run may take before it is ended.
    inline static std::chrono::milliseconds HelperTimeout{std::chrono::minutes(2)};
    // Most bytes of a helper's output that are read.
    static constexpr std::size_t MAX_OUTPUT_BYTES = 1024 * 1024;

    // Sets the helper's path and starts the voice listing.
    explicit WindowsNativeTTSWrapper(std::string helperPath = DefaultHelperPath());
    ~WindowsNativeTTSWrapper() override;

    bool IsInitialized() const override { return state_->initialized.load(); }
    std::vector<VoiceInfo> ListVoices() const override;
    // Writes the line to a new WAV file in the folder filePath and reports it.
    void Speak(const std::string& text, const std::string& voiceId, const std::string& filePath,
               CompletedListener listener) override;

    const std::string& processPath() const { return processPath_; }

    // Runs the helper with the arguments on a worker thread; onDone gets its standard output (none
    // when it could not run) on the main thread.
    void executeProcess(std::vector<std::string> args, std::function<void(std::optional<std::string>)> onDone);
    // Runs argv (argv[0] a full path) and reads its standard output to the end, its standard error
    // thrown away; none when it cannot start, runs out of time or ends by a signal.
    static std::optional<std::string> RunAndRead(const std::vector<std::string>& argv, std::chrono::milliseconds timeout);
    // The voices of a listing output ("@return:" markers removed); empty for anything but an array.
    static std::vector<VoiceInfo> ParseListing(const std::optional<std::string>& output);

private:
    struct State {
        std::atomic<bool> initialized{false};
        mutable std::mutex mutex;
        std::vector<VoiceInfo> voices;
    };
    std::string processPath_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
    struct Run {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    std::mutex threadsMutex_;
    std::vector<Run> runs_;
};

} // namespace qv
