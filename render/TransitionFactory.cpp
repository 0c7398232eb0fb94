/*
 * Maps a stored transition type to a new object that the caller owns. Black and white fades share
 * one class and differ only in the named volume they drive, while pixel and blur have classes of
 * their own. The flag passed on is true for the FadeIn types and false for the FadeOut types.
 */
#include "render/TransitionFactory.h"

#include "render/BlurTransition.h"
#include "render/PixaletedTransition.h"
#include "render/PostProcessingController.h"
#include "render/VolumeWeightTransition.h"

namespace qv {

std::unique_ptr<TransitionBase> TransitionFactory::GetTransitionFromType(const TransitionOptions* options) {
    if (!options) return nullptr;
    switch (options->Type) {
    case TransitionType::FadeOutBlack:
        return std::make_unique<VolumeWeightTransition>(false, PostProcessingController::GetVolume("BlackTransition"));
    case TransitionType::FadeInBlack:
        return std::make_unique<VolumeWeightTransition>(true, PostProcessingController::GetVolume("BlackTransition"));
    case TransitionType::FadeOutWhite:
        return std::make_unique<VolumeWeightTransition>(false, PostProcessingController::GetVolume("WhiteTransition"));
    case TransitionType::FadeInWhite:
        return std::make_unique<VolumeWeightTransition>(true, PostProcessingController::GetVolume("WhiteTransition"));
    case TransitionType::FadeOutPixel: return std::make_unique<PixaletedTransition>(false);
    case TransitionType::FadeInPixel: return std::make_unique<PixaletedTransition>(true);
    case TransitionType::FadeOutBlur: return std::make_unique<BlurTransition>(false);
    case TransitionType::FadeInBlur: return std::make_unique<BlurTransition>(true);
    // TransitionOptions casts the stored number without a range check, so unknown values do arrive
    // here; callers must expect null.
    default: return nullptr;
    }
}

} // namespace qv
