#pragma once
// What a voice record needs of its voice object; the speech subsystem's voices implement it.
#include "engine/Json.h"
#include "host/files/IFileHandle.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qv {

class VoiceEffect; // a record only hands its effects on

class IContentVoice {
public:
    virtual ~IContentVoice() = default;

    virtual const std::string& ID() const = 0;
    virtual const std::string& Name() const = 0;
    virtual const std::string& Gender() const = 0;
    virtual const std::string& Language() const = 0;
    virtual const FileHandlePtr& FileHandle() const = 0;
    virtual std::uint32_t checksum() const = 0;
    virtual const engine::Json& voiceMeta() const = 0;

    virtual void Destroy() = 0;
    virtual void DeleteFiles() = 0;
    virtual void Shutdown() = 0;
    virtual void DisableBackup() = 0;

    // A variation's effect: that pitch, bass and treble, no overdrive, no gain, no echo.
    virtual std::shared_ptr<const VoiceEffect> CreateVoiceEffect(float pitch, float bass, float treble) const = 0;
};

} // namespace qv
