#pragma once
// The settings of our own Pixel fade: "fade" 1 shows the picture untouched, 0 the full effect.
#include "render/PostProcessEffectSettings.h"

#include <optional>

namespace qv {

class QuorvanePixelFade : public PostProcessEffectSettings {
public:
    static constexpr const char* NAME = "QuorvanePixelFade";
    static constexpr float DEFAULT_FADE = 1.0f;

    explicit QuorvanePixelFade(engine::PostProcessVolume* volume) : PostProcessEffectSettings(volume, NAME) {}
    // The settings in the volume's profile; none when the volume is null or lacks the effect.
    static std::optional<QuorvanePixelFade> Find(engine::PostProcessVolume* volume) {
        QuorvanePixelFade settings(volume);
        return settings.Exists() ? std::optional<QuorvanePixelFade>(settings) : std::nullopt;
    }

    float Fade() const { return GetFloat("fade", DEFAULT_FADE); }
    void SetFade(float fade) { SetFloat("fade", fade); }
};

} // namespace qv
