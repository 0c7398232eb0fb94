/*
 * Stores each speech listener under a fresh GUID and gives it the one native answer that carries
 * that id.
 */
#include "platform/ios/IOSNativeTTSWrapper.h"

#include "engine/Guid.h"

namespace qv {

void IOSNativeTTSWrapper::Speak(const std::string&, const std::string&, const std::string&, CompletedListener listener) {
    lastCallbackId = engine::Guid::NewGuid().ToString();
    callbacks[lastCallbackId] = std::move(listener);
}

void IOSNativeTTSWrapper::TTSCallback(const std::string& callbackId, bool success, const std::string& outputFilePath,
                                      int sampleRate, int audioFormat, int channels) {
    const auto it = callbacks.find(callbackId);
    if (it == callbacks.end()) return;
    const CompletedListener listener = std::move(it->second);
    // Erased before the call, so a listener may start another request, and a repeated answer finds
    // nothing.
    callbacks.erase(it);
    if (listener) listener(success, outputFilePath, sampleRate, audioFormat, channels);
}

} // namespace qv
