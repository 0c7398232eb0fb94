/*
 * Forwards each call to the content instance while there is one; without it the actor reads as
 * inactive with height 1 and feet at 0, and SetActive does nothing.
 */
#include "staging/ContentActorInstance.h"

#include "content/ContentInstance.h"

namespace qv {

bool ContentActorInstance::IsActive() const { return instance && instance->IsActive(); }

void ContentActorInstance::SetActive(bool active) {
    if (instance) instance->SetActive(active);
}

float ContentActorInstance::GetHeightValue() const { return instance ? instance->GetHeightValue() : 1.0f; }

float ContentActorInstance::GetFeetHeight() const { return instance ? instance->GetFeetHeight() : 0.0f; }

} // namespace qv
