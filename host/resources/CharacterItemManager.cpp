/*
 * Passes both callbacks straight to FinishInitialize; the editor mode flag has no effect here.
 */
#include "host/resources/CharacterItemManager.h"

namespace qv {

void CharacterItemManager::Initialize(ProgressCallback progressCallback, std::function<void()> contentReadyCallback,
                                      bool) {
    FinishInitialize(progressCallback, contentReadyCallback);
}

} // namespace qv
