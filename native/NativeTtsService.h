#pragma once
// The device's own speech service, as the platform layer offers it ("com.quorvane.nativetts.
// NativeTTS"): it reports ready some time after it is created, lists its voices as a JSON array
// of {"name", "language", "engine", "gender"} objects, and speaks a line into a new 16-bit mono
// WAV file in a given folder, calling the completion listener once, from a thread of its own,
// with (success, file path, sample rate, audio format code 2, channel count). Backed by espeak-ng.
#include "native/ThreadSet.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace native {

class NativeTtsService {
public:
    using InitListener = std::function<void(bool ready)>;
    using CompletedListener =
        std::function<void(bool success, const std::string& path, int sampleRate, int audioFormat, int channels)>;

    // The listener is called once, from another thread, when the service is ready.
    explicit NativeTtsService(InitListener onInit);
    ~NativeTtsService();
    NativeTtsService(const NativeTtsService&) = delete;
    NativeTtsService& operator=(const NativeTtsService&) = delete;

    // The JSON array text of the voices; "[]" before the service is ready.
    std::string GetVoices() const;
    void Speak(const std::string& voiceId, const std::string& text, const std::string& folder, CompletedListener listener);

    // How long a new service takes to become ready; nullopt: never (a service that hangs).
    static void SetStartUpDelay(std::optional<std::chrono::milliseconds> delay);

private:
    struct State;
    std::shared_ptr<State> state_;
    ThreadSet threads_;
};

} // namespace native
