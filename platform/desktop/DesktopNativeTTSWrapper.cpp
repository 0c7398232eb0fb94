/*
 * Forwards voice listing and speech to the native service it owns, turning that service's JSON
 * voice list into VoiceInfo entries.
 */
#include "platform/desktop/DesktopNativeTTSWrapper.h"

#include "native/NativeTtsService.h"

namespace qv {

// The callback shares ownership of the flag, so a late ready report needs no living wrapper.
DesktopNativeTTSWrapper::DesktopNativeTTSWrapper()
    : service_(std::make_unique<native::NativeTtsService>([flag = initialized_](bool ready) { flag->store(ready); })) {}

DesktopNativeTTSWrapper::~DesktopNativeTTSWrapper() = default;

std::vector<VoiceInfo> DesktopNativeTTSWrapper::ListVoices() const { return ParseVoiceJSON(service_->GetVoices()); }

void DesktopNativeTTSWrapper::Speak(const std::string& text, const std::string& voiceId, const std::string& folderPath,
                                    CompletedListener listener) {
    service_->Speak(voiceId, text, folderPath, std::move(listener));
}

} // namespace qv
