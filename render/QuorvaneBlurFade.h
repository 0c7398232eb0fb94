#pragma once
// The settings of our own Blur fade: "fade" 1 shows the picture untouched, 0 the full effect.
#include "render/PostProcessEffectSettings.h"

#include <optional>

namespace qv {

class QuorvaneBlurFade : public PostProcessEffectSettings {
public:
    static constexpr const char* NAME = "QuorvaneBlurFade";
    static constexpr float DEFAULT_FADE = 1.0f;

    explicit QuorvaneBlurFade(engine::PostProcessVolume* volume) : PostProcessEffectSettings(volume, NAME) {}
    // The settings in the volume's profile; none when the volume is null or lacks the effect.
    static std::optional<QuorvaneBlurFade> Find(engine::PostProcessVolume* volume) {
        QuorvaneBlurFade settings(volume);
        return settings.Exists() ? std::optional<QuorvaneBlurFade>(settings) : std::nullopt;
    }

    float Fade() const { return GetFloat("fade", DEFAULT_FADE); }
    void SetFade(float fade) { SetFloat("fade", fade); }
};

} // namespace qv
