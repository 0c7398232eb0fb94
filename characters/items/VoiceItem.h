#pragma once
// A speech voice of the content catalogue as a creator item: its variations (voice effects,
// highest pitch first), a display title hashed from its id, plain SVG icons and spoken samples.
#include "characters/items/CCItem.h"
#include "characters/items/VoiceDescriptor.h"
#include "characters/items/VoiceSamplingBase.h"
#include "speech/TTSTypes.h"

#include <array>

namespace qv {

class VoiceItem : public CCItem {
public:
    static constexpr const char* kNoVariation = "varition.voice.none";

    VoiceItem(std::string id, std::string category, std::string language, std::string gender, TTSEngineType engine,
              qv::BundleType bundleType, std::shared_ptr<SVGfile> mainIcon, Descriptors variations,
              std::shared_ptr<VoiceSamplingBase> sampler);

    std::shared_ptr<SVGfile> mainSVG;
    std::shared_ptr<VoiceSamplingBase> voiceSampling;
    std::string language;
    TTSEngineType engine;
    static const std::array<const char*, 38> Names;

    const VoiceDescriptor* GetVoiceVariation(const std::string& variationID) const;
    // The main icon's first layer, whatever the layer asked for; stored bytes, not compressed.
    std::optional<std::string> GetSVGMainIcon(const std::string& layerID) const override;
    std::optional<std::string> GetSVGVariationIcon(const std::string& layerID) const override;
    engine::Json GetJsonRepresentation() const override;
    // Voice items carry no sort key.
    int CompareTo(const CCItem*) const override { return 1; }

    void PrepareVoice(const std::string& variationID, std::function<void(CCItem*)> callback);
    std::shared_ptr<VoiceSamplingBase::VoiceInstance> GetVoiceInstance() const;

    static std::string HashedDisplayName(const std::string& id);
    // Over the text's UTF-16 code units; the same on every run and platform.
    static std::int32_t GetDeterministicHashCode(const std::string& text);
    static const char* EngineName(TTSEngineType engine);

protected:
    std::string LayerText(const SVGLayer& layer) const override;
};

} // namespace qv
