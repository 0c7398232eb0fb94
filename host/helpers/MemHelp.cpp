/*
 * Unloads assets before trimming, so heap memory they free can be returned too.
 */
#include "host/helpers/MemHelp.h"

#include "engine/Assets.h"

#include <malloc.h>

namespace qv {

void MemHelp::CollectAndUnloadResources() {
    engine::Assets::UnloadUnusedAssets();
    ::malloc_trim(0);
}

} // namespace qv
