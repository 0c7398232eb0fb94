/*
 * Drives a material's time property from the film clock. Each Update adds the clock's advance to
 * customTimeMS, even while not playing, but writes it to the material only during play; 1500 ms
 * arrives as 1.5. Without a material the effect methods change only the playing flag.
 */
#include "staging/SetShaderTime.h"

#include "contentfile/TypeRegistry.h"
#include "manuscript/RenderTime.h"

#include "engine/Material.h"
#include "engine/Renderer.h"

#include <typeindex>

namespace qv {

void SetShaderTime::RegisterType() {
    TypeRegistry& registry = TypeRegistry::Shared();
    // Makes repeated calls harmless by registering the type once.
    if (registry.FindByType(std::type_index(typeid(SetShaderTime)))) return;
    registry.Component<SetShaderTime>(SerializedAssemblyType::CURRENT, "SetShaderTime");
}

void SetShaderTime::Initialize() {
    customTimeMS = 0;
    auto* renderer = GetObject().GetComponent<engine::Renderer>();
    effectsMaterial = renderer ? renderer->SharedMaterial() : nullptr;
}

void SetShaderTime::SetInternalTime() {
    if (effectsMaterial) effectsMaterial->SetFloat(TIME_PROPERTY, static_cast<float>(customTimeMS) / 1000.0f);
}

void SetShaderTime::Update() {
    const std::int32_t clock = RenderTime::GetCurrentTimeMS();
    customTimeMS += clock - previousRenderTimeMS;
    previousRenderTimeMS = clock;
    if (isPlaying) SetInternalTime();
}

engine::Routine SetShaderTime::StartPlaying(std::int32_t timeMS) {
    isPlaying = true;
    if (effectsMaterial) {
        customTimeMS = timeMS;
        // Rebased to the current clock, otherwise the next Update would add all the time passed
        // since the last one.
        previousRenderTimeMS = RenderTime::GetCurrentTimeMS();
    }
    co_return;
}

engine::Routine SetShaderTime::ResetEffect(std::int32_t timeMS) {
    isPlaying = false;
    if (!effectsMaterial) co_return;
    customTimeMS = timeMS;
    // From the clock of now, so that the still time does not depend on what was shown before.
    previousRenderTimeMS = RenderTime::GetCurrentTimeMS();
    // The still time is written after the frame's updates, with isPlaying already false so that
    // Update no longer writes.
    co_await engine::EndOfFrame{};
    SetInternalTime();
}

engine::Routine SetShaderTime::StopPlaying() {
    isPlaying = false;
    if (!effectsMaterial) co_return;
    customTimeMS = 0;
    co_await engine::EndOfFrame{};
    SetInternalTime();
}

} // namespace qv
