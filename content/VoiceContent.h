#pragma once
// The record of one installed voice: it owns the voice object and keeps the voice's variations
// (named pitch, bass and treble settings) as voice effects by variation id.
#include "content/ContentBase.h"
#include "content/IContentVoice.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace qv {

class VoiceContent : public ContentBase {
public:
    // Throws ContentRecordError when the meta has no "variations" array, or two variations share
    // an id.
    VoiceContent(std::shared_ptr<IContentVoice> voice, ContentLocation loadLocation);

    const std::shared_ptr<IContentVoice>& Voice() const { return voice_; }
    const engine::Json& GetVoiceMetaData() const { return voiceMeta_; }
    // Null for no id or an id the voice does not have.
    std::shared_ptr<const VoiceEffect> GetVoiceEffects(const std::optional<std::string>& variationId) const;
    // The meta's "sounds" array, or a new empty one.
    engine::Json GetSoundsArray() const;

    bool Validate() const override { return true; }
    engine::Json GetJsonRepresentation() const override;
    ResourceType GetContentType() const override { return ResourceType::Voice; }
    // A stored voice on storage gives way to the incoming one; a built-in one stays.
    VersionResult CompareVersions(const ContentBase& incoming) const override;
    void DisableBackup() override;
    // Destroys the voice the first time.
    void Destroy() override;
    void ReleaseExternalResources() override;
    // A downloaded voice is destroyed and its files deleted; a built-in one is left alone.
    void DeleteBundle() override;
    void DeleteBundleKeepingFolder() override;

    std::size_t VariationCount() const { return voiceEffects_.size(); }

private:
    std::shared_ptr<IContentVoice> voice_;
    std::map<std::string, std::shared_ptr<const VoiceEffect>, std::less<>> voiceEffects_;
    engine::Json voiceMeta_;
};

} // namespace qv
