#pragma once
#include <memory>

namespace qv {

class AssetBundleRef;

// Something that gives a loaded bundle's reference: the reference itself, or a load of it.
class ISafeAssetBundleProvider {
public:
    virtual ~ISafeAssetBundleProvider() = default;
    // None when nothing was loaded; a load still running is finished first.
    virtual std::shared_ptr<AssetBundleRef> AssetBundleReference() = 0;
};

} // namespace qv
