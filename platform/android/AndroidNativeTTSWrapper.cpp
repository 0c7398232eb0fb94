#include "platform/android/AndroidNativeTTSWrapper.h"

#include "engine/Log.h"
#include "engine/JsonParse.h"
#include "native/NativeTtsService.h"

namespace qv {
namespace {

// More voices than any device offers; a longer list is cut here.
constexpr std::size_t kMaxVoices = 1000;

} // namespace

AndroidNativeTTSWrapper::AndroidNativeTTSWrapper()
    : service_(std::make_unique<native::NativeTtsService>([flag = initialized_](bool ready) { flag->store(ready); })) {}

AndroidNativeTTSWrapper::~AndroidNativeTTSWrapper() = default;

std::vector<VoiceInfo> AndroidNativeTTSWrapper::ListVoices() const {
    std::vector<VoiceInfo> voices;
    const engine::Json list = engine::ParseJson(service_->GetVoices(), false);
    if (!list.is_array()) {
        engine::Log::Warning("NativeTTSWrapper: the voice list is not a JSON array");
        return voices;
    }
    for (const auto& entry : list) {
        if (voices.size() >= kMaxVoices) break;
        if (entry.is_object()) voices.emplace_back(entry);
    }
    return voices;
}

void AndroidNativeTTSWrapper::Speak(const std::string& text, const std::string& voiceId, const std::string& folderPath,
                                    CompletedListener listener) {
    service_->Speak(voiceId, text, folderPath, std::move(listener));
}

} // namespace qv
