#pragma once
// From or to a fully blurred picture through the "BlurTransition" volume.
#include "render/FadeSettingsTransition.h"
#include "render/QuorvaneBlurFade.h"

namespace qv {

class BlurTransition : public FadeSettingsTransition<QuorvaneBlurFade> {
public:
    static constexpr const char* VOLUME_ID = "BlurTransition";
    explicit BlurTransition(bool isTransitionIn) : FadeSettingsTransition(isTransitionIn, VOLUME_ID) {}
};

} // namespace qv
