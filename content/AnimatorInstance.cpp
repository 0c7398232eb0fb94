/*
 * Keeps a controller together with its archive and releases both on request.
 */
#include "content/AnimatorInstance.h"

namespace qv {

AnimatorInstance::AnimatorInstance(engine::AssetArchivePtr bundle,
                                   std::shared_ptr<const engine::AnimatorController> controller, ResourceType type)
    : ContentInstance(type), AnimatorController(std::move(controller)), Bundle(std::move(bundle)) {}

void AnimatorInstance::Destroy() {
    AnimatorController.reset();
    // The archive is shared and may have been unloaded elsewhere; a second Destroy finds it null.
    if (Bundle && !Bundle->IsUnloaded()) Bundle->Unload(true);
    Bundle.reset();
}

} // namespace qv
