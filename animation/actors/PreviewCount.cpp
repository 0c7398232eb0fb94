/*
 * Raises the manager's count on construction and lowers it on destruction.
 */
#include "animation/actors/PreviewCount.h"

#include "staging/AnimationManager.h"

namespace qv {

PreviewCount::PreviewCount() {
    if (AnimationManager* manager = AnimationManager::Instance()) ++manager->NumberOfPreviewsBeingSet;
}

PreviewCount::~PreviewCount() {
    AnimationManager* manager = AnimationManager::Instance();
    // The floor of 0 matters when the manager appeared after this object was made, so its count
    // was never raised.
    if (manager != nullptr && manager->NumberOfPreviewsBeingSet > 0) --manager->NumberOfPreviewsBeingSet;
}

} // namespace qv
