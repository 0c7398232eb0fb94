#pragma once
// A cloud voice: each line is downloaded from the provider's speech service as a WAV into the
// temporary cache folder, and copied into the line's cache folder when one is given, so the same
// text with the same voice is served from there next time. Lip sync as for device voices.
#include "engine/HttpRequest.h"
#include "speech/AnalysedFileVoice.h"
#include "speech/RequestOptions.h"
#include "speech/VoiceInfo.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv {

enum class CloudTTSProvider { Merla = 0, None = 1 };

class CloudTTS : public AnalysedFileVoice {
public:
    using VoiceListCallback = std::function<void(std::vector<VoiceInfo>)>;

    // A Merla voice; null for any other provider.
    static std::shared_ptr<CloudTTS> Create(CloudTTSProvider provider, engine::Json voiceMeta, FileHandlePtr fileHandle);
    // The provider's listing routine; none for a provider without one.
    static std::optional<engine::Routine> ListVoices(CloudTTSProvider provider, VoiceListCallback callback);
    // "<|hash(text)|>_<|hash(voice id)|>", the hashes taken as 32-bit two's-complement values.
    static std::string CacheKey(const std::string& text, const std::string& voiceId);

    engine::Routine GenerateTTS(std::string text, std::string cacheDir, TTSLinePtr line,
                                GenerateCallback onFinished) override;
    // True for the current line's cached copy.
    bool FromCache(const std::string& path) const override;

    // The request that synthesizes text; null when the service is not configured.
    virtual std::unique_ptr<engine::HttpRequest> GetApiRequest(const std::string& text, const RequestOptions& options) = 0;

protected:
    CloudTTS(engine::Json voiceMeta, FileHandlePtr fileHandle);

private:
    std::string cachedAudioPath_;
};

} // namespace qv
