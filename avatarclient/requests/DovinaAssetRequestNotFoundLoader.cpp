/*
 * Reports a null result followed by completion, without waiting or raising an error.
 */
#include "avatarclient/requests/DovinaAssetRequestNotFoundLoader.h"

namespace qv {

engine::Routine DovinaAssetRequestNotFoundLoader::LoadAsync(ObserverPtr observer) {
    observer->Next(nullptr);
    observer->Completed();
    co_return;
}

} // namespace qv
