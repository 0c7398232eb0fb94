#pragma once
// Ties one asset result to a scene object: the reference it holds is released once, by Release
// or when the component is destroyed.
#include "avatarclient/requests/DovinaAssetRequest.h"
#include "engine/Component.h"

namespace qv {

class DovinaAssetDependency : public engine::Component {
public:
    DovinaAssetRequest::Result Asset;

    void Release();
    void OnDestroy() override;
    static void Destroy(const DovinaAssetRequest::Result& result);
};

} // namespace qv
