#pragma once
// What the avatar initializer drives of a live avatar context: it joins the initializer's registry
// while enabled, is restored in the per-frame pass and updated in the late-frame pass.
#include "engine/Component.h"

#include <cstdint>

namespace qv {

class DovinaContextBase : public engine::Component {
public:
    // Its slot in the initializer's registry, -1 while not registered.
    std::int32_t ContextRegistryId = -1;
    // The frame of the last PreUpdateContext that did its work.
    std::int64_t LastUpdatedFrame = -1;
    // Set: the context updates its expressions itself and is never restored by the passes.
    bool expressionManualUpdate = false;

    // Stamps the frame and puts back what the last expression offsets changed.
    void PreUpdateContext();
    // Asset preparation and, once assets are ready, the full update.
    virtual void UpdateContext(bool force) = 0;

    void OnEnable() override;
    void OnDisable() override;

protected:
    // Restores the local transforms recorded before the last expression offsets; nothing while
    // the context has no modifier context.
    virtual void RestoreModifiers() {}
};

} // namespace qv
