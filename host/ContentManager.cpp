/*
 * Publishes the catalogue through one static pointer, set on Awake, and leaves initialization to
 * the base class.
 */
#include "host/ContentManager.h"

namespace qv {

namespace {
ContentManager* gInstance = nullptr;
}

ContentManager* ContentManager::Instance() { return gInstance; }

void ContentManager::Awake() { gInstance = this; }

void ContentManager::OnDestroy() {
    // An older instance destroyed late must not clear a newer one's pointer.
    if (gInstance == this) gInstance = nullptr;
}

void ContentManager::Initialize(const BuildSetting&, ProgressCallback progressCallback,
                                std::function<void()> contentReadyCallback, bool) {
    FinishInitialize(progressCallback, contentReadyCallback);
}

} // namespace qv
