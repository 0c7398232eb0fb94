/*
 * Registers the context with the initializer on enable and removes it on disable; with manual
 * expressions, PreUpdateContext neither stamps the frame nor restores modifiers.
 */
#include "avatar/context/DovinaContextBase.h"

#include "avatar/body/DovinaInitializer.h"
#include "engine/Time.h"

namespace qv {

void DovinaContextBase::PreUpdateContext() {
    if (expressionManualUpdate) return;
    LastUpdatedFrame = engine::Time::FrameCount();
    RestoreModifiers();
}

void DovinaContextBase::OnEnable() { DovinaInitializer::AddContext(this); }

void DovinaContextBase::OnDisable() { DovinaInitializer::RemoveContext(this); }

} // namespace qv
