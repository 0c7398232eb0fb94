/*
 * Makes a bundle reference from bytes through a background engine load, or wraps one that is
 * already there. Either the reference or the running request is held, and Make passes from the
 * second state to the first. Polling with keepWaiting does this once the load is done, while
 * AssetBundleReference does it at once and blocks until the load ends.
 */
#include "avatarclient/bundles/SafeAssetBundleCreateRequest.h"

#include "avatarclient/bundles/AssetBundleRef.h"

namespace qv {

SafeAssetBundleCreateRequest::SafeAssetBundleCreateRequest(std::shared_ptr<AssetBundleRef> ready) : _assetBundleRef(std::move(ready)) {}

SafeAssetBundleCreateRequest::SafeAssetBundleCreateRequest(std::vector<std::uint8_t> bytes, std::string archiveName) {
    // Parsed first, because the next line moves the bytes away.
    _metadata = DovinaAssetBundleMetadata::Parse(bytes);
    _request = engine::AssetArchive::LoadFromMemoryAsync(std::move(bytes), std::move(archiveName));
}

void SafeAssetBundleCreateRequest::Make() {
    _request->Wait();
    _assetBundleRef = AssetBundleRef::FromArchive(_request->Archive(), _metadata);
    // With the request gone, later calls return what was made here and never run Make again.
    _request.reset();
}

bool SafeAssetBundleCreateRequest::keepWaiting() {
    if (!_request || _assetBundleRef) return false;
    if (!_request->IsDone()) return true;
    Make();
    return false;
}

std::shared_ptr<AssetBundleRef> SafeAssetBundleCreateRequest::AssetBundleReference() {
    if (_assetBundleRef) return _assetBundleRef;
    if (!_request) return nullptr;
    Make();
    return _assetBundleRef;
}

} // namespace qv
