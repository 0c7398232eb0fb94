#pragma once
// A voice offered by a speech service (the device's or a cloud one).
#include "engine/Json.h"

#include <string>

namespace qv {

class VoiceInfo {
public:
    // From a device voice's JSON: id and nice name from "name", "language", "engine", "gender"
    // ("neutral" when missing); other missing or non-text keys give the empty string.
    explicit VoiceInfo(const engine::Json& deviceVoice);
    // For cloud voice lists; the engine name stays empty.
    VoiceInfo(std::string id, std::string language, std::string gender, std::string niceName);

    const std::string& voiceId() const { return voiceId_; }
    const std::string& niceName() const { return niceName_; }
    const std::string& language() const { return language_; }
    const std::string& engineName() const { return engineName_; }
    const std::string& gender() const { return gender_; }

private:
    std::string voiceId_;
    std::string niceName_;
    std::string language_;
    std::string engineName_;
    std::string gender_;
};

} // namespace qv
