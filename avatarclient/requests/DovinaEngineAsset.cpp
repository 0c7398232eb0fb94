/*
 * Counts an asset as live while either reference has a target.
 */
#include "avatarclient/requests/DovinaEngineAsset.h"

#include "engine/Object.h"
#include "engine/Texture.h"

namespace qv {

bool DovinaEngineAsset::IsLive() const { return object.Get() != nullptr || texture.Get() != nullptr; }

} // namespace qv
