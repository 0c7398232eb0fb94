#pragma once
// From or to a fully pixelated picture through the "PixelTransition" volume.
#include "render/FadeSettingsTransition.h"
#include "render/QuorvanePixelFade.h"

namespace qv {

class PixaletedTransition : public FadeSettingsTransition<QuorvanePixelFade> {
public:
    static constexpr const char* VOLUME_ID = "PixelTransition";
    explicit PixaletedTransition(bool isTransitionIn) : FadeSettingsTransition(isTransitionIn, VOLUME_ID) {}
};

} // namespace qv
