#pragma once
// A transition that moves the "fade" of one of our own fade effects in a named volume: 0 is the
// full effect, 1 the clear picture. A volume whose profile lacks the effect is left off.
#include "render/PostProcessingController.h"
#include "render/TransitionBase.h"

#include "engine/PostProcessVolume.h"
#include "engine/Ref.h"

#include <optional>

namespace qv {

template <class Settings>
class FadeSettingsTransition : public TransitionBase {
public:
    FadeSettingsTransition(bool isTransitionIn, const char* volumeId)
        : TransitionBase(isTransitionIn), volume(PostProcessingController::GetVolume(volumeId)) {}

    engine::PostProcessVolume* Volume() const { return volume.Get(); }
    const std::optional<Settings>& FadeSettings() const { return fadeSettings; }

protected:
    void InternalSetup() override {
        engine::PostProcessVolume* v = volume.Get();
        std::optional<Settings> found = Settings::Find(v);
        if (!found) return;
        fadeSettings = found;
        v->SetEnabled(true);
        fadeSettings->SetFade(IsTransitionIn ? 0.0f : 1.0f);
    }

    void InternalUpdate(float t) override {
        if (fadeSettings) fadeSettings->SetFade(IsTransitionIn ? t : 1.0f - t);
    }

    void InternalReset() override {
        if (fadeSettings) fadeSettings->SetFade(IsTransitionIn ? 1.0f : 0.0f);
        if (engine::PostProcessVolume* v = volume.Get()) v->SetEnabled(false);
    }

private:
    engine::Ref<engine::PostProcessVolume> volume;
    std::optional<Settings> fadeSettings;
};

} // namespace qv
