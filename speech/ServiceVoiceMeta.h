#pragma once
// The meta of one voice of a speech service (device or cloud), made from the service's voice and
// the root ".voicemeta" file that asked for the service.
#include "engine/Json.h"
#include "speech/VoiceInfo.h"

#include <string>

namespace qv {

class ServiceVoiceMeta {
public:
    // The language up to its first "-".
    static std::string LanguagePrefix(const std::string& language);
    // The root meta's "sampletexts" entry for the language's prefix, else "How do I sound?".
    static std::string SampleText(const engine::Json& rootMeta, const std::string& language);
    // "id", "gender", "language", "sampletext", "name", "checksum" 0, and the root meta's
    // "variations" and "icon", in that order.
    static engine::Json Build(const VoiceInfo& voice, const std::string& name, const engine::Json& rootMeta);
};

} // namespace qv
