#pragma once
// The desktop's device voices: the speech service of the native layer in this process.
#include "speech/NativeTTSWrapper.h"

#include <atomic>
#include <memory>

namespace native {
class NativeTtsService;
}

namespace qv {

class DesktopNativeTTSWrapper : public NativeTTSWrapper {
public:
    // Starts the service; it reports ready later, from another thread.
    DesktopNativeTTSWrapper();
    ~DesktopNativeTTSWrapper() override;

    bool IsInitialized() const override { return initialized_->load(); }
    std::vector<VoiceInfo> ListVoices() const override;
    void Speak(const std::string& text, const std::string& voiceId, const std::string& folderPath,
               CompletedListener listener) override;

private:
    std::shared_ptr<std::atomic<bool>> initialized_ = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<native::NativeTtsService> service_;
};

} // namespace qv
