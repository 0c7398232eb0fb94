#pragma once
// The phone's device voices through the Java helper com.quorvane.nativetts.NativeTTS. Its class
// and method ids are looked up once; the helper's answers come on Java threads and reach the
// wrapper and the caller on the main thread through the callback queue. Without the helper (on
// Linux) the wrapper never becomes ready, lists no voices and fails every line at once.
#include "speech/NativeTTSWrapper.h"

#include "native/Jni.h"

#include <atomic>
#include <memory>

namespace qv {

class AndroidNativeTTSWrapper : public NativeTTSWrapper {
public:
    static constexpr const char* TTS_CLASS = "com/quorvane/nativetts/NativeTTS";
    static constexpr const char* INIT_LISTENER = "com.quorvane.nativetts.NativeTTS$OnInitListener";
    static constexpr const char* COMPLETED_LISTENER = "com.quorvane.nativetts.NativeTTS$OnCompletedListener";
    static constexpr const char* CONSTRUCTOR_SIGNATURE =
        "(Landroid/content/Context;Lcom/quorvane/nativetts/NativeTTS$OnInitListener;)V";
    static constexpr const char* LIST_VOICES_SIGNATURE = "()Ljava/lang/String;";
    static constexpr const char* SPEAK_SIGNATURE =
        "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Lcom/quorvane/nativetts/NativeTTS$OnCompletedListener;)V";

    // Creates the Java helper; it reports ready later ("onInit"), whatever flag it reports.
    AndroidNativeTTSWrapper();

    bool IsInitialized() const override { return initialized_->load(); }
    // The helper's "listVoices", parsed; empty without the helper or when the call fails.
    std::vector<VoiceInfo> ListVoices() const override;
    // The helper's "speak" with (voice id, text, folder, completion); its "onCompleted" answer
    // reaches the listener once, on the main thread. Without the helper the listener hears a
    // failure at once.
    void Speak(const std::string& text, const std::string& voiceId, const std::string& filePath,
               CompletedListener listener) override;

    // Tests only: the next wrapper looks the Java class up afresh, as in a new run.
    static void ForgetJavaClass();

private:
    std::shared_ptr<std::atomic<bool>> initialized_ = std::make_shared<std::atomic<bool>>(false);
    // The helper object; never released while the wrapper lives.
    native::JavaObjectRef nativeTTS_instance;
};

} // namespace qv
