#pragma once
// The platform's bridge to the device's own speech service.
#include "speech/VoiceInfo.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace qv {

class NativeTTSWrapper {
public:
    // (success, path of the written file, sample rate in Hz, audio format code, channel count);
    // may be called on another thread.
    using CompletedListener =
        std::function<void(bool success, const std::string& path, int sampleRate, int audioFormat, int channels)>;

    virtual ~NativeTTSWrapper() = default;
    // Set when the platform reports that the service is ready; any thread may read it.
    virtual bool IsInitialized() const = 0;
    // The service's voices, in its order; empty when the list cannot be read.
    virtual std::vector<VoiceInfo> ListVoices() const = 0;
    // Speaks text with the voice into a new audio file in the folder and calls the listener once.
    virtual void Speak(const std::string& text, const std::string& voiceId, const std::string& folderPath,
                       CompletedListener listener) = 0;

    // The voices of a device's voice list, a JSON array of {"name", "language", "engine",
    // "gender"} objects, in array order; empty (logged) for anything but an array.
    static std::vector<VoiceInfo> ParseVoiceJSON(const std::string& json);
    // More voices than any device offers; a longer list is cut there.
    static constexpr std::size_t MAX_VOICES = 1000;
};

} // namespace qv
