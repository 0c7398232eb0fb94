/*
 * Attaches the mask on enable and detaches it on disable; without a context on the same object
 * both do nothing.
 */
#include "avatar/periphery/DovinaBlendShapeMaskComponent.h"

#include "avatar/periphery/DovinaBlendShapeMask.h"
#include "avatar/context/DovinaContext.h"
#include "engine/Object.h"

namespace qv {

void DovinaBlendShapeMaskComponent::OnEnable() {
    if (auto* context = GetObject().GetComponent<DovinaContext>()) DovinaBlendShapeMask::Attach(*context);
}

void DovinaBlendShapeMaskComponent::OnDisable() {
    if (auto* context = GetObject().GetComponent<DovinaContext>()) DovinaBlendShapeMask::Detach(*context);
}

} // namespace qv
