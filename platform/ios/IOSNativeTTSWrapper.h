#pragma once
// The phone's device voices: a request sends nothing here; the native answer finds its listener
// by the request's GUID text. Ready at once, with no voices to list.
#include "speech/NativeTTSWrapper.h"

#include <map>
#include <string>

namespace qv {

class IOSNativeTTSWrapper : public NativeTTSWrapper {
public:
    bool IsInitialized() const override { return true; }
    std::vector<VoiceInfo> ListVoices() const override { return {}; }
    void Speak(const std::string& text, const std::string& voiceId, const std::string& folderPath,
               CompletedListener listener) override;
    static void TTSCallback(const std::string& callbackId, bool success, const std::string& outputFilePath, int sampleRate,
                            int audioFormat, int channels);

    // Main thread only.
    static inline std::map<std::string, CompletedListener> callbacks;
    // The id of the last request (tests; the native layer gets it with the request).
    static inline std::string lastCallbackId;
};

} // namespace qv
